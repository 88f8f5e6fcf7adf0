// The film strip of the animation room in the running program, on a level
// of six drawings (drawing f has f strokes): frames are clicked, extended
// with Shift and Ctrl, edited with keys and the strip's menu and undone,
// copied into the sheet, dragged onto it and inbetweened. The strip is
// read back from its pixels (each icon matched to the drawing it shows) and
// the level from the files the program saves.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "programtest.h"
#include "tpli.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "txshcell.h"
#include "txsheet.h"

namespace {

using namespace programtest;

constexpr uint32_t Highlight = 0xffbd81, Margin = 0xabd3e5, Gray240 = 0xf0f0f0, Gray150 = 0x969696, Black = 0;

class StripProgram : public Program {
public:
  StripProgram() : Program("filmstrip-program") {}

  Window main = 0, strip = 0, cells = 0;
  int width = 0, height = 0, cell = 0;

  // Draws frame f with f strokes in the drawing room, shows the animation
  // room and finds the strip's panel (the widest window 120 pixels wide).
  bool open() {
    main = startAndDraw(6, [&](Window w, int f) {
      for (int i = 0; i < f; ++i) drag(w, {{250, 150 + 40 * i}, {300, 170 + 40 * i}, {350 + 10 * f, 150 + 40 * i}});
    });
    if (!main) return false;
    waitUntil([&] {
      strip = findWindow(DefaultRootWindow(d), [](const XWindowAttributes &a) { return a.width == 120 && a.height > 400; });
      return strip != 0;
    });
    if (!strip) return false;
    XWindowAttributes a;
    XGetWindowAttributes(d, strip, &a);
    width = a.width, height = a.height;
    cell = (width - 10) * 3 / 4 + 1;
    Window rows = sheetRows();
    cells = rows ? sheetCells(rows) : 0;
    if (!cells || !waitUntil([&] { return iconOf(5) != iconOf(6); })) return false;
    for (int k = 0; k < 6; ++k) tags[iconOf(k)] = std::to_string(k + 1);
    return tags.size() == 6;
  }

  // Window y (down) of a row `fromTop` rows below the top of cell k.
  int rowY(int k, int fromTop) const { return k * cell + fromTop; }
  // The pixels of cell k's icon, inside the selection's outline and left of
  // the inbetween marker.
  std::vector<uint32_t> iconOf(int k) { return pixels(strip, 26, rowY(k, 4), width - 40, cell - 8); }
  // Each shown cell as the drawing it shows: "1" .. "6", "0" a blank
  // drawing, "." no frame; cells 0..7.
  std::string shown() {
    std::string s;
    for (int k = 0; k < 8; ++k) {
      std::vector<uint32_t> icon = iconOf(k);
      auto same = [&](uint32_t c) { return std::all_of(icon.begin(), icon.end(), [c](uint32_t p) { return p == c; }); };
      std::string t = tags.count(icon) ? tags[icon] : same(Gray240) ? "." : same(0xffffff) ? "0" : "?";
      s += (k ? " " : "") + t;
    }
    while (s.size() >= 2 && s.compare(s.size() - 2, 2, " .") == 0) s.resize(s.size() - 2);
    return s;
  }
  // What the strip shows once it shows the expected cells, or after a
  // while.
  std::string settle(const std::string &expected) {
    waitUntil([&] { return shown() == expected; });
    return shown();
  }

  // Another cell than k clicked when k is highlighted, once k's highlight
  // goes. Then a plain click on k shows, and a wait for it tells that it
  // was handled before the next press: a slow program handling two presses
  // less than the double-click interval apart takes them for a double click.
  void unmark(int k, bool held = false) {
    if (pixel(strip, 22, rowY(k, 1)) != Highlight) return;
    held ? heldClick(strip, 60, rowY(k == 0 ? 1 : 0, cell / 2)) : click(strip, 60, rowY(k == 0 ? 1 : 0, cell / 2));
    waitPixelNot(strip, 22, rowY(k, 1), Highlight);
  }
  // A click on cell k, once its highlight shows.
  void clickFrame(int k, KeySym modifier = 0) {
    if (!modifier) unmark(k);
    if (modifier) keyDown(modifier, true);
    click(strip, 60, rowY(k, cell / 2));
    if (modifier) keyDown(modifier, false);
    waitPixel(strip, 22, rowY(k, 1), Highlight);
  }
  // The strip's menu on cell k, then its entry (separators count as rows).
  bool menuEntry(int k, int entry, int rowCount = 16) {
    return Program::menuEntry(strip, 60, rowY(k, cell / 2), rowCount, entry);
  }
  void undo() { key(XK_z, {XK_Control_L}); }

  // Saves with Ctrl+S into an emptied work folder; the scene's and its
  // level's files.
  std::pair<std::string, std::string> saveScene() {
    fs::path work = fs::path(root) / "work";
    fs::remove_all(work);
    fs::create_directories(work);
    std::string scene, level;
    auto written = [&] {
      scene.clear();
      level.clear();
      std::error_code error;
      for (auto it = fs::recursive_directory_iterator(work, error);
           !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (saving(it->path())) return false;
        if (it->path().extension() == ".kov") scene = it->path().string();
        if (it->path().extension() == ".pli") level = it->path().string();
      }
      return !error && !scene.empty() && !level.empty() && fs::file_size(scene, error) > 0 &&
             fs::file_size(level, error) > 0;
    };
    save(written);
    return {scene, level};
  }

  // Saves and answers the saved level's strokes per frame and column 1's
  // frames.
  std::string saved() {
    const auto files = saveScene();
    const std::string scene = files.first, level = files.second;
    return inChild([&] {
      std::ostringstream out;
      for (int n : strokesPerFrame(level)) out << n << ' ';
      out << "|";
      TSceneModel model;
      model.loadData(TFilePath(scene), true);
      for (int r = 0; r < 12; ++r) {
        const TXshCell &c = model.getXsheet()->getCell(r, 1);
        out << ' ' << (c.isEmpty() ? std::string(".") : std::to_string(c.getFrameId().getNumber()));
      }
      return out.str();
    });
  }

  std::map<std::vector<uint32_t>, std::string> tags;

  // A new scene in the sheet room, which shows the viewer, the strip and the
  // cells side by side.
  bool openEmpty() {
    main = startFocused();
    if (!main || !showRoom(main, 3)) return false;
    rows = sheetRows();
    waitUntil([&] {
      strip = findWindow(DefaultRootWindow(d), [](const XWindowAttributes &a) { return a.width == 120 && a.height > 400; });
      return strip != 0;
    });
    XWindowAttributes a;
    if (!strip || !XGetWindowAttributes(d, strip, &a)) return false;
    width = a.width, height = a.height;
    cell = (width - 10) * 3 / 4 + 1;
    cells = rows ? sheetCells(rows) : 0;
    return cells != 0;
  }
  Window rows = 0;
  // openEmpty, then drawing k (0 the first) of k + 1 strokes in row k of the
  // main column, each in the viewer's band k % 2: the strip shows them.
  bool openWithDrawings(int n) {
    if (!openEmpty()) return false;
    std::string inks;
    for (int k = 0; k < n; ++k) {
      if (!goToRow(k) || !penStrokes(k + 1, k % 2)) return false;
      inks += k ? " x" : "x";
    }
    return settleInk(inks) == inks;
  }

  // A press held 100 ms, as a hand gives it.
  void heldClick(Window w, int x, int y) {
    moveTo(w, x, y);
    button(1, true);
    sleepMs(100);
    button(1, false);
  }
  // The cell of a row of the main column made current: the row's marker
  // shows.
  bool goToRow(int row) {
    heldClick(cells, 120, 12 * row + 5);
    return waitPixel(rows, 19, 12 * row + 5, Margin) == Margin;
  }
  // Whether the viewer shows ink.
  bool viewerInked() {
    std::vector<uint32_t> area = pixels(main, 110, 60, 350, 600);
    return std::any_of(area.begin(), area.end(), [](uint32_t c) { return (c & 0xFF) < 64 && (c >> 16) < 64; });
  }
  // A drag in the viewer, until the viewer shows it.
  bool drawDrag(const std::vector<std::pair<int, int>> &points) {
    std::vector<uint32_t> before = pixels(main, 110, 60, 350, 600);
    drag(main, points);
    return waitUntil([&] { return pixels(main, 110, 60, 350, 600) != before; });
  }
  // The tool bar's pen and shapes.
  void pen() { heldClick(main, 16, 90); }
  void shapes() { heldClick(main, 42, 90); }
  // A pen stroke across the viewer, `shift` pixels down.
  bool penStroke(int shift) {
    pen();
    return drawDrag({{220, 250 + shift}, {260, 270 + shift}, {300, 250 + shift}, {340, 270 + shift}});
  }
  // The first cells of the strip: "x" a drawing with strokes, "0" an empty
  // drawing, "." no frame; once they show the expected ones, or after a
  // while.
  std::string inked(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) {
      std::vector<uint32_t> icon = iconOf(k);
      bool ink = std::any_of(icon.begin(), icon.end(), [](uint32_t c) { return (c & 0xFF) < 128; });
      bool gray = std::all_of(icon.begin(), icon.end(), [](uint32_t c) { return c == Gray240; });
      s += std::string(k ? " " : "") + (ink ? "x" : gray ? "." : "0");
    }
    return s;
  }
  std::string settleInk(const std::string &expected) {
    int n = int(expected.size() + 1) / 2;
    waitUntil([&] { return inked(n) == expected; });
    return inked(n);
  }
  void frameHeld(int k) {
    unmark(k, true);
    heldClick(strip, 60, rowY(k, cell / 2));
    waitPixel(strip, 22, rowY(k, 1), Highlight);
  }
  // Clone Level, the cell menu's 14th entry, from a right-click on the main
  // column's cell in a row (0 the first) of the cells selected.
  bool cloneLevel(int row) {
    Program::heldClick(cells, 120, 12 * row + 5, 3);
    Window menu = popupMenu(15);
    if (!menu) return false;
    Program::heldClick(menu, 30, 13 * 20 + 10);
    return waitUntil([&] { return !viewable(menu); });
  }
  // A held Shift-click on cell k, once its highlight shows.
  void frameShiftHeld(int k) {
    keyDown(XK_Shift_L, true);
    heldClick(strip, 60, rowY(k, cell / 2));
    keyDown(XK_Shift_L, false);
    waitPixel(strip, 22, rowY(k, 1), Highlight);
  }

  // Saves with Ctrl+S and answers the saved level's frames ("id:strokes")
  // and column 1's cells of rows 0..n - 1.
  std::string savedFrames(int n) {
    const auto files = saveScene();
    const std::string scene = files.first, level = files.second;
    return inChild([&] {
      std::ostringstream out;
      TLevelReaderP reader(TFilePath(level), 0);
      if (!reader) return std::string("no level file");
      TLevelP frames = reader->loadInfo();
      for (auto it = frames->begin(); it != frames->end(); ++it) {
        TVectorImageP image(reader->getFrameReader(it->first)->load());
        out << it->first.getNumber() << ':' << (image ? image->getStrokeCount() : -1) << ' ';
      }
      out << "|";
      TSceneModel model;
      model.loadData(TFilePath(scene), true);
      for (int r = 0; r < n; ++r) {
        const TXshCell &c = model.getXsheet()->getCell(r, 1);
        out << ' ' << (c.isEmpty() ? std::string(".") : std::to_string(c.getFrameId().getNumber()));
      }
      return out.str();
    });
  }
  // The main window as a PPM picture in the folder KOV_FILMSTRIP_SHOTS names,
  // if any (for a person to look at).
  void shot(const std::string &name) {
    const char *folder = std::getenv("KOV_FILMSTRIP_SHOTS");
    if (!folder) return;
    XWindowAttributes a;
    XGetWindowAttributes(d, main, &a);
    std::vector<uint32_t> all = pixels(main, 0, 0, a.width, a.height);
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << a.width << ' ' << a.height << "\n255\n";
    for (uint32_t c : all) out << char(c >> 16) << char(c >> 8 & 0xFF) << char(c & 0xFF);
  }

  // Saves with Ctrl+S once the work folder holds `levels` level files;
  // the frames of the level named `name` ("id:strokes") and column 1's
  // cells of the root's rows 0..n - 1.
  std::string savedLevel(const std::string &name, size_t levels, int n) {
    fs::path work = fs::path(root) / "work";
    fs::remove_all(work);
    fs::create_directories(work);
    std::string scene, level;
    auto written = [&] {
      std::vector<std::string> files;
      std::error_code error;
      for (auto it = fs::recursive_directory_iterator(work, error);
           !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (saving(it->path())) return false;
        if (it->path().extension() == ".kov") scene = it->path().string();
        if (it->path().extension() == ".pli") files.push_back(it->path().string());
        if (it->path().extension() == ".pli" && it->path().stem() == name) level = it->path().string();
      }
      return !error && !scene.empty() && !level.empty() && files.size() == levels &&
             fs::file_size(scene, error) > 0 && fs::file_size(level, error) > 0;
    };
    if (!save(written)) return "not saved";
    return inChild([&] {
      std::ostringstream out;
      TLevelReaderP reader(TFilePath(level), 0);
      if (!reader) return std::string("no level file");
      TLevelP frames = reader->loadInfo();
      for (auto it = frames->begin(); it != frames->end(); ++it) {
        TVectorImageP image(reader->getFrameReader(it->first)->load());
        out << it->first.getNumber() << ':' << (image ? image->getStrokeCount() : -1) << ' ';
      }
      out << "|";
      TSceneModel model;
      model.loadData(TFilePath(scene), true);
      for (int r = 0; r < n; ++r) {
        const TXshCell &c = model.getXsheet()->getCell(r, 1);
        out << ' ' << (c.isEmpty() ? std::string(".") : std::to_string(c.getFrameId().getNumber()));
      }
      return out.str();
    });
  }
  // `count` pen strokes into the current cell, in the viewer's band `band`.
  bool penStrokes(int count, int band) {
    for (int i = 0; i < count; ++i)
      if (!penStroke(band * 100 + 20 * i)) return false;
    return true;
  }
  // Whether the viewer shows ink in a band (100 pixels from 240 + 100 band).
  bool bandInked(int band) {
    std::vector<uint32_t> area = pixels(main, 200, 240 + 100 * band, 160, 90);
    return std::any_of(area.begin(), area.end(), [](uint32_t c) { return (c & 0xFF) < 64 && (c >> 16) < 64; });
  }
  // The strip cells whose current-frame arrow shows, "x" each: "..x" the
  // third of three.
  std::string arrows(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += pixel(strip, 10, rowY(k, 6)) == Gray240 ? "x" : ".";
    return s;
  }
  std::string settleArrows(const std::string &expected) {
    waitUntil([&] { return arrows(int(expected.size())) == expected; });
    return arrows(int(expected.size()));
  }
  // The sheet's column headers (84 pixels high).
  Window header() {
    return findWindow(DefaultRootWindow(d), [](const XWindowAttributes &a) { return a.height == 84 && a.width > 100; });
  }
};

// "1:a 2:b ..." of frames 1 .. n holding the stroke counts given, from
// `first`.
std::string frameList(const std::vector<int> &strokes, int first = 1) {
  std::string s;
  for (size_t i = 0; i < strokes.size(); ++i) s += std::to_string(first + int(i)) + ":" + std::to_string(strokes[i]) + " ";
  return s;
}

TEST(FilmStripProgram, FramesAreSelectedEditedAndUndone) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no film strip";
  EXPECT_EQ(p.saved(), "1 2 3 4 5 6 | 1 2 3 4 5 6 . . . . . .");

  // A click on frame 3: highlighted, current (the arrow), nothing else.
  p.clickFrame(2);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(p.strip, 22, p.rowY(2, 1)) == Highlight; }));
  EXPECT_NE(p.waitPixelNot(p.strip, 22, p.rowY(1, 1), Highlight), Highlight);
  EXPECT_EQ(p.waitPixel(p.strip, 10, p.rowY(2, 6), Gray240), Gray240);
  EXPECT_NE(p.waitPixelNot(p.strip, 10, p.rowY(0, 6), Gray240), Gray240);
  // Down and Up move the current frame.
  p.key(XK_Down);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(p.strip, 10, p.rowY(3, 6)) == Gray240; }));
  p.key(XK_Up);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(p.strip, 10, p.rowY(2, 6)) == Gray240; }));
  // Shift-click on frame 5 selects 3..5; the inner frame 4 gets the marker.
  p.clickFrame(4, XK_Shift_L);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(p.strip, 22, p.rowY(4, 1)) == Highlight; }));
  EXPECT_EQ(p.waitPixel(p.strip, 22, p.rowY(3, 1), Highlight), Highlight);
  EXPECT_EQ(p.waitPixel(p.strip, p.width - 4, p.rowY(3, p.cell / 2), Margin), Margin);
  EXPECT_NE(p.waitPixelNot(p.strip, p.width - 4, p.rowY(2, p.cell / 2), Margin), Margin);

  // Reverse (Ctrl+R), undone.
  p.key(XK_r, {XK_Control_L});
  EXPECT_EQ(p.settle("1 2 5 4 3 6"), "1 2 5 4 3 6");
  p.undo();
  EXPECT_EQ(p.settle("1 2 3 4 5 6"), "1 2 3 4 5 6");
  // Swing from the menu, undone.
  ASSERT_TRUE(p.menuEntry(3, 9));
  EXPECT_EQ(p.settle("1 2 3 4 5 4 3 6"), "1 2 3 4 5 4 3 6");
  p.undo();
  EXPECT_EQ(p.settle("1 2 3 4 5 6"), "1 2 3 4 5 6");
  // Step 2 from the menu, undone; it empties the selection.
  ASSERT_TRUE(p.menuEntry(3, 10));
  EXPECT_EQ(p.settle("1 2 3 3 4 4 5 5"), "1 2 3 3 4 4 5 5");
  p.undo();
  EXPECT_EQ(p.settle("1 2 3 4 5 6"), "1 2 3 4 5 6");
  // Each 2 on 3..5, undone.
  p.clickFrame(2);
  p.clickFrame(4, XK_Shift_L);
  ASSERT_TRUE(p.menuEntry(3, 12));
  EXPECT_EQ(p.settle("1 2 3 5 6"), "1 2 3 5 6");
  p.undo();
  EXPECT_EQ(p.settle("1 2 3 4 5 6"), "1 2 3 4 5 6");
  // Duplicate (d) of the current frame 3, undone.
  p.clickFrame(2);
  p.key(XK_d);
  EXPECT_EQ(p.settle("1 2 3 3 4 5 6"), "1 2 3 3 4 5 6");
  p.undo();
  EXPECT_EQ(p.settle("1 2 3 4 5 6"), "1 2 3 4 5 6");
  // Insert (the key) before frame 3, undone.
  p.clickFrame(2);
  p.key(XK_Insert);
  EXPECT_EQ(p.settle("1 2 0 3 4 5 6"), "1 2 0 3 4 5 6");
  p.undo();
  EXPECT_EQ(p.settle("1 2 3 4 5 6"), "1 2 3 4 5 6");
  EXPECT_EQ(p.saved(), "1 2 3 4 5 6 | 1 2 3 4 5 6 . . . . . .");

  // Ctrl-drag from frame 1 toggles frames 1 and 2 into the selection of
  // frame 3; Reverse then swaps 1 and 3.
  p.clickFrame(2);
  p.keyDown(XK_Control_L, true);
  p.drag(p.strip, {{60, p.rowY(0, p.cell / 2)}, {60, p.rowY(1, p.cell / 2)}});
  p.keyDown(XK_Control_L, false);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(p.strip, 22, p.rowY(0, 1)) == Highlight; }));
  p.key(XK_r, {XK_Control_L});
  EXPECT_EQ(p.settle("3 2 1 4 5 6"), "3 2 1 4 5 6");
  EXPECT_EQ(p.saved(), "3 2 1 4 5 6 | 1 2 3 4 5 6 . . . . . .");
}

// A held click inside the selected run selects that frame alone and makes
// it current; Shift then extends from it, and the inbetween marker follows
// the run shown.
TEST(FilmStripProgram, AClickInsideTheSelectionSelectsThatFrameAlone) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no film strip";
  p.clickFrame(1);
  p.clickFrame(4, XK_Shift_L);
  for (int k : {2, 3})
    EXPECT_EQ(p.waitPixel(p.strip, p.width - 4, p.rowY(k, p.cell / 2), Margin), Margin) << k;

  p.moveTo(p.strip, 60, p.rowY(3, p.cell / 2));
  p.button(1, true);
  sleepMs(100);
  p.button(1, false);
  EXPECT_NE(p.waitPixelNot(p.strip, 22, p.rowY(1, 1), Highlight), Highlight);
  EXPECT_EQ(p.waitPixel(p.strip, 22, p.rowY(3, 1), Highlight), Highlight);
  for (int k : {1, 2, 4}) EXPECT_NE(p.pixel(p.strip, 22, p.rowY(k, 1)), Highlight) << k;
  EXPECT_EQ(p.waitPixel(p.strip, 10, p.rowY(3, 6), Gray240), Gray240);
  for (int k : {2, 3})
    EXPECT_NE(p.waitPixelNot(p.strip, p.width - 4, p.rowY(k, p.cell / 2), Margin), Margin) << k;

  p.clickFrame(5, XK_Shift_L);
  for (int k : {3, 4, 5}) EXPECT_EQ(p.waitPixel(p.strip, 22, p.rowY(k, 1), Highlight), Highlight) << k;
  EXPECT_NE(p.pixel(p.strip, 22, p.rowY(2, 1)), Highlight);
  EXPECT_EQ(p.waitPixel(p.strip, p.width - 4, p.rowY(4, p.cell / 2), Margin), Margin);
  for (int k : {2, 3, 5}) EXPECT_NE(p.pixel(p.strip, p.width - 4, p.rowY(k, p.cell / 2)), Margin) << k;
  // The drawings stay as they were.
  EXPECT_EQ(p.settle("1 2 3 4 5 6"), "1 2 3 4 5 6");
}

TEST(FilmStripProgram, OnionMarksInbetweenCopyAndDragToTheSheet) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no film strip";
  // Frame 1 current: a fixed mark on frame 5 (x = 12) switches onion skin
  // on, then a relative mark on frame 4 (x = 5).
  p.clickFrame(0);
  p.click(p.strip, 12, p.rowY(4, 6));
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(p.strip, 9, p.rowY(4, 5)) == Gray150; }));
  p.click(p.strip, 5, p.rowY(3, 6));
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(p.strip, 3, p.rowY(3, 5)) == Black; }));
  EXPECT_NE(p.waitPixelNot(p.strip, 3, p.rowY(2, 5), Black), Black);

  // Frames 2..4 selected: the marker runs along frame 3 with its button;
  // a click on it draws frame 3 between 2 and 4 (4 strokes at t = 0.5).
  p.clickFrame(1);
  p.clickFrame(3, XK_Shift_L);
  int button = p.rowY(2, p.cell - 39);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(p.strip, p.width - 7, button) == Black; }));
  p.click(p.strip, p.width - 4, p.rowY(2, p.cell / 2));
  EXPECT_EQ(p.settle("1 2 ? 4 5 6"), "1 2 ? 4 5 6");
  p.undo();
  EXPECT_EQ(p.settle("1 2 3 4 5 6"), "1 2 3 4 5 6");
  p.click(p.strip, p.width - 4, p.rowY(2, p.cell / 2));
  EXPECT_EQ(p.settle("1 2 ? 4 5 6"), "1 2 ? 4 5 6");
  EXPECT_EQ(p.saved(), "1 2 4 4 5 6 | 1 2 3 4 5 6 . . . . . .");

  // Ctrl+C in the strip, Ctrl+V in the cell of row 7: frames 2..4 there.
  p.key(XK_c, {XK_Control_L});
  p.click(p.cells, 120, 12 * 7 + 5);
  p.key(XK_v, {XK_Control_L});
  EXPECT_EQ(p.saved(), "1 2 4 4 5 6 | 1 2 3 4 5 6 . 2 3 4 . .");

  // Selected frames dragged onto row 8 of the sheet.
  p.clickFrame(4);
  p.moveTo(p.strip, 60, p.rowY(4, p.cell / 2));
  p.button(1, true);
  for (int i = 1; i <= 8; ++i) p.moveTo(p.cells, 120 - (8 - i) * 30, 12 * 11 + 5);
  p.button(1, false);
  EXPECT_EQ(p.saved(), "1 2 4 4 5 6 | 1 2 3 4 5 6 . 2 3 4 . 5");
}

TEST(FilmStripProgram, DraggingBelowTheStripScrollsIt) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no film strip";
  // Select all, Step 3: eighteen frames, taller than the strip.
  p.clickFrame(0);
  ASSERT_TRUE(p.menuEntry(0, 0));
  ASSERT_TRUE(p.menuEntry(0, 11));
  EXPECT_EQ(p.settle("1 1 1 2 2 2 3 3"), "1 1 1 2 2 2 3 3");
  std::vector<uint32_t> top = p.pixels(p.strip, 0, 0, 20, p.cell);
  p.moveTo(p.strip, 60, p.rowY(0, p.cell / 2));
  p.button(1, true);
  p.moveTo(p.strip, 60, p.height + 30);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixels(p.strip, 0, 0, 20, p.cell) != top; }, 3000));
  p.button(1, false);
  // The selection followed the scroll: the last shown cell is selected.
  int last = p.height - p.cell / 2;
  EXPECT_TRUE(p.waitUntil([&] {
    for (int y = last; y < p.height; ++y)
      if (p.pixel(p.strip, 22, y) == Highlight) return true;
    return false;
  }));
}

// A stroke in frame 1, a rectangle at row 20 (drawings 2 to 20), a stroke
// in frame 2; the strip's Cut or Delete of frame 2, undone, then the undo of
// that stroke takes it away, and redoing everything gives the cut or the
// emptied frame again with no stroke anywhere else.
TEST(FilmStripProgram, ACutOrDeleteUndoneLeavesTheStepsAroundItExact) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openEmpty()) << "no film strip";
  ASSERT_TRUE(p.goToRow(0));
  ASSERT_TRUE(p.penStroke(0));
  ASSERT_TRUE(p.goToRow(19));
  p.shapes();
  ASSERT_TRUE(p.drawDrag({{200, 400}, {260, 450}, {320, 500}}));
  ASSERT_TRUE(p.goToRow(1));
  ASSERT_TRUE(p.penStroke(60));
  // Row 2 stays current: the viewer shows frame 2's stroke or nothing.
  auto frame2 = [&](bool ink) {
    return p.waitUntil([&] { return p.viewerInked() == ink; });
  };
  EXPECT_TRUE(frame2(true));

  p.frameHeld(1);
  p.key(XK_x, {XK_Control_L});
  EXPECT_TRUE(frame2(false)) << "cut";
  p.undo();
  EXPECT_TRUE(frame2(true)) << "cut undone";
  p.undo();
  EXPECT_TRUE(frame2(false)) << "stroke undone";
  p.shot("cut-undone-twice");
  p.key(XK_y, {XK_Control_L});
  EXPECT_TRUE(frame2(true)) << "stroke redone";
  p.key(XK_y, {XK_Control_L});
  EXPECT_TRUE(frame2(false)) << "cut redone";
  p.shot("cut-redone");

  // The same with Delete, on the new frame 2.
  ASSERT_TRUE(p.penStroke(60));
  p.frameHeld(1);
  p.key(XK_Delete);
  EXPECT_TRUE(frame2(false)) << "delete";
  p.undo();
  EXPECT_TRUE(frame2(true)) << "delete undone";
  p.undo();
  EXPECT_TRUE(frame2(false)) << "stroke undone";
  p.key(XK_y, {XK_Control_L});
  EXPECT_TRUE(frame2(true)) << "stroke redone";
  p.key(XK_y, {XK_Control_L});
  EXPECT_TRUE(frame2(false)) << "delete redone";
  p.shot("delete-redone");
  // Nineteen drawings: the first stroke, empty ones, the rectangle (a save
  // ends the undo history).
  std::vector<int> cut(19, 0);
  cut[0] = cut[18] = 1;
  EXPECT_EQ(p.savedFrames(3), frameList(cut) + "| 1 2 3");
}

// A stroke in frame 1, a stroke in row 2 that makes frame 2, then Swing of
// both from the strip's menu (frames 1 2 3); undone twice and redone twice,
// the strip shows the three drawings with their strokes again, frame 2's
// too, and so does the saved level.
TEST(FilmStripProgram, SwingRedoneAfterTheStrokeThatMadeItsFrameKeepsTheStroke) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openEmpty()) << "no film strip";
  ASSERT_TRUE(p.goToRow(0));
  ASSERT_TRUE(p.penStroke(0));
  ASSERT_TRUE(p.goToRow(1));
  ASSERT_TRUE(p.penStroke(60));
  ASSERT_EQ(p.settleInk("x x"), "x x");
  p.frameHeld(0);
  p.frameShiftHeld(1);
  ASSERT_TRUE(p.menuEntry(1, 9));
  ASSERT_EQ(p.settleInk("x x x"), "x x x") << "swing";
  p.undo();
  EXPECT_EQ(p.settleInk("x x ."), "x x .") << "swing undone";
  p.undo();
  EXPECT_EQ(p.settleInk("x . ."), "x . .") << "stroke undone";
  p.key(XK_y, {XK_Control_L});
  EXPECT_EQ(p.settleInk("x x ."), "x x .") << "stroke redone";
  p.key(XK_y, {XK_Control_L});
  EXPECT_EQ(p.settleInk("x x x"), "x x x") << "swing redone";
  p.shot("swing-redone");
  EXPECT_EQ(p.savedFrames(3), "1:1 2:1 3:1 | 1 2 3");
}

// A second stroke in frame 2, the frame staying current: the strip's icon
// of frame 2 shows it, with no other frame made current and no undo.
TEST(FilmStripProgram, AStrokeShowsInItsFramesIconAtOnce) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openEmpty()) << "no film strip";
  ASSERT_TRUE(p.goToRow(0));
  ASSERT_TRUE(p.penStroke(0));
  ASSERT_TRUE(p.goToRow(1));
  ASSERT_TRUE(p.penStroke(60));
  ASSERT_EQ(p.settleInk("x x"), "x x");
  ASSERT_TRUE(p.waitStill(p.strip, 26, p.rowY(1, 4), p.width - 40, p.cell - 8));
  const std::vector<uint32_t> first = p.iconOf(0), before = p.iconOf(1);
  ASSERT_TRUE(p.penStroke(160));
  EXPECT_TRUE(p.waitUntil([&] { return p.iconOf(1) != before; })) << "frame 2's icon did not follow the stroke";
  p.shot("stroke-in-icon");
  EXPECT_EQ(p.iconOf(0), first);
  EXPECT_EQ(p.savedFrames(3), "1:1 2:2 | 1 2 .");
}

// Row 1's cell cloned into a level of its own, then a drawing inserted
// before frame 1: the main column reads A1 B1 A2 A3 ..., no drawing in the
// row of its number. A click on strip frame 4 makes the row that shows it
// current, and a pen stroke goes into that drawing, the others as they were.
TEST(FilmStripProgram, BesideAnotherLevelsCellAClickedFrameTakesThePen) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no film strip";
  p.rows = p.sheetRows();
  // Clone Level on row 1.
  ASSERT_TRUE(p.goToRow(1));
  ASSERT_TRUE(p.cloneLevel(1)) << "no cell menu";
  ASSERT_TRUE(p.goToRow(0));
  ASSERT_EQ(p.settle("1 2 3 4 5 6"), "1 2 3 4 5 6");
  p.frameHeld(0);
  p.key(XK_Insert);
  ASSERT_EQ(p.settle("0 1 2 3 4 5 6"), "0 1 2 3 4 5 6");
  // Frame 4 holds the drawing of 3 strokes, shown in row 4.
  p.frameHeld(3);
  EXPECT_EQ(p.waitPixel(p.rows, 19, 12 * 4 + 5, Margin), Margin) << "row 4 is not current";
  ASSERT_TRUE(p.penStroke(200));
  p.shot("clicked-frame-takes-the-pen");
  EXPECT_EQ(p.settle("0 1 2 ? 4 5 6"), "0 1 2 ? 4 5 6");
}

// A level read with gaps in its numbers (1, 3, 5; drawing k has k strokes):
// a click on the third drawing and Cut take that one out, and undo gives
// the drawings back under their numbers, the cells showing them as before
// (saved at the end: a save ends the undo history).
// A level file of drawings under the numbers given, the k-th drawing with k
// strokes.
std::string gapsLevel(const std::vector<int> &numbers) {
  const std::string file = kovtest::makeTempDir("filmstrip-gaps") + "/gaps.pli";
  inChild([&] {
    TPliLevel level;
    for (size_t k = 1; k <= numbers.size(); ++k) {
      TVectorImageP image(new TVectorImage());
      for (size_t i = 0; i < k; ++i)
        image->addStroke(new TStroke(std::vector<TThickPoint>{{-40, 30.0 * double(i), 2}, {0, 30.0 * double(i) + 20, 2}, {40, 30.0 * double(i), 2}}));
      level.frames.emplace_back(TFrameId(numbers[k - 1]), image);
    }
    std::ofstream(file, std::ios::binary) << TPli::encode(level);
    return std::string();
  });
  return file;
}

TEST(FilmStripProgram, ALevelNumberedWithGapsIsCutWhereClickedAndUndoneExactly) {
  const std::string file = gapsLevel({1, 3, 5});
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openEmpty()) << "no film strip";
  kovtest::XdndSourceRun drop = p.dropFile(p.cells, 120, 5, file);
  ASSERT_TRUE(drop.finishedAccepted);
  // Three drawings in the strip, the third one's icon the darkest.
  auto ink = [&](int k) {
    int dark = 0;
    for (uint32_t c : p.iconOf(k)) dark += (c & 0xFF) < 128;
    return dark;
  };
  ASSERT_TRUE(p.waitUntil([&] { return ink(2) > ink(1) && ink(1) > ink(0) && ink(0) > 0; }, 8000));

  const int first = ink(0), second = ink(1);
  p.frameHeld(2);
  p.key(XK_x, {XK_Control_L});
  // The first two drawings stay.
  EXPECT_TRUE(p.waitUntil([&] { return ink(2) == 0 && ink(0) == first && ink(1) == second; }));
  p.shot("gaps-cut");
  p.undo();
  EXPECT_TRUE(p.waitUntil([&] { return ink(2) > ink(1) && ink(1) > ink(0); }));
  EXPECT_EQ(p.savedFrames(4), "1:1 3:2 5:3 | 1 3 5 .");
  p.shot("gaps-undone");
}

// A level read numbered 1, 3, 4, 5 (drawing k has k strokes): the frame
// menu selects the drawing clicked, Shift extends from it, Select All and
// Reverse take the four drawings, and the inbetween marker of the run 3, 4,
// 5 lies along 4 alone and draws 4 between 3 and 5.
TEST(FilmStripProgram, ALevelNumberedWithGapsIsSelectedAndInbetweenedWhereItShows) {
  const std::string file = gapsLevel({1, 3, 4, 5});
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openEmpty()) << "no film strip";
  kovtest::XdndSourceRun drop = p.dropFile(p.cells, 120, 5, file);
  ASSERT_TRUE(drop.finishedAccepted);
  auto ink = [&](int k) {
    int dark = 0;
    for (uint32_t c : p.iconOf(k)) dark += (c & 0xFF) < 128;
    return dark;
  };
  // Four drawings shown, each icon its own (the icons fit each drawing's
  // box, so the ink does not grow with the strokes).
  ASSERT_TRUE(p.waitUntil([&] {
    std::set<int> seen = {ink(0), ink(1), ink(2), ink(3)};
    return seen.size() == 4 && !seen.count(0);
  }, 8000));
  ASSERT_TRUE(p.waitStill(p.strip, 0, 0, p.width, 4 * p.cell));
  const std::vector<int> inks = {ink(0), ink(1), ink(2), ink(3)};
  auto highlighted = [&](const std::string &expected) {
    auto now = [&] {
      std::string s;
      for (int k = 0; k < 4; ++k) s += p.pixel(p.strip, 22, p.rowY(k, 1)) == Highlight ? "x" : ".";
      return s;
    };
    p.waitUntil([&] { return now() == expected; });
    return now();
  };
  auto marked = [&] {
    std::string s;
    for (int k = 0; k < 4; ++k) s += p.pixel(p.strip, p.width - 4, p.rowY(k, p.cell / 2)) == Margin ? "x" : ".";
    return s;
  };

  // The menu (Copy) on the second drawing selects it; Shift on the first
  // adds that one alone.
  ASSERT_TRUE(p.menuEntry(1, 3));
  EXPECT_EQ(highlighted(".x.."), ".x..");
  p.clickFrame(0, XK_Shift_L);
  EXPECT_EQ(highlighted("xx.."), "xx..");
  // Select All from the menu, Reverse: the four drawings, undone.
  ASSERT_TRUE(p.menuEntry(2, 0));
  EXPECT_EQ(highlighted("xxxx"), "xxxx");
  p.key(XK_r, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return ink(0) == inks[3] && ink(1) == inks[2] && ink(2) == inks[1] && ink(3) == inks[0]; }));
  p.undo();
  EXPECT_TRUE(p.waitUntil([&] { return ink(0) == inks[0] && ink(3) == inks[3]; }));

  // 3, 4, 5 selected: the marker along 4 alone; a click on it draws 4.
  p.clickFrame(1);
  p.clickFrame(3, XK_Shift_L);
  EXPECT_EQ(highlighted(".xxx"), ".xxx");
  EXPECT_TRUE(p.waitUntil([&] { return marked() == "..x."; })) << marked();
  p.click(p.strip, p.width - 4, p.rowY(2, p.cell / 2));
  EXPECT_TRUE(p.waitUntil([&] { return ink(2) != inks[2]; }));
  for (int k : {0, 1, 3}) EXPECT_EQ(ink(k), inks[size_t(k)]) << k;
  p.shot("gaps-inbetween");
  const std::string saved = p.savedFrames(5);
  EXPECT_EQ(saved.substr(0, 9), "1:1 3:2 4") << saved;
  EXPECT_NE(saved.find(" 5:4 | 1 3 4 5 ."), std::string::npos) << saved;
}

}  // namespace

namespace {

// Four drawings in rows 1 to 4 of the main column (drawing k of k strokes);
// strip frame 1 copied; a sub-sheet opened from column 4's header, two
// drawings of its own level in its rows 1 and 2 and the copy pasted in row
// 3, which is made current: the strip shows the four drawings, its arrow
// at frame 1, the drawing row 3 shows. Frames 1 and 2 cut from the strip's
// menu: the strip follows row 3, now empty, to the sub-sheet's level, with
// no arrow; undone and redone, then the sub-sheet closed: the root shows
// the drawings that stay, and the saved level holds them alone.
TEST(FilmStripProgram, ACutRedoneInASubSheetShowingAnotherLevelCutsItsOwnLevel) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openWithDrawings(4)) << "no film strip or drawings";
  p.frameHeld(0);
  p.key(XK_c, {XK_Control_L});
  Window header = p.header();
  ASSERT_TRUE(header);
  p.Program::heldClick(header, 30 + 60 * 3 + 30, 83 - 40, 3);
  Window menu = p.popupMenu(6, 8000);
  ASSERT_TRUE(menu) << "no header menu";
  ASSERT_TRUE(p.choose(menu, 20, 5 * 20 + 10));
  ASSERT_TRUE(p.waitUntil([&] { return !p.viewerInked(); })) << "the sub-sheet did not open";
  for (int r = 0; r < 2; ++r) {
    ASSERT_TRUE(p.goToRow(r));
    ASSERT_TRUE(p.penStrokes(1, 2));
  }
  ASSERT_TRUE(p.goToRow(2));
  p.key(XK_v, {XK_Control_L});
  ASSERT_TRUE(p.goToRow(4));
  ASSERT_TRUE(p.goToRow(2));
  ASSERT_EQ(p.settleInk("x x x x"), "x x x x") << "row 3 shows no drawing of the first level";
  EXPECT_EQ(p.settleArrows("x..."), "x...") << "the arrow stands by the row's number";
  p.shot("subsheet-arrow");

  p.frameHeld(0);
  p.frameShiftHeld(1);
  ASSERT_TRUE(p.menuEntry(1, 2));
  EXPECT_EQ(p.settleInk("x x ."), "x x .") << "cut";
  EXPECT_EQ(p.settleArrows("...."), "....") << "cut";
  p.undo();
  EXPECT_EQ(p.settleInk("x x x x"), "x x x x") << "cut undone";
  EXPECT_EQ(p.settleArrows("x..."), "x...") << "cut undone";
  p.key(XK_y, {XK_Control_L});
  EXPECT_EQ(p.settleInk("x x ."), "x x .") << "cut redone";
  p.shot("subsheet-cut-redone");
  // Back to the root: the cell menu's way out.
  ASSERT_TRUE(p.Program::menuEntry(p.cells, 60 * 4 + 30, 12 * 10 + 5, 7, 6)) << "no cell menu with the way back";
  EXPECT_EQ(p.savedLevel("A", 2, 4), "1:3 2:4 | 1 2 . .");
}

// A circle, a square and a triangle stand-in (1, 2 and 4 strokes, each in
// a band of its own) in rows 1 to 3; row 2 cloned into a level of its own:
// no row shows the square. With row 3 current, a click on strip frame 2
// shows the square, the arrow beside it; a pen stroke goes into it, and
// Duplicate from its menu copies it, the copy current in the row it is laid
// out in. Undone, the square is shown again; saved, the level holds the
// copy.
TEST(FilmStripProgram, AFrameNoRowShowsIsShownWhereClickedAndTakesThePenAndDuplicate) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openEmpty()) << "no film strip";
  const int strokes[] = {1, 2, 4};
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(p.goToRow(k));
    ASSERT_TRUE(p.penStrokes(strokes[k], k));
  }
  ASSERT_EQ(p.settleInk("x x x"), "x x x");
  // Clone Level on row 2.
  ASSERT_TRUE(p.goToRow(1));
  ASSERT_TRUE(p.cloneLevel(1)) << "no cell menu";
  ASSERT_TRUE(p.goToRow(2));
  ASSERT_EQ(p.settleInk("x x x"), "x x x");
  ASSERT_TRUE(p.waitUntil([&] { return p.bandInked(2) && !p.bandInked(1); }));
  EXPECT_EQ(p.settleArrows("..x"), "..x");

  p.frameHeld(1);
  EXPECT_TRUE(p.waitUntil([&] { return p.bandInked(1) && !p.bandInked(2); })) << "the viewer does not show the square";
  EXPECT_EQ(p.settleArrows(".x."), ".x.");
  p.shot("unshown-frame-clicked");
  const std::vector<uint32_t> square = p.iconOf(1), triangle = p.iconOf(2);
  ASSERT_TRUE(p.penStrokes(1, 3));
  EXPECT_TRUE(p.waitUntil([&] { return p.iconOf(1) != square; })) << "the stroke went elsewhere";
  EXPECT_EQ(p.iconOf(2), triangle);
  // Duplicate, the menu's last entry.
  ASSERT_TRUE(p.menuEntry(1, 15));
  EXPECT_TRUE(p.waitUntil([&] { return p.iconOf(2) == p.iconOf(1) && p.iconOf(3) == triangle; }))
      << "Duplicate copied another drawing";
  EXPECT_EQ(p.settleArrows("..x."), "..x.");
  p.shot("unshown-frame-duplicated");
  p.undo();
  EXPECT_TRUE(p.waitUntil([&] { return p.iconOf(2) == triangle && p.bandInked(1) && !p.bandInked(2); }));
  EXPECT_EQ(p.settleArrows(".x."), ".x.");
  p.key(XK_y, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return p.iconOf(2) == p.iconOf(1); }));
  EXPECT_EQ(p.savedLevel("A", 2, 5), "1:1 2:3 3:3 4:4 | 1 1 2 3 4");
}

// Four drawings in rows 1 to 4 of the main column (drawing k of k
// strokes); rows 1 to 4 selected (a click, a Shift-click) and cloned from
// the cell menu: the clone B shows in the strip from row 2, its cells the
// user's in column 2. Frames 1 and 2 deleted (the Delete key) are emptied
// there (the header's thumbnail of B1 blank), column 4 stays empty. Undone,
// B's frames hold their drawings; redone, B's frames 1 and 2 are empty
// again, and the saved clone holds them empty.
TEST(FilmStripProgram, ADeleteOnAClonedMainColumnIsRedoneOnTheClone) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openWithDrawings(4)) << "no film strip or drawings";
  ASSERT_TRUE(p.goToRow(0));
  p.keyDown(XK_Shift_L, true);
  p.heldClick(p.cells, 120, 12 * 3 + 5);
  p.keyDown(XK_Shift_L, false);
  ASSERT_TRUE(p.cloneLevel(0)) << "no cell menu";
  ASSERT_TRUE(p.goToRow(1));
  ASSERT_EQ(p.settleInk("x x x x"), "x x x x");
  p.shot("clone-row-2");
  // Whether the thumbnail of the first cell in a column's header shows ink.
  Window header = p.header();
  ASSERT_TRUE(header);
  auto headerInked = [&](int column) {
    std::vector<uint32_t> area = p.pixels(header, 30 + 60 * (column - 1) + 5, 14, 50, 44);
    return std::any_of(area.begin(), area.end(), [](uint32_t c) { return (c & 0xFF) < 64 && (c >> 16) < 64; });
  };
  // Whether column 4 shows cells (row 3 coloured as column 5's is not).
  auto column4 = [&] { return p.pixel(p.cells, 250, 12 * 2 + 5) != p.pixel(p.cells, 310, 12 * 2 + 5); };
  ASSERT_TRUE(headerInked(2) && !column4());

  p.frameHeld(0);
  p.frameShiftHeld(1);
  p.key(XK_Delete);
  // B's frame 1 empty in column 2, nothing moved to column 4.
  ASSERT_TRUE(p.waitUntil([&] { return !headerInked(2); })) << "deleted";
  EXPECT_FALSE(column4()) << "deleted";
  p.shot("clone-deleted");
  p.undo();
  ASSERT_TRUE(p.waitUntil([&] { return headerInked(2); })) << "delete undone";
  ASSERT_TRUE(p.goToRow(1));
  EXPECT_EQ(p.settleInk("x x x x"), "x x x x") << "delete undone";
  p.shot("clone-delete-undone");
  p.key(XK_y, {XK_Control_L});
  ASSERT_TRUE(p.waitUntil([&] { return !headerInked(2); })) << "delete redone";
  EXPECT_FALSE(column4()) << "delete redone";
  p.shot("clone-delete-redone");
  EXPECT_EQ(p.savedLevel("B", 2, 4), "1:0 2:0 3:3 4:4 | 1 2 3 4");
}

}  // namespace

namespace {

// In a sub-sheet opened from column 4's header: A1 drawn in row 1, strip
// frame 1 duplicated (A2, shown in level-frame mode), row 1 cloned (B1, no
// cell shows A): a pen stroke goes into A2; frame 1 duplicated again and a
// letter written with the text tool into the copy, A's new frame 2. Ctrl+Z
// twice and Ctrl+Y twice give the letter back to that drawing, and no row
// shows a new drawing; saved, the files hold A with its three drawings.
TEST(FilmStripProgram, EditsOnALevelNoCellShowsAreSavedAndUndoneWhereTheyWereMade) {
  StripProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.openEmpty()) << "no film strip";
  Window header = p.header();
  ASSERT_TRUE(header);
  p.Program::heldClick(header, 30 + 60 * 3 + 30, 83 - 40, 3);
  Window menu = p.popupMenu(6, 8000);
  ASSERT_TRUE(menu) << "no header menu";
  ASSERT_TRUE(p.choose(menu, 20, 5 * 20 + 10));
  ASSERT_TRUE(p.goToRow(0));
  ASSERT_TRUE(p.penStrokes(1, 0));
  ASSERT_EQ(p.settleInk("x"), "x");
  // Duplicate, the strip menu's last entry.
  p.frameHeld(0);
  ASSERT_TRUE(p.menuEntry(0, 15));
  ASSERT_EQ(p.settleInk("x x"), "x x");
  // Clone Level, the sub-sheet's cell menu's 14th entry, on row 1.
  p.Program::heldClick(p.cells, 120, 5, 3);
  menu = p.popupMenu(17);
  ASSERT_TRUE(menu) << "no cell menu";
  p.Program::heldClick(menu, 30, 13 * 20 + 10);
  ASSERT_TRUE(p.waitUntil([&] { return !p.viewable(menu); }));
  const std::vector<uint32_t> copy = p.iconOf(1);
  ASSERT_TRUE(p.penStrokes(1, 2));
  ASSERT_TRUE(p.waitUntil([&] { return p.iconOf(1) != copy; })) << "the stroke did not go into A2";
  p.shot("unshown-level-drawn");
  p.frameHeld(0);
  ASSERT_TRUE(p.menuEntry(0, 15));
  ASSERT_EQ(p.settleInk("x x x"), "x x x");
  ASSERT_TRUE(p.waitUntil([&] { return p.iconOf(1) == p.iconOf(0); })) << "the copy is not A's frame 2";
  const std::vector<uint32_t> plain = p.iconOf(1);
  p.key(XK_y);
  p.heldClick(p.main, 250, 600);
  p.type({XK_k});
  p.heldClick(p.main, 400, 680);
  p.key(XK_Escape);
  ASSERT_TRUE(p.waitUntil([&] { return p.iconOf(1) != plain; })) << "the letter went elsewhere";
  ASSERT_TRUE(p.waitStill(p.strip, 0, 0, p.width, 3 * p.cell));
  const std::vector<uint32_t> written = p.iconOf(1);
  p.shot("unshown-level-written");
  // The main column's rows 2 and 3, both empty.
  const uint32_t empty = p.pixel(p.cells, 120, 12 * 2 + 5);
  ASSERT_EQ(p.pixel(p.cells, 120, 12 * 1 + 5), empty);

  p.undo();
  EXPECT_TRUE(p.waitUntil([&] { return p.iconOf(1) == plain; })) << "the letter's undo";
  p.undo();
  EXPECT_EQ(p.settleInk("x x"), "x x") << "the Duplicate's undo";
  p.key(XK_y, {XK_Control_L});
  p.key(XK_y, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return p.iconOf(1) == written; })) << "the letter is not back in its drawing";
  ASSERT_TRUE(p.waitStill(p.cells, 0, 0, 240, 60));
  EXPECT_EQ(p.pixel(p.cells, 120, 12 * 1 + 5), empty) << "a redo made a drawing in row 2";
  p.shot("unshown-level-redone");
  const std::string saved = p.savedLevel("A", 2, 1);
  EXPECT_EQ(saved.substr(0, 6), "1:1 2:") << saved;
  EXPECT_NE(saved.find(" 3:2 |"), std::string::npos) << saved;
}

}  // namespace

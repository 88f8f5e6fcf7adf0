// The film strip of the animation room in the running program, on a level
// of six drawings (drawing f has f strokes): frames are clicked, extended
// with Shift and Ctrl, edited with keys and the strip's menu and undone,
// copied into the sheet, dragged onto it and inbetweened. The strip is
// read back from its pixels (each icon matched to the drawing it shows) and
// the level from the files the program saves.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "programtest.h"
#include "tscenemodel.h"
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

  void clickFrame(int k, KeySym modifier = 0) {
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

  // Saves with Ctrl+S and answers the saved level's strokes per frame and
  // column 1's frames.
  std::string saved() {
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
      return !error && !scene.empty() && !level.empty() && fs::file_size(scene, error) > 0;
    };
    save(written);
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
};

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

}  // namespace

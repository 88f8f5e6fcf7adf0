// A sound dropped on the running program's sheet, viewer and cast takes the
// soundtrack's column, 2, and the columns after the fixed three stay where
// the user put them; removed from the cast, column 2 empties and nothing
// moves, and Ctrl+Z takes the removal back. Checked in the scene the
// program saves, loaded back; so is a main column cut beside a background.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>

#include "levelset.h"
#include "texception.h"
#include "timagewriter.h"
#include "traster.h"
#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "tsoundtrackwriter.h"
#include "txshcell.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "txshsoundcolumn.h"
// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

constexpr uint32_t kCurrentRow = 0xabd3e5;

void shot(const std::string &name) {
  if (const char *dir = std::getenv("KOV_SHOTS")) {
    std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
}

// The root's columns of a saved scene loaded as the program loads one: "-"
// for an empty column, "sound", else the name of the level of row 1.
std::string savedColumns(const std::string &path) {
  return inChild([&] {
    try {
      TSceneModel scene;
      scene.load(TFilePath(path));
      TXsheet *sheet = scene.getXsheet();
      std::string s;
      for (int c = 0; c < sheet->getColumnCount(); ++c) {
        TXshColumn *column = sheet->getColumn(c);
        TXshLevel *level = sheet->getCell(0, c).getLevel();
        s += c ? " " : "";
        s += column && column->getSoundColumn() ? "sound" : level ? toString(level->getName()) : "-";
      }
      return s;
    } catch (const TException &e) {
      return "error: " + toString(e.getMessage());
    }
  });
}

class SoundProgram : public Program {
public:
  // The scenes read back here use the program's root folder.
  SoundProgram() : Program("soundtrackdrop") { setenv("KOVSTUDIO_ROOT", root.c_str(), 1); }

  Window main = 0, rows = 0, cells = 0;
  std::string scenePath;

  static int cellX(int col) { return 30 + 60 * col + 30; }
  static int rowY(int row) { return 12 * row + 5; }

  // A press held a tenth of a second, as a hand clicks.
  void heldClick(Window w, int x, int y, unsigned b = 1) {
    moveTo(w, x, y);
    button(b, true);
    sleepMs(100);
    button(b, false);
  }
  void clickCell(int row, int col) {
    heldClick(cells, cellX(col), rowY(row));
    waitPixel(rows, 19, rowY(row), kCurrentRow);
  }

  // Saves with Ctrl+S and gives the columns of the scene saved.
  std::string saved() {
    focus(main);
    scenePath = saveInWork(scenePath);
    return scenePath.empty() ? "not saved" : savedColumns(scenePath);
  }

  // Drops the sound on a screen point; when a soundtrack is there already,
  // says yes to replacing it.
  bool dropSound(int x, int y, const std::string &path, bool replacing) {
    kovtest::XdndSourceRun run;
    std::thread source([&] { run = kovtest::runXdndSource("file://" + path + "\r\n", "", x, y, false); });
    bool answered = !replacing || answer("Question", 0);
    source.join();
    return answered && run.finishedAccepted;
  }
  // The cast of the browser room (room 1), shown; no window when it does
  // not show.
  PlacedWindow showCast() {
    PlacedWindow sceneView, cast;
    if (!showRoom(main, 0)) return cast;
    waitUntil([&] {
      std::vector<PlacedWindow> views = windowsOfSize(d, DefaultRootWindow(d), 116, 108);
      if (views.empty()) return false;
      sceneView = views.front();
      cast = PlacedWindow();
      for (const PlacedWindow &v : viewableWindows(d, DefaultRootWindow(d)))
        if (v.y > sceneView.y + 150 && v.lx > 300 && v.ly > 200 && v.x >= sceneView.x - 60 &&
            (!cast.window || v.lx * v.ly < cast.lx * cast.ly))
          cast = v;
      return cast.window != 0;
    }, 8000);
    return cast;
  }

  // Remove from the menu of the cast's thumbnail `index` (on the first
  // row); "" once the menu has closed, else what went wrong. The menu is
  // shot under `shotName`.
  std::string removeInCast(const PlacedWindow &cast, int index, const std::string &shotName) {
    // Cells 94 apart, the icon's centre 52 and 46 in.
    const int x = 13 + 94 * index + 39, y = 16 + 30;
    heldClick(cast.window, x, y, 3);
    PlacedWindow entry;
    if (!waitUntil([&] {
          for (const PlacedWindow &v : viewableWindows(d, DefaultRootWindow(d))) {
            XWindowAttributes a;
            if (v.x >= cast.x + x - 5 && v.y >= cast.y + y - 5 && v.lx < 300 && v.ly < 40 && v.ly > 10 &&
                XGetWindowAttributes(d, v.window, &a) && a.override_redirect)
              entry = v;
          }
          return entry.window != 0;
        }))
      return "no menu on the thumbnail";
    shot(shotName);
    // A busy program may take the click before the menu is drawn and ready
    // for it: the entry is clicked once the menu rests, and again while the
    // menu stays open.
    auto menuOpen = [&] {
      XWindowAttributes a;
      return XGetWindowAttributes(d, entry.window, &a) && a.map_state == IsViewable;
    };
    for (int attempt = 0; attempt < 3 && menuOpen(); ++attempt) {
      waitStill(entry.window, 0, 0, entry.lx, entry.ly);
      heldClick(entry.window, 20, entry.ly / 2);
      waitUntil([&] { return !menuOpen(); }, 3000);
    }
    return menuOpen() ? "the thumbnail's menu stays open" : "";
  }

  // A point of a window in screen coordinates.
  std::pair<int, int> onScreen(Window w, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &sx, &sy, &child);
    return {sx, sy};
  }
};

}  // namespace

TEST(SoundtrackDropProgram, ASoundTakesColumnTwoAndTheUsersColumnsStayInPlace) {
  SoundProgram p;
  ASSERT_NE(p.d, nullptr);
  const std::string dir = kovtest::makeTempDir("soundtrackdrop");
  for (const char *name : {"drums.wav", "voice.wav"})
    TSoundTrackWriter::save(TFilePath(dir + "/" + name), TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 11025));

  // A dot in the viewer: A1 in the level's column.
  p.main = p.startFocused();
  ASSERT_NE(p.main, 0u);
  ASSERT_TRUE(p.showDrawingRoom(p.main));
  p.heldClick(p.main, 300, 250);
  ASSERT_TRUE(p.waitUntil([&] { return darkIn(p.d, p.main, 290, 240, 20, 20) > 0; })) << "no dot";
  // The cell copied into column 5 (index 4: the last the sheet room shows
  // whole).
  ASSERT_TRUE(p.showRoom(p.main, 3));
  p.rows = p.sheetRows();
  p.cells = p.rows ? p.sheetCells(p.rows) : 0;
  ASSERT_TRUE(p.cells);
  p.clickCell(0, 1);
  p.key(XK_c, {XK_Control_L});
  p.clickCell(0, 4);
  p.key(XK_v, {XK_Control_L});
  ASSERT_EQ(p.saved(), "- A - - A");

  // On the sheet, below the cells.
  // The sheet loads dropped files a timer tick after the drop: wait till the
  // sound's column shows before saving.
  const int soundColumnX = SoundProgram::cellX(2) - 29;
  const auto emptyColumn = p.pixels(p.cells, soundColumnX, 0, 58, SoundProgram::rowY(20));
  auto [sx, sy] = p.onScreen(p.cells, SoundProgram::cellX(3), SoundProgram::rowY(10));
  ASSERT_TRUE(p.dropSound(sx, sy, dir + "/drums.wav", false)) << readFile(p.log);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixels(p.cells, soundColumnX, 0, 58, SoundProgram::rowY(20)) != emptyColumn; }));
  EXPECT_EQ(p.saved(), "- A sound - A");
  p.waitStill(p.cells, 0, 0, SoundProgram::cellX(5), SoundProgram::rowY(20));
  shot("soundtrack_sheet");

  // On the viewer, in place of the first.
  ASSERT_TRUE(p.showDrawingRoom(p.main));
  std::tie(sx, sy) = p.onScreen(p.main, 300, 250);
  ASSERT_TRUE(p.dropSound(sx, sy, dir + "/voice.wav", true)) << readFile(p.log);
  EXPECT_EQ(p.saved(), "- A sound - A");

  // Removed from the cast (the sound's thumbnail follows the level's): its
  // column empties, the copy stays in column 5.
  const PlacedWindow cast = p.showCast();
  ASSERT_TRUE(cast.window);
  ASSERT_EQ(p.removeInCast(cast, 1, "soundtrack_cast_menu"), "");
  EXPECT_EQ(p.saved(), "- A - - A");

  // On the cast, into the empty column.
  ASSERT_TRUE(p.dropSound(cast.x + 200, cast.y + 200, dir + "/drums.wav", false)) << readFile(p.log);
  EXPECT_EQ(p.saved(), "- A sound - A");
  ASSERT_TRUE(p.showRoom(p.main, 3));
  p.waitStill(p.cells, 0, 0, SoundProgram::cellX(5), SoundProgram::rowY(20));
  shot("soundtrack_cast_dropped");
  EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"Q_ReplaceSoundtrack"}) << readFile(p.log);
  EXPECT_EQ(p.quit(p.main), 0);
}

namespace {

// Every cell of a saved scene's root as the program loads it ("|" between
// columns, "sound" for a sound column), then the cast and the main level.
std::string savedCells(const std::string &path) {
  return inChild([&] {
    try {
      TSceneModel scene;
      scene.load(TFilePath(path));
      TXsheet *sheet = scene.getXsheet();
      std::string s;
      for (int c = 0; c < sheet->getColumnCount(); ++c) {
        TXshColumn *column = sheet->getColumn(c);
        s += c ? " |" : "";
        if (column && column->getSoundColumn()) {
          s += " sound";
          continue;
        }
        for (int r = 0; column && r <= column->getMaxFrame(); ++r) {
          const TXshCell &cell = sheet->getCell(r, c);
          s += cell.isEmpty() ? " ." : " " + toString(cell.getLevel()->getName()) +
                                        std::to_string(cell.getFrameId().getNumber());
        }
      }
      s += " / cast";
      for (int i = 0; i < scene.getLevelSet()->getLevelCount(); ++i)
        s += " " + toString(scene.getLevelSet()->getLevel(i)->getName());
      TXshLevel *main = scene.getMainLevel();
      return s + " / main " + (main ? toString(main->getName()) : "none");
    } catch (const TException &e) {
      return "error: " + toString(e.getMessage());
    }
  });
}

}  // namespace

// The user's journey: two dots (A1, A2), Clone Level on row 1 from the cell
// menu (B1 there), A2 copied into column 5, a sound dropped on the viewer
// of the sheet's room.
// The sound takes the empty column 3 and every cell and level stays; one
// undo gives the scene back as it was, the redo the sound again. Each
// checked in the scene the program saves, loaded back.
TEST(SoundtrackDropProgram, ASoundKeepsTheUsersCellsInTheFixedColumns) {
  SoundProgram p;
  ASSERT_NE(p.d, nullptr);
  const std::string dir = kovtest::makeTempDir("soundtrackkeep");
  TSoundTrackWriter::save(TFilePath(dir + "/drums.wav"), TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 11025));

  p.main = p.startFocused();
  ASSERT_NE(p.main, 0u);
  ASSERT_TRUE(p.showDrawingRoom(p.main));
  p.heldClick(p.main, 300, 250);
  ASSERT_TRUE(p.waitUntil([&] { return darkIn(p.d, p.main, 290, 240, 20, 20) > 0; })) << "no dot";
  p.key(XK_period);
  p.heldClick(p.main, 320, 250);
  ASSERT_TRUE(p.waitUntil([&] { return darkIn(p.d, p.main, 310, 240, 20, 20) > 0; })) << "no second dot";

  ASSERT_TRUE(p.showRoom(p.main, 3));
  p.rows = p.sheetRows();
  p.cells = p.rows ? p.sheetCells(p.rows) : 0;
  ASSERT_TRUE(p.cells);
  // Clone Level, the cell menu's 14th entry, on row 1.
  p.clickCell(0, 1);
  p.heldClick(p.cells, SoundProgram::cellX(1), SoundProgram::rowY(0), 3);
  Window menu = p.popupMenu(15);
  ASSERT_TRUE(menu) << "no cell menu";
  p.heldClick(menu, 30, 13 * 20 + 10);
  ASSERT_TRUE(p.waitUntil([&] { return !p.viewable(menu); }));
  p.clickCell(1, 1);
  p.key(XK_c, {XK_Control_L});
  p.clickCell(0, 4);
  p.key(XK_v, {XK_Control_L});
  const std::string before = " | B1 A2 | | | A2 / cast A B / main A";
  p.focus(p.main);
  p.scenePath = p.saveInWork(p.scenePath);
  EXPECT_EQ(savedCells(p.scenePath), before);
  p.waitStill(p.cells, 0, 0, SoundProgram::cellX(5), SoundProgram::rowY(20));
  shot("keep_before_drop");

  const int soundColumnX = SoundProgram::cellX(2) - 29;
  const auto emptyColumn = p.pixels(p.cells, soundColumnX, 0, 58, SoundProgram::rowY(20));
  // On the viewer of the sheet's room.
  auto [sx, sy] = p.onScreen(p.main, 280, 400);
  ASSERT_TRUE(p.dropSound(sx, sy, dir + "/drums.wav", false)) << readFile(p.log);
  ASSERT_TRUE(p.waitUntil([&] { return p.pixels(p.cells, soundColumnX, 0, 58, SoundProgram::rowY(20)) != emptyColumn; }));
  p.waitStill(p.cells, 0, 0, SoundProgram::cellX(5), SoundProgram::rowY(20));
  shot("keep_after_drop");

  // Undone, redone and undone again before the save, which empties the
  // undo list.
  const auto soundShown = [&](bool shown) {
    return p.waitUntil([&] { return (p.pixels(p.cells, soundColumnX, 0, 58, SoundProgram::rowY(20)) != emptyColumn) == shown; });
  };
  for (KeySym key : {XK_z, XK_y, XK_z}) {
    p.clickCell(0, 0);
    p.key(key, {XK_Control_L});
    ASSERT_TRUE(soundShown(key == XK_y)) << char(key);
  }
  p.focus(p.main);
  p.scenePath = p.saveInWork(p.scenePath);
  EXPECT_EQ(savedCells(p.scenePath), before);

  // Dropped again and saved.
  ASSERT_TRUE(p.dropSound(sx, sy, dir + "/drums.wav", false)) << readFile(p.log);
  ASSERT_TRUE(soundShown(true));
  p.focus(p.main);
  p.scenePath = p.saveInWork(p.scenePath);
  EXPECT_EQ(savedCells(p.scenePath), " | B1 A2 | sound | | A2 / cast A B / main A");
  EXPECT_EQ(p.quit(p.main), 0);
}

namespace {

// The sheet room of a fresh program, its rows and cells found; with `dot`,
// a dot drawn first in the drawing room (A1 in the main column).
bool openSheet(SoundProgram &p, bool dot = false) {
  p.main = p.startFocused();
  if (!p.main) return false;
  if (dot) {
    if (!p.showDrawingRoom(p.main)) return false;
    p.heldClick(p.main, 300, 250);
    if (!p.waitUntil([&] { return darkIn(p.d, p.main, 290, 240, 20, 20) > 0; })) return false;
  }
  if (!p.showRoom(p.main, 3)) return false;
  p.rows = p.sheetRows();
  p.cells = p.rows ? p.sheetCells(p.rows) : 0;
  return p.cells != 0;
}

// The pixels of column 2, where the soundtrack shows, over its first 40 rows.
std::vector<uint32_t> soundColumn(SoundProgram &p) {
  return p.pixels(p.cells, SoundProgram::cellX(2) - 29, 0, 58, SoundProgram::rowY(40));
}

// Column 2 once it shows something other than `before` and is still.
std::vector<uint32_t> soundShownAfter(SoundProgram &p, const std::vector<uint32_t> &before) {
  p.waitUntil([&] { return soundColumn(p) != before; });
  p.waitStill(p.cells, 0, 0, SoundProgram::cellX(4), SoundProgram::rowY(40));
  return soundColumn(p);
}

}  // namespace

// A sound dropped on the sheet, a longer one dropped over it (yes to the
// question), undone and redone with the keys: the redo shows the longer
// sound again without asking.
TEST(SoundtrackDropProgram, TheRedoOfASoundDroppedOverAnotherAsksNothing) {
  SoundProgram p;
  ASSERT_NE(p.d, nullptr);
  const std::string dir = kovtest::makeTempDir("soundtrackredo");
  for (const auto &[name, samples] : {std::pair<const char *, int>{"short.wav", 11025}, {"long.wav", 44100}})
    TSoundTrackWriter::save(TFilePath(dir + "/" + name), TSoundTrack::create(TXshSoundColumn::getSoundFormat(), samples));
  ASSERT_TRUE(openSheet(p));
  const std::vector<uint32_t> empty = soundColumn(p);
  auto [sx, sy] = p.onScreen(p.cells, SoundProgram::cellX(3), SoundProgram::rowY(10));
  ASSERT_TRUE(p.dropSound(sx, sy, dir + "/short.wav", false)) << readFile(p.log);
  const std::vector<uint32_t> shortShown = soundShownAfter(p, empty);
  ASSERT_NE(shortShown, empty);
  ASSERT_TRUE(p.dropSound(sx, sy, dir + "/long.wav", true)) << readFile(p.log);
  const std::vector<uint32_t> longShown = soundShownAfter(p, shortShown);
  ASSERT_NE(longShown, shortShown);

  p.clickCell(0, 0);
  p.key(XK_z, {XK_Control_L});
  ASSERT_TRUE(p.waitUntil([&] { return soundColumn(p) == shortShown; })) << "the undo shows another sound";
  p.key(XK_y, {XK_Control_L});
  // The redo shows the longer sound, or asks.
  ASSERT_TRUE(p.waitUntil([&] { return soundColumn(p) == longShown || p.find("Question"); }, 8000));
  shot("soundtrack_redo");
  const bool asked = p.find("Question") != 0;
  // Answered no, as the user who had said yes does not expect the box.
  if (asked) p.answer("Question", 1);
  EXPECT_FALSE(asked) << "the redo asks again";
  EXPECT_TRUE(p.waitUntil([&] { return soundColumn(p) == longShown; })) << "the redo does not show the longer sound";
  EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"Q_ReplaceSoundtrack"}) << readFile(p.log);
  EXPECT_EQ(p.quit(p.main), 0);
}

// A cell of the main column copied and pasted into the soundtrack's column:
// the paste is refused with a word, and the sound stays.
TEST(SoundtrackDropProgram, APasteOfCellsIntoTheSoundColumnSaysWhyItIsRefused) {
  SoundProgram p;
  ASSERT_NE(p.d, nullptr);
  const std::string dir = kovtest::makeTempDir("soundtrackpaste");
  TSoundTrackWriter::save(TFilePath(dir + "/drums.wav"), TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 11025));
  ASSERT_TRUE(openSheet(p, true));
  const std::vector<uint32_t> empty = soundColumn(p);
  auto [sx, sy] = p.onScreen(p.cells, SoundProgram::cellX(3), SoundProgram::rowY(10));
  ASSERT_TRUE(p.dropSound(sx, sy, dir + "/drums.wav", false)) << readFile(p.log);
  ASSERT_NE(soundShownAfter(p, empty), empty);

  p.clickCell(0, 1);
  p.key(XK_c, {XK_Control_L});
  p.clickCell(2, 2);
  p.waitStill(p.cells, 0, 0, SoundProgram::cellX(4), SoundProgram::rowY(40));
  const std::vector<uint32_t> sound = soundColumn(p);
  p.key(XK_v, {XK_Control_L});
  const bool said = p.waitFor("Error", 8000) != 0;
  shot("soundtrack_paste_refused");
  EXPECT_TRUE(said) << "the refusal says nothing";
  if (said) EXPECT_TRUE(p.answer("Error", 0));
  EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"E_CanNotPaste_%1"}) << readFile(p.log);
  p.waitStill(p.cells, 0, 0, SoundProgram::cellX(4), SoundProgram::rowY(40));
  EXPECT_EQ(soundColumn(p), sound);
  EXPECT_EQ(p.quit(p.main), 0);
}

// A drawing, a sound dropped on the cast, the sound removed from its
// thumbnail's menu and the removal undone with Ctrl+Z there: the sound
// comes back (the drop before it stays), Ctrl+Y takes it away again, Ctrl+Z
// brings it back; saved, the scene has it.
TEST(SoundtrackDropProgram, TheCastsRemoveIsUndoneByCtrlZ) {
  SoundProgram p;
  ASSERT_NE(p.d, nullptr);
  const std::string dir = kovtest::makeTempDir("soundtrackcastremove");
  TSoundTrackWriter::save(TFilePath(dir + "/drums.wav"), TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 11025));
  ASSERT_TRUE(openSheet(p, true));
  const PlacedWindow cast = p.showCast();
  ASSERT_TRUE(cast.window);
  // The second thumbnail's place (the first is the level's, whose icon
  // is made when the pane has time), once still.
  auto second = [&] { return p.pixels(cast.window, 13 + 94 - 6, 0, 94, 100); };
  auto thumbnails = [&] {
    p.waitStill(cast.window, 13 + 94 - 6, 0, 94, 100);
    return second();
  };
  const std::vector<uint32_t> noSound = thumbnails();
  ASSERT_TRUE(p.dropSound(cast.x + 200, cast.y + 200, dir + "/drums.wav", false)) << readFile(p.log);
  ASSERT_TRUE(p.waitUntil([&] { return second() != noSound; })) << "no sound shows";
  const std::vector<uint32_t> withSound = thumbnails();
  ASSERT_EQ(p.removeInCast(cast, 1, "castremove_menu"), "");
  ASSERT_TRUE(p.waitUntil([&] { return second() == noSound; })) << "the sound stays";
  shot("castremove_removed");
  for (KeySym key : {XK_z, XK_y, XK_z}) {
    p.focus(p.main);
    p.key(key, {XK_Control_L});
    const std::vector<uint32_t> &expected = key == XK_z ? withSound : noSound;
    const bool shown = p.waitUntil([&] { return second() == expected; });
    shot(std::string("castremove_ctrl_") + char(key));
    ASSERT_TRUE(shown) << "Ctrl+" << char(key) << " shows another cast";
  }
  EXPECT_EQ(p.saved(), "- A sound");
  EXPECT_EQ(p.messageKeys(), std::vector<std::string>{}) << readFile(p.log);
  EXPECT_EQ(p.quit(p.main), 0);
}

// Two drawings (A1, A2), a picture dropped on the viewer as the background
// (column 1 shows it twice), rows 1 and 2 of column 2 cut: the scene keeps
// two frames and two rows of the picture. Saved, loaded into the program
// from the scene pane and saved again, it still has both rows.
TEST(SoundtrackDropProgram, ASceneWhoseMainColumnWasCutBesideABackgroundLoadsAsSaved) {
  SoundProgram p;
  ASSERT_NE(p.d, nullptr);
  const std::string dir = kovtest::makeTempDir("cutbesidebackground");
  TRaster32P picture(32, 24);
  picture->fill(TPixelRGBM32(250, 120, 20));
  TImageWriter::save(TFilePath(dir + "/sky.png"), TRasterP(picture));

  p.main = p.startFocused();
  ASSERT_NE(p.main, 0u);
  ASSERT_TRUE(p.showDrawingRoom(p.main));
  p.heldClick(p.main, 300, 250);
  ASSERT_TRUE(p.waitUntil([&] { return darkIn(p.d, p.main, 290, 240, 20, 20) > 0; })) << "no dot";
  p.key(XK_period);
  p.heldClick(p.main, 320, 250);
  ASSERT_TRUE(p.waitUntil([&] { return darkIn(p.d, p.main, 310, 240, 20, 20) > 0; })) << "no second dot";
  // Not vectorized: the picture becomes the background.
  ASSERT_TRUE(p.dropFile(p.main, 280, 400, dir + "/sky.png").finishedAccepted) << readFile(p.log);
  ASSERT_TRUE(p.answer("Question", 1)) << readFile(p.log);

  ASSERT_TRUE(p.showRoom(p.main, 3));
  p.rows = p.sheetRows();
  p.cells = p.rows ? p.sheetCells(p.rows) : 0;
  ASSERT_TRUE(p.cells);
  p.clickCell(0, 1);
  p.keyDown(XK_Shift_L, true);
  p.heldClick(p.cells, SoundProgram::cellX(1), SoundProgram::rowY(1));
  p.keyDown(XK_Shift_L, false);
  const auto columns = [&] { return p.pixels(p.cells, 0, 0, SoundProgram::cellX(3), SoundProgram::rowY(4)); };
  const std::vector<uint32_t> before = columns();
  p.key(XK_x, {XK_Control_L});
  ASSERT_TRUE(p.waitUntil([&] { return columns() != before; })) << "nothing cut";
  p.waitStill(p.cells, 0, 0, SoundProgram::cellX(3), SoundProgram::rowY(4));
  shot("cutbeside_cut");
  const std::string cut = " sky1 sky1 / cast A sky / main A";
  p.focus(p.main);
  p.scenePath = p.saveInWork(p.scenePath);
  EXPECT_EQ(savedCells(p.scenePath), cut);

  // Loaded by the program from the scene pane, and saved again.
  ASSERT_TRUE(p.showRoom(p.main, 0));
  std::vector<PlacedWindow> views;
  ASSERT_TRUE(p.waitUntil([&] { return !(views = windowsOfSize(p.d, DefaultRootWindow(p.d), 116, 108)).empty(); }));
  const std::string saved = p.scenePath;
  ASSERT_TRUE(p.dropFile(views.front().window, 58, 54, saved).finishedAccepted) << readFile(p.log);
  ASSERT_TRUE(p.showRoom(p.main, 3));
  p.waitStill(p.cells, 0, 0, SoundProgram::cellX(3), SoundProgram::rowY(4));
  shot("cutbeside_loaded");
  p.focus(p.main);
  p.scenePath = p.saveInWork(saved);
  EXPECT_EQ(p.scenePath, saved);
  EXPECT_EQ(savedCells(p.scenePath), cut);
  EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"Q_Vectorize_%1"}) << readFile(p.log);
  EXPECT_EQ(p.quit(p.main), 0);
}

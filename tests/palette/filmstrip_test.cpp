// The film strip without a window: the frame selection and its inbetween
// range, the clipboard operations, the frame commands with undo and redo,
// inbetweening, and the panel's geometry, press areas and gestures.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "../app/apptest.h"
#include "filmstripcommands.h"
#include "filmstrippanel.h"
#include "filmstripselection.h"
#include "filmstripview.h"
#include "fsdragtool.h"
#include "editposition.h"
#include "imagedata.h"
#include "iconcache.h"
#include "imagesset.h"
#include "levelset.h"
#include "onionskinmask.h"
#include "selectioncommands.h"
#include "tapplication.h"
#include "tguicommand.h"
#include "tobserverregistry.h"
#include "tlevelreader.h"
#include "tlevelwriter.h"
#include "tmouseevent.h"
#include "traster.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "testpaths.h"
#include "tundo.h"
#include "txshcell.h"
#include "txshchildcolumn.h"
#include "txsheet.h"
#include "xshpastebuffer.h"

namespace {

// A drawing tagged by its stroke count.
TVectorImageP tagged(int strokes, double x = 0) {
  TVectorImageP image(new TVectorImage());
  for (int i = 0; i < strokes; ++i)
    image->addStroke(new TStroke(std::vector<TThickPoint>{{x, 10.0 * i, 1}, {x + 5, 10.0 * i + 2, 1}, {x + 10, 10.0 * i, 1}}), false);
  return image;
}

TImageP rasterDrawing() {
  TRaster32P raster(4, 4);
  raster->fill(TPixelRGBM32(10, 20, 30, 255));
  return TImageP(new TRasterImage(raster));
}

// "id:tag" per frame: the stroke count of a vector drawing, "R" a raster,
// "_" no drawing.
std::string describe(const TLevel *level) {
  std::ostringstream out;
  for (const auto &[fid, image] : *level) {
    if (out.tellp() > 0) out << ' ';
    out << fid.getNumber();
    if (fid.getLetter()) out << fid.getLetter();
    out << ':';
    if (TVectorImageP v = image)
      out << v->getStrokeCount();
    else if (image)
      out << 'R';
    else
      out << '_';
  }
  return out.str();
}

TDataP &clipboard() {
  static TDataP data;
  return data;
}

class FilmStrip : public ::testing::Test {
protected:
  void SetUp() override {
    apptest::makeRoot(false);
    setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
    clipboard() = TDataP();
    app = TApplication::instance();
    app->resetScene();
    TUndoManager::manager()->reset();
    panel = new FilmStripPanel(nullptr, "filmstripPanel");
    panel->setGeometry(TRect(0, 0, 109, 299));
    panel->configureNotify(TDimension(110, 300));
  }
  void TearDown() override {
    TSelection::makeCurrent(nullptr);
    delete panel;
    TUndoManager::manager()->reset();
    app->resetScene();
  }

  // A level of drawings tagged 1 .. n under frames 1 .. n (or the ids
  // given), shown in the strip.
  TXshLevel *makeLevel(int n, std::vector<TFrameId> ids = {}) {
    TLevelP frames(new TLevel());
    if (ids.empty())
      for (int i = 1; i <= n; ++i) ids.emplace_back(i);
    for (size_t i = 0; i < ids.size(); ++i) frames->setFrame(ids[i], tagged(int(i) + 1));
    panel->setLevel(nullptr);
    TSelection::makeCurrent(nullptr);
    app->resetScene();
    level = app->getScene().getLevelSet()->createLevelNamed(L"A", frames);
    // The scene's main level, exposed frame by frame in column 1.
    if (n > 0 || !ids.empty()) {
      getCurrentXsheet()->setCell(0, 1, TXshCell(TXshLevelP(level), ids.front()));
      app->getScene().updateLayout();
    }
    app->setCurrentRow(0);
    panel->setLevel(level);
    return level;
  }
  // Level A of three drawings with B1, a drawing of level "B", over A2 in
  // the main column: A1 B1 A3, no row showing A2; row 0 current. Answers B.
  TXshLevelP makeLevelBesideB() {
    makeLevel(3);
    TLevelP b(new TLevel());
    b->setFrame(TFrameId(1), tagged(7));
    TXshLevelP other(app->getScene().getLevelSet()->createLevelNamed(L"B", b));
    getCurrentXsheet()->setCell(1, 1, TXshCell(other, TFrameId(1)));
    app->getScene().updateLayout();
    app->setCurrentRow(0);
    app->updateCurrentImage();
    return other;
  }
  TLevel *frames() const { return level->getLevel().getPointer(); }
  FilmStripSelection &selection() { return panel->getFrameSelection(); }
  void select(std::initializer_list<int> numbers) {
    selection().selectNone();
    for (int n : numbers) selection().select(TFrameId(n), true);
    TSelection::makeCurrent(&selection());
  }
  std::string selected() {
    std::string s;
    for (const TFrameId &f : selection().getFrames()) s += (s.empty() ? "" : " ") + std::to_string(f.getNumber());
    return s;
  }
  // A point of position k, `fromTop` rows below the cell's top row (y up).
  TPoint at(int x, int k, int fromTop) const {
    int row = k * panel->getCellHeight() + 1 + fromTop;
    return TPoint(x, panel->getScrollPosition().y + panel->getLy() - row);
  }
  static TMouseEvent event(const TPoint &p, int flags = 0) {
    return TMouseEvent(p, 255, TMouseEvent::LeftButton | flags);
  }
  void press(const TPoint &p, int flags = 0) { panel->leftButtonDown(event(p, flags)); }
  void dragTo(const TPoint &p, int flags = 0) { panel->leftButtonDrag(event(p, flags)); }
  void release(const TPoint &p, int flags = 0) { panel->leftButtonUp(event(p, flags)); }

  TApplication *app = nullptr;
  FilmStripPanel *panel = nullptr;
  TXshLevel *level = nullptr;
};

TEST_F(FilmStrip, InbetweenRangeNamesTheInnerPositionsOfAContiguousRun) {
  struct Case {
    std::vector<int> frames;
    bool all;
    std::vector<TFrameId> ids;  // the level's ids, 1 .. 6 when empty
    int first, last;
  };
  const Case cases[] = {
      {{2, 3, 4}, false, {}, 2, 2},
      {{2, 3, 4, 6}, false, {}, 0, -1},
      {{1, 2, 3, 4, 5}, false, {}, 1, 3},
      {{2, 3}, false, {}, 0, -1},
      {{}, true, {TFrameId(1), TFrameId(2), TFrameId(3), TFrameId(4), TFrameId(5)}, 1, 3},
      {{}, true, {TFrameId(1), TFrameId(2)}, 0, -1},
      // A level with a gap or a letter has no range.
      {{}, true, {TFrameId(1), TFrameId(2), TFrameId(4), TFrameId(5)}, 0, -1},
      {{}, true, {TFrameId(1), TFrameId(2), TFrameId(2, 'a'), TFrameId(3)}, 0, -1},
  };
  for (const Case &c : cases) {
    makeLevel(0, c.ids.empty() ? std::vector<TFrameId>{1, 2, 3, 4, 5, 6} : c.ids);
    selection().selectNone();
    if (c.all)
      selection().selectAll();
    else
      for (int f : c.frames) selection().select(TFrameId(f), true);
    EXPECT_EQ(selection().getInbetweenFirst(), c.first) << c.frames.size() << " " << c.all;
    EXPECT_EQ(selection().getInbetweenLast(), c.last) << c.frames.size() << " " << c.all;
    panel->setLevel(nullptr);
  }
}

TEST_F(FilmStrip, SelectIgnoresIdsOutsideTheLevelAndAnotherLevelEmptiesIt) {
  makeLevel(4);
  select({2, 7, 0});
  EXPECT_EQ(selected(), "2");
  TXshLevel *other = app->getScene().getLevelSet()->createLevelNamed(L"B", TLevelP(new TLevel()));
  panel->setLevel(level);
  EXPECT_EQ(selected(), "2");
  panel->setLevel(other);
  EXPECT_TRUE(selection().isEmpty());
}

// A cut run holding frames without a drawing comes back as it was.
TEST_F(FilmStrip, UndoOfACutPutsBackItsFramesWithoutDrawing) {
  struct Case {
    std::vector<int> blank, cut;
    const char *after;
  };
  const Case cases[] = {
      {{2}, {2, 3}, "1:1 2:4"},
      {{3}, {2, 3}, "1:1 2:4"},
      {{2, 3}, {2, 3}, "1:1 2:4"},
      {{2, 4}, {2, 3, 4}, "1:1"},
      {{1, 4}, {1, 2, 3, 4}, ""},
      {{3}, {2, 4}, "1:1 2:_"},
  };
  for (const Case &c : cases) {
    makeLevel(4);
    for (int f : c.blank) frames()->setFrame(TFrameId(f), TImageP());
    std::string before = describe(frames());
    select({});
    for (int f : c.cut) selection().select(TFrameId(f), true);
    TUndoManager::manager()->reset();
    TGuiCommand::execute("MI_Cut");
    EXPECT_EQ(describe(frames()), c.after) << before;
    ASSERT_TRUE(TUndoManager::manager()->undo()) << before;
    EXPECT_EQ(describe(frames()), before);
    std::string reselected;
    for (int f : c.cut) reselected += (reselected.empty() ? "" : " ") + std::to_string(f);
    EXPECT_EQ(selected(), reselected) << before;
    ASSERT_TRUE(TUndoManager::manager()->redo()) << before;
    EXPECT_EQ(describe(frames()), c.after) << before;
    panel->setLevel(nullptr);
  }
}

// A level numbered with gaps: the strip shows its drawings in order, clicks
// select the drawings shown, and a cut, a delete or a paste is undone back to
// the same drawings under the same numbers, the cells showing them as before.
TEST_F(FilmStrip, ALevelWithGapsIsEditedWhereClickedAndUndoneExactly) {
  auto cells = [] {
    std::string s;
    for (int r = 0; r < 4; ++r) {
      const TXshCell &cell = getCurrentXsheet()->getCell(r, 1);
      s += cell.isEmpty() ? " ." : " " + std::to_string(cell.getFrameId().getNumber());
    }
    return s;
  };
  struct Case {
    const char *command;
    const char *after;
  };
  const Case cases[] = {{"MI_Cut", "1:1"}, {"MI_Clear", "1:1 3:0 5:0"}, {"MI_Paste", "1:1 3:2 5:2 6:3 7:3"}};
  for (const Case &c : cases) {
    makeLevel(0, {1, 3, 5});
    ASSERT_EQ(cells(), " 1 3 5 .");
    // A click on the second drawing and a Shift-click on the third.
    press(at(50, 1, 30));
    release(at(50, 1, 30));
    press(at(50, 2, 30), TMouseEvent::ShiftKey);
    release(at(50, 2, 30), TMouseEvent::ShiftKey);
    EXPECT_EQ(selected(), "3 5");
    if (std::string(c.command) == "MI_Paste") {
      TGuiCommand::execute("MI_Copy");
      press(at(50, 2, 30));
      release(at(50, 2, 30));
      EXPECT_EQ(selected(), "5");
    }
    const std::string before = describe(frames());
    TGuiCommand::execute(c.command);
    EXPECT_EQ(describe(frames()), c.after) << c.command;
    const std::string after = describe(frames()), cellsAfter = cells();
    ASSERT_TRUE(TUndoManager::manager()->undo()) << c.command;
    EXPECT_EQ(describe(frames()), before) << c.command;
    EXPECT_EQ(cells(), " 1 3 5 .") << c.command;
    ASSERT_TRUE(TUndoManager::manager()->redo()) << c.command;
    EXPECT_EQ(describe(frames()), after) << c.command;
    EXPECT_EQ(cells(), cellsAfter) << c.command;
    panel->setLevel(nullptr);
  }
}

// A level numbered 1, 3, 5 (and 1, 3, 4, 5): Select All, a click and Shift
// from it, and the inbetween marker act on the drawings the strip shows
// where they show.
TEST_F(FilmStrip, ALevelWithGapsIsSelectedAndInbetweenedWhereItShows) {
  using F = FilmStripPanel;
  auto highlighted = [&] {
    std::string s;
    for (int k = 0; k < panel->getFrameCount(); ++k) s += selection().isSelected(selection().frameAt(k)) ? "x" : ".";
    return s;
  };
  // Select All (the frame menu's, current), then Reverse: the three
  // drawings.
  makeLevel(0, {1, 3, 5});
  TSelection::makeCurrent(&selection());
  selection().selectAll();
  EXPECT_EQ(highlighted(), "xxx");
  TGuiCommand::execute("MI_Reverse");
  EXPECT_EQ(describe(frames()), "1:3 3:2 5:1");
  // A click on the second drawing (as the frame menu selects it), then
  // Shift on the first: those two.
  makeLevel(0, {1, 3, 5});
  press(at(50, 1, 30));
  release(at(50, 1, 30));
  EXPECT_EQ(highlighted(), ".x.");
  press(at(50, 0, 30), TMouseEvent::ShiftKey);
  release(at(50, 0, 30), TMouseEvent::ShiftKey);
  EXPECT_EQ(highlighted(), "xx.");
  EXPECT_EQ(selected(), "1 3");

  // 1, 3, 4, 5: the run 3, 4, 5 has its marker on 4 alone, which draws 4
  // between 3 and 5.
  makeLevel(0, {1, 3, 4, 5});
  frames()->setFrame(TFrameId(3), tagged(1, 0));
  frames()->setFrame(TFrameId(5), tagged(1, 100));
  press(at(50, 1, 30));
  release(at(50, 1, 30));
  press(at(50, 3, 30), TMouseEvent::ShiftKey);
  release(at(50, 3, 30), TMouseEvent::ShiftKey);
  EXPECT_EQ(selected(), "3 4 5");
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(panel->areaAt(105, at(105, k, 30).y), k == 2 ? F::InbetweenMarker : F::Frame) << k;
  press(at(105, 2, 30));
  release(at(105, 2, 30));
  TVectorImageP tween = frames()->frame(TFrameId(4));
  ASSERT_TRUE(tween && tween->getStrokeCount() == 1);
  EXPECT_DOUBLE_EQ(tween->getStroke(0)->getControlPoint(0).x, 50);
  EXPECT_EQ(describe(frames()), "1:1 3:1 4:1 5:1");
}

TEST_F(FilmStrip, CutRenumbersTheRestAndKeepsFramesWithoutDrawing) {
  makeLevel(5);
  frames()->setFrame(TFrameId(3), TImageP());
  select({2, 4});
  TGuiCommand::execute("MI_Cut");
  EXPECT_EQ(describe(frames()), "1:1 2:_ 3:5");
  EXPECT_EQ(selected(), "2");
  auto *set = dynamic_cast<ImagesSet *>(clipboard().getPointer());
  ASSERT_TRUE(set);
  ASSERT_EQ(set->getFrameCount(), 2);
  EXPECT_EQ(set->getFrameId(1), TFrameId(4));
  // Undo puts each frame back under its own id.
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:_ 4:4 5:5");
  // Redo puts back what the cut left and its own payload, cutting nothing
  // again.
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(describe(frames()), "1:1 2:_ 3:5");
  EXPECT_EQ(selected(), "2");
  EXPECT_EQ(clipboard().getPointer(), set);
}

TEST_F(FilmStrip, DeleteKeepsTheFramesAndEmptiesTheirDrawings) {
  makeLevel(3);
  frames()->setFrame(TFrameId(3), rasterDrawing());
  select({2, 3});
  TGuiCommand::execute("MI_Clear");
  EXPECT_EQ(describe(frames()), "1:1 2:0 3:R");
  TRaster32P raster = TRasterImageP(frames()->frame(TFrameId(3)))->getRaster();
  EXPECT_EQ(raster->pixels(0)[0], app->getScene().getBackgroundColor());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:R");
  EXPECT_EQ(TRaster32P(TRasterImageP(frames()->frame(TFrameId(3)))->getRaster())->pixels(0)[0], TPixelRGBM32(10, 20, 30, 255));
}

TEST_F(FilmStrip, PasteInsertsPayloadsOfItsKindAndSkipsOthers) {
  struct Case {
    const char *name;
    bool rasterLevel;
    std::function<TDataP(TXshLevel *)> payload;
    std::vector<int> selection;
    const char *frames, *selected;
  };
  auto vectors = [](TXshLevel *l) {
    auto *set = new ImagesSet(l);
    for (int tag : {7, 8, 9}) set->add(TFrameId(tag), tagged(tag));
    return TDataP(set);
  };
  auto rasters = [](TXshLevel *l) {
    auto *set = new ImagesSet(l);
    set->add(TFrameId(1), rasterDrawing());
    set->add(TFrameId(2), tagged(7));
    return TDataP(set);
  };
  auto strokes = [](TXshLevel *) { return TDataP(new ImageData(tagged(6))); };
  auto cells = [](TXshLevel *) {
    auto *buffer = new XshPasteBuffer(2, 3);
    TLevelP a(new TLevel()), b(new TLevel());
    a->setFrame(TFrameId(1), tagged(2));
    b->setFrame(TFrameId(1), tagged(3));
    TXshLevelP la(new TXshLevel(L"p", a)), lb(new TXshLevel(L"q", b));
    buffer->setCell(0, 0, TXshCell(la, TFrameId(1)));
    buffer->setCell(0, 1, TXshCell(lb, TFrameId(1)));
    buffer->setCell(2, 0, TXshCell(la, TFrameId(1)));
    buffer->setCell(2, 1, TXshCell(la, TFrameId(1)));
    return TDataP(buffer);
  };
  const Case cases[] = {
      {"vectors at 2", false, vectors, {2}, "1:1 2:7 3:8 4:9 5:2 6:3 7:4 8:5", "2 3 4"},
      {"vectors appended", false, vectors, {}, "1:1 2:2 3:3 4:4 5:5 6:7 7:8 8:9", "6 7 8"},
      {"rasters into vectors", false, rasters, {2}, "1:1 2:7 3:0 4:2 5:3 6:4 7:5", "2"},
      {"into a raster level", true, rasters, {2}, "1:R 2:R 3:R 4:R 5:R 6:R 7:R", "2"},
      {"strokes", false, strokes, {3}, "1:1 2:2 3:6 4:3 5:4 6:5", "3"},
      {"strokes into rasters", true, strokes, {3}, "1:R 2:R 3:R 4:R 5:R", "3"},
      {"cells merge a row", false, cells, {1}, "1:5 2:2 3:1 4:2 5:3 6:4 7:5", "1 2"},
  };
  for (const Case &c : cases) {
    makeLevel(5);
    if (c.rasterLevel)
      for (int f = 1; f <= 5; ++f) frames()->setFrame(TFrameId(f), rasterDrawing());
    selection().selectNone();
    for (int f : c.selection) selection().select(TFrameId(f), true);
    TDataP data = c.payload(level);
    selection().paste(data);
    EXPECT_EQ(describe(frames()), c.frames) << c.name;
    EXPECT_EQ(selected(), c.selected) << c.name;
    panel->setLevel(nullptr);
  }
}

TEST_F(FilmStrip, PasteIntoAnEmptyLevelStartsAtFrameOne) {
  makeLevel(0);
  auto *set = new ImagesSet(level);
  set->add(TFrameId(4), tagged(2));
  set->add(TFrameId(5), TImageP());
  selection().paste(TDataP(set));
  EXPECT_EQ(describe(frames()), "1:2 2:0");
}

// Each command on a level of drawings 1 .. 6, then undo and redo, drawing
// by drawing.
TEST_F(FilmStrip, FrameCommandsAreUndoneAndRedoneDrawingByDrawing) {
  struct Case {
    const char *command;
    int levelSize;
    std::vector<int> selection;
    int current;
    const char *after;
  };
  const Case cases[] = {
      {"MI_Duplicate", 4, {}, 2, "1:1 2:2 3:2 4:3 5:4"},
      {"MI_Insert", 5, {3, 4}, 1, "1:1 2:2 3:0 4:3 5:4 6:5"},
      {"MI_Reverse", 5, {2, 3, 5}, 1, "1:1 2:5 3:3 4:4 5:2"},
      {"MI_Swing", 4, {1, 2, 3}, 1, "1:1 2:2 3:3 4:2 5:1 6:4"},
      {"MI_Swing", 6, {2, 4}, 1, "1:1 2:2 3:3 4:4 5:2 6:5 7:6"},
      {"MI_Step2", 4, {2, 3}, 1, "1:1 2:2 3:2 4:3 5:3 6:4"},
      {"MI_Step3", 3, {1}, 1, "1:1 2:1 3:1 4:2 5:3"},
      {"MI_Each2", 6, {1, 2, 3, 4, 5, 6}, 1, "1:1 2:3 3:5"},
      {"MI_Each3", 4, {2, 4}, 1, "1:1 2:2 3:3"},
      {"MI_Cut", 5, {2, 4}, 1, "1:1 2:3 3:5"},
      {"MI_Clear", 3, {2}, 1, "1:1 2:0 3:3"},
  };
  for (const Case &c : cases) {
    makeLevel(c.levelSize);
    std::string before = describe(frames());
    app->setCurrentLevelFrameNumber(TFrameId(c.current));
    select(std::initializer_list<int>{});
    for (int f : c.selection) selection().select(TFrameId(f), true);
    TUndoManager::manager()->reset();
    TGuiCommand::execute(c.command);
    EXPECT_EQ(describe(frames()), c.after) << c.command;
    ASSERT_TRUE(TUndoManager::manager()->undo()) << c.command;
    EXPECT_EQ(describe(frames()), before) << c.command;
    ASSERT_TRUE(TUndoManager::manager()->redo()) << c.command;
    EXPECT_EQ(describe(frames()), c.after) << c.command;
    panel->setLevel(nullptr);
  }
}

// A command that adds or takes away drawings lays the level's column out
// again, one cell per drawing in order: a hold and a swing timed in the
// sheet give way, and undo gives the timing back. Reverse and Delete keep
// the frames' numbers, and the sheet keeps its timing.
TEST_F(FilmStrip, CommandsThatAddOrRemoveDrawingsLayTheColumnOutAgainAndUndoGivesTheTimingBack) {
  auto cells = [] {
    std::string s;
    for (int r = 0; r < 8; ++r) {
      const TXshCell &cell = getCurrentXsheet()->getCell(r, 1);
      s += cell.isEmpty() ? " ." : " " + std::to_string(cell.getFrameId().getNumber());
    }
    return s;
  };
  struct Case {
    const char *command;
    const char *after;
  };
  const Case cases[] = {
      {"MI_Swing", " 1 2 3 4 5 . . ."}, {"MI_Step2", " 1 2 3 4 5 6 . ."}, {"MI_Each2", " 1 2 . . . . . ."},
      {"MI_Insert", " 1 2 3 4 . . . ."}, {"MI_Cut", " . . . . . . . ."},   {"MI_Duplicate", " 1 2 3 4 . . . ."},
      {"MI_Reverse", " 1 1 2 3 2 . . ."}, {"MI_Clear", " 1 1 2 3 2 . . ."},
  };
  for (const Case &c : cases) {
    makeLevel(3);
    // A hold on 1 and a swing back to 2, timed in the sheet.
    const int timing[] = {1, 1, 2, 3, 2};
    for (int r = 0; r < 5; ++r) getCurrentXsheet()->setCell(r, 1, TXshCell(TXshLevelP(level), TFrameId(timing[r])));
    ASSERT_EQ(cells(), " 1 1 2 3 2 . . .");
    app->setCurrentLevelFrameNumber(TFrameId(2));  // row 2, the hold of drawing 1
    select({1, 2, 3});
    TUndoManager::manager()->reset();
    TGuiCommand::execute(c.command);
    EXPECT_EQ(cells(), c.after) << c.command;
    ASSERT_TRUE(TUndoManager::manager()->undo()) << c.command;
    EXPECT_EQ(cells(), " 1 1 2 3 2 . . .") << c.command;
    panel->setLevel(nullptr);
  }
}

// The main column shows drawings 1, 2 and 4 of the main level with a cell
// of level B in row 3, and column 6 a copy of drawings 4 and 2. A command
// that adds or takes away drawings lays the main level out again one cell
// per drawing in the rows B's cell leaves free, B's cell kept; column 6
// still shows the same drawings (none where the command took one away).
// Reverse keeps the cells. One undo gives back the frames and the cells.
TEST_F(FilmStrip, CommandsLayTheMainLevelOutAroundAnotherLevelsCellAndKeepCopiesOnTheirDrawings) {
  // Per row: the tag of the drawing shown, "B" for B's cell, "." none.
  auto cells = [](int column) {
    std::string s;
    for (int r = 0; r < 8; ++r) {
      const TXshCell &cell = getCurrentXsheet()->getCell(r, column);
      TVectorImageP image = cell.getImage();
      s += cell.isEmpty() ? " ." : cell.getLevel()->getName() == L"B" ? " B" : " " + std::to_string(image ? image->getStrokeCount() : -1);
    }
    return s;
  };
  struct Case {
    const char *command;
    std::vector<int> selection;
    const char *main, *copies;
    int row = 0, rowAfter = -1;  // the current row before and after
  };
  const Case cases[] = {
      {"MI_Swing", {1, 2}, " 1 2 B 1 3 4 . .", " 4 2 . . . . . ."},
      {"MI_Step2", {1, 2}, " 1 1 B 2 2 3 4 .", " 4 2 . . . . . ."},
      {"MI_Duplicate", {}, " 1 1 B 2 3 4 . .", " 4 2 . . . . . .", 0, 1},
      // The copy of drawing 2 current in its row, below B's cell.
      {"MI_Duplicate", {}, " 1 2 B 2 3 4 . .", " 4 2 . . . . . .", 1, 3},
      {"MI_Insert", {1, 2}, " 0 1 B 2 3 4 . .", " 4 2 . . . . . ."},
      {"MI_Each2", {1, 2}, " 1 3 B 4 . . . .", " 4 . . . . . . ."},
      {"MI_Cut", {2}, " 1 3 B 4 . . . .", " 4 . . . . . . ."},
      {"MI_Paste", {2}, " 1 1 B 2 3 4 . .", " 4 2 . . . . . ."},
      {"MI_Reverse", {1, 2}, " 2 1 B 4 . . . .", " 4 1 . . . . . ."},
  };
  for (const Case &c : cases) {
    makeLevel(4);
    TLevelP b(new TLevel());
    b->setFrame(TFrameId(1), tagged(7));
    TXshLevelP other(app->getScene().getLevelSet()->createLevelNamed(L"B", b));
    getCurrentXsheet()->setCell(2, 1, TXshCell(other, TFrameId(1)));
    getCurrentXsheet()->setCell(0, 5, TXshCell(TXshLevelP(level), TFrameId(4)));
    getCurrentXsheet()->setCell(1, 5, TXshCell(TXshLevelP(level), TFrameId(2)));
    app->getScene().updateLayout();
    ASSERT_EQ(cells(1), " 1 2 B 4 . . . .");
    ASSERT_EQ(cells(5), " 4 2 . . . . . .");
    const std::string frames0 = describe(frames());
    app->setCurrentRow(c.row);
    app->updateCurrentImage();
    if (std::string(c.command) == "MI_Paste") {
      select({1});
      TGuiCommand::execute("MI_Copy");
    }
    select({});
    for (int f : c.selection) selection().select(TFrameId(f), true);
    TUndoManager::manager()->reset();
    TGuiCommand::execute(c.command);
    const std::string frames1 = describe(frames());
    EXPECT_EQ(cells(1), c.main) << c.command << ", frames " << frames1;
    EXPECT_EQ(cells(5), c.copies) << c.command << ", frames " << frames1;
    if (c.rowAfter >= 0) EXPECT_EQ(app->getCurrentRow(), c.rowAfter) << c.command;
    ASSERT_TRUE(TUndoManager::manager()->undo()) << c.command;
    EXPECT_EQ(describe(frames()), frames0) << c.command;
    EXPECT_EQ(cells(1), " 1 2 B 4 . . . .") << c.command;
    EXPECT_EQ(cells(5), " 4 2 . . . . . .") << c.command;
    ASSERT_TRUE(TUndoManager::manager()->redo()) << c.command;
    EXPECT_EQ(describe(frames()), frames1) << c.command;
    EXPECT_EQ(cells(1), c.main) << c.command;
    EXPECT_EQ(cells(5), c.copies) << c.command;
    panel->setLevel(nullptr);
  }
}

// The main column at the root shows drawings 1 to 4; a child sheet at
// column 3 shows drawings 1 and 4 in its column 1. A command run while the
// child sheet is open rewrites the cells of every sheet as one run at the
// root does: the root's main column laid out again, one cell per drawing,
// the child's cells on their drawings. Undo and redo, with the child open,
// give back each side in both sheets.
TEST_F(FilmStrip, CommandsInAChildSheetRewriteEverySheetAsAtTheRoot) {
  TSceneModel &scene = app->getScene();
  // Per sheet, per row of column 1: the tag of the drawing shown, "." none.
  auto sheets = [&] {
    TXsheet *root = scene.getParentXsheet();
    TXsheet *child = root->getColumn(3)->getChildColumn()->getXsheet();
    std::string s;
    for (TXsheet *sheet : {root, child}) {
      s += s.empty() ? "" : " |";
      for (int r = 0; r <= sheet->getColumn(1)->getMaxFrame(); ++r) {
        TVectorImageP image = sheet->getCell(r, 1).getImage();
        s += image ? " " + std::to_string(image->getStrokeCount()) : " .";
      }
    }
    return s;
  };
  struct Case {
    const char *command;
    std::vector<int> selection;
  };
  const Case cases[] = {{"MI_Swing", {1, 2}}, {"MI_Step2", {1, 2}}, {"MI_Step3", {2}}, {"MI_Duplicate", {}},
                        {"MI_Insert", {1, 2}}, {"MI_Cut", {2}},     {"MI_Paste", {2}}, {"MI_Each2", {1, 2, 3}}};
  for (const Case &c : cases) {
    // The sheets and frames after the command at the root, then in the child.
    std::string at[2];
    for (bool inChild : {false, true}) {
      makeLevel(4);
      const TXshLevelP a(level);
      scene.openChild(3);
      scene.getXsheet()->setCell(0, 1, TXshCell(a, TFrameId(1)));
      scene.getXsheet()->setCell(1, 1, TXshCell(a, TFrameId(4)));
      scene.updateFrameCounts();
      if (!inChild) scene.closeChild();
      app->setCurrentRow(0);
      app->updateCurrentImage();
      const std::string before = sheets() + " / " + describe(frames());
      ASSERT_EQ(sheets(), " 1 2 3 4 | 1 4");
      if (std::string(c.command) == "MI_Paste") {
        select({1});
        TGuiCommand::execute("MI_Copy");
      }
      select({});
      for (int f : c.selection) selection().select(TFrameId(f), true);
      TUndoManager::manager()->reset();
      TGuiCommand::execute(c.command);
      const std::string after = sheets() + " / " + describe(frames());
      at[inChild] = after;
      // Every drawing of the level in the root's main column, in order.
      std::string laidOut;
      for (const auto &[fid, image] : *frames())
        laidOut += " " + std::to_string(TVectorImageP(image)->getStrokeCount());
      EXPECT_EQ(sheets().substr(0, sheets().find(" |")), laidOut) << c.command << (inChild ? " in the child" : "");
      ASSERT_TRUE(TUndoManager::manager()->undo()) << c.command;
      EXPECT_EQ(sheets() + " / " + describe(frames()), before) << c.command;
      ASSERT_TRUE(TUndoManager::manager()->redo()) << c.command;
      EXPECT_EQ(sheets() + " / " + describe(frames()), after) << c.command;
      if (inChild) scene.closeChild();
      panel->setLevel(nullptr);
    }
    EXPECT_EQ(at[1], at[0]) << c.command;
  }
}

// The main column shows A1, a cell of level B, then A3: A2 is in no cell.
// Duplicate on frame 1 lays A out around B's cell with the copy current in
// its row, and the strip stays on A; undo and redo give each side back, the
// copy's drawing made again. A click on a strip frame makes the row that
// shows its drawing current, so the click and the pen meet that drawing.
TEST_F(FilmStrip, AroundAnotherLevelsCellDuplicateIsRedoneAndAClickGoesToTheDrawingsRow) {
  // The strip follows the current level, as its pane does.
  struct Follower : TChangeObserver, TChangeObserverT<TLevelChange> {
    explicit Follower(FilmStripPanel *panel) : panel(panel) {}
    ~Follower() override { TObserverRegistry::instance()->detach(this); }
    void onChange(const TLevelChange &) override { panel->setLevel(TApplication::instance()->getCurrentLevel()); }
    FilmStripPanel *panel;
  } follower(panel);
  auto cells = [] {
    std::string s;
    for (int r = 0; r < 6; ++r) {
      const TXshCell &cell = getCurrentXsheet()->getCell(r, 1);
      s += cell.isEmpty() ? " ." : " " + std::string(cell.getLevel()->getName() == L"B" ? "B" : "A") +
                                       std::to_string(cell.getFrameId().getNumber());
    }
    return s;
  };
  makeLevelBesideB();
  ASSERT_EQ(cells(), " A1 B1 A3 . . .");
  TObserverRegistry::instance()->attach(&follower);
  select({});
  TUndoManager::manager()->reset();
  TGuiCommand::execute("MI_Duplicate");
  const std::string after = describe(frames());
  EXPECT_EQ(after, "1:1 2:1 3:2 4:3");
  EXPECT_EQ(cells(), " A1 B1 A2 A3 A4 .");
  EXPECT_EQ(app->getCurrentRow(), 2);
  EXPECT_EQ(panel->getLevel(), level);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:3");
  EXPECT_EQ(cells(), " A1 B1 A3 . . .");
  EXPECT_EQ(app->getCurrentRow(), 0);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(describe(frames()), after);
  EXPECT_EQ(cells(), " A1 B1 A2 A3 A4 .");
  EXPECT_EQ(app->getCurrentRow(), 2);

  // Frame 4, the last drawing, shows in row 4; frame 1 in row 0.
  for (auto [position, row] : {std::pair{3, 4}, std::pair{0, 0}}) {
    press(at(50, position, 30));
    release(at(50, position, 30));
    EXPECT_EQ(app->getCurrentRow(), row) << position;
    EXPECT_EQ(app->getCurrentImage().getPointer(), frames()->frame(TFrameId(position + 1)).getPointer()) << position;
    EXPECT_EQ(panel->getLevel(), level) << position;
  }
}

// The main column shows A1, B1, A3: no row shows A2. A click on strip
// frame 2 shows A2 in level-frame mode: the current image, the one the pen
// draws into (kept by an edit's position for its undo), the arrow's place
// and what Duplicate copies; a click on a frame a row shows goes back to
// that row. In a child sheet whose main column shows A1 alone, the copy
// Duplicate makes is shown the same way; a Cut of another frame keeps the
// drawing shown under its new number, a Cut of that drawing goes back to
// the current cell; undo and redo put back the drawing each side showed.
// A level numbered 1, 3, 5 shows its frame 5 under that number.
TEST_F(FilmStrip, AClickOnADrawingNoRowShowsShowsItInLevelFrameMode) {
  makeLevelBesideB();
  app->setCurrentRow(2);
  app->updateCurrentImage();
  // The position of the arrow: where a press on the marks' rows at x 12
  // takes the frame head.
  auto arrow = [&] {
    for (int k = 0; k < 5; ++k)
      if (panel->areaAt(12, at(12, k, 5).y) == FilmStripPanel::CurrentFrameHead) return k;
    return -1;
  };
  ASSERT_EQ(arrow(), 2);
  press(at(50, 1, 30));
  release(at(50, 1, 30));
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentRow(), 2);
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames()->frame(TFrameId(2)).getPointer());
  EXPECT_EQ(app->getOrCreateCurrentImage().getPointer(), frames()->frame(TFrameId(2)).getPointer());
  EXPECT_EQ(arrow(), 1);
  // An edit's position brings the drawing back for its undo.
  EditPosition position;
  app->getEditPosition(position);
  app->setCurrentRow(0);
  EXPECT_TRUE(app->isCellMode());
  app->setEditPosition(position);
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames()->frame(TFrameId(2)).getPointer());
  // Duplicate copies A2; the copy is laid out in a row, current there, and
  // the viewer is told so once in cell mode (its picture and title change
  // with the mode).
  struct Told : TChangeObserver, TChangeObserverT<TStageChange> {
    Told() { TObserverRegistry::instance()->attach(this); }
    ~Told() override { TObserverRegistry::instance()->detach(this); }
    void onChange(const TStageChange &) override { inLevelMode = TApplication::instance()->isLevelMode(); }
    bool inLevelMode = true;
  } told;
  TUndoManager::manager()->reset();
  TGuiCommand::execute("MI_Duplicate");
  EXPECT_FALSE(told.inLevelMode);
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:2 4:3");
  EXPECT_TRUE(app->isCellMode());
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames()->frame(TFrameId(3)).getPointer());
  EXPECT_EQ(arrow(), 2);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames()->frame(TFrameId(2)).getPointer());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames()->frame(TFrameId(3)).getPointer());
  // A click on frame 1 goes back to row 1, in cell mode.
  press(at(50, 0, 30));
  release(at(50, 0, 30));
  EXPECT_TRUE(app->isCellMode());
  EXPECT_EQ(app->getCurrentRow(), 0);

  // A child sheet showing A1 alone.
  makeLevel(3);
  TSceneModel &scene = app->getScene();
  scene.openChild(3);
  getCurrentXsheet()->setCell(0, 1, TXshCell(TXshLevelP(level), TFrameId(1)));
  scene.updateFrameCounts();
  app->setCurrentRow(0);
  app->updateCurrentImage();
  const TImageP a2 = frames()->frame(TFrameId(2));
  press(at(50, 1, 30));
  release(at(50, 1, 30));
  ASSERT_TRUE(app->isLevelMode());
  TUndoManager::manager()->reset();
  TGuiCommand::execute("MI_Duplicate");
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:2 4:3");
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentLevelFrame(), TFrameId(3));
  EXPECT_EQ(arrow(), 2);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(app->getCurrentImage().getPointer(), a2.getPointer());
  // Frame 1 cut: A2's drawing, shown, becomes frame 1.
  select({1});
  TGuiCommand::execute("MI_Cut");
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentLevelFrame(), TFrameId(1));
  EXPECT_EQ(app->getCurrentImage().getPointer(), a2.getPointer());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(app->getCurrentLevelFrame(), TFrameId(2));
  EXPECT_EQ(app->getCurrentImage().getPointer(), a2.getPointer());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(app->getCurrentImage().getPointer(), a2.getPointer());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  // The shown drawing cut: the current cell, A1, is shown.
  select({2});
  TGuiCommand::execute("MI_Cut");
  EXPECT_TRUE(app->isCellMode());
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames()->frame(TFrameId(1)).getPointer());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentImage().getPointer(), a2.getPointer());
  scene.closeChild();

  // A level numbered 1, 3, 5 shown as A1 A3: A5 is shown by its number.
  makeLevel(3, {TFrameId(1), TFrameId(3), TFrameId(5)});
  getCurrentXsheet()->clearCells(2, 1, 1);
  app->setCurrentRow(0);
  app->updateCurrentImage();
  press(at(50, 2, 30));
  release(at(50, 2, 30));
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(app->getCurrentImage().getPointer(), frames()->frame(TFrameId(5)).getPointer());
  EXPECT_EQ(app->getOrCreateCurrentImage().getPointer(), frames()->frame(TFrameId(5)).getPointer());
  EXPECT_EQ(describe(frames()), "1:1 3:2 5:3");
}

// The main column shows A1, B1, A3: no row shows A2. A strip command run
// in cell mode keeps cell-mode states: its undo or redo, made while a click
// shows A2 in level-frame mode, leaves the mode for the current row's cell.
TEST_F(FilmStrip, UndoAndRedoOfACommandRunInCellModeLeaveLevelFrameMode) {
  makeLevelBesideB();
  select({1, 2, 3});
  TUndoManager::manager()->reset();
  TGuiCommand::execute("MI_Reverse");
  ASSERT_EQ(describe(frames()), "1:3 2:2 3:1");
  for (const bool undo : {true, false}) {
    press(at(50, 1, 30));
    release(at(50, 1, 30));
    ASSERT_TRUE(app->isLevelMode()) << undo;
    ASSERT_TRUE(undo ? TUndoManager::manager()->undo() : TUndoManager::manager()->redo());
    EXPECT_TRUE(app->isCellMode()) << undo;
    EXPECT_EQ(app->getCurrentRow(), 0) << undo;
    EXPECT_EQ(app->getCurrentImage().getPointer(), getCurrentXsheet()->getCell(0, 1).getImage().getPointer()) << undo;
    EXPECT_EQ(describe(frames()), undo ? "1:1 2:2 3:3" : "1:3 2:2 3:1");
  }
}

// The strip's pane follows level-frame mode to another level: an edit's
// position on A2, which no row shows, brought back (as an edit's undo
// does) while the current cell shows B1, shows A in the pane, its arrow at
// A2.
TEST_F(FilmStrip, ThePaneFollowsLevelFrameModeToAnotherLevel) {
  const TXshLevelP other = makeLevelBesideB();
  TFilmStripView pane(nullptr, "P_FilmStripView", 0);
  pane.setGeometry(TRect(0, 0, 129, 299));
  pane.configureNotify(TDimension(130, 300));
  pane.activate();
  app->setCurrentLevelFrame(level, TFrameId(2));
  EditPosition position;
  app->getEditPosition(position);
  app->setCurrentRow(1);
  ASSERT_EQ(pane.getPanel()->getLevel(), other.getPointer());
  app->setEditPosition(position);
  EXPECT_TRUE(app->isLevelMode());
  EXPECT_EQ(pane.getPanel()->getLevel(), level);
  EXPECT_EQ(pane.getTitle(), L"A");
  EXPECT_EQ(shownPosition(pane.getPanel()->getFrameSelection()), 1);
  pane.deactivate();
}

// Around a click: a press on a strip frame, left or right, makes current
// the first row of the open sheet's main column that shows the frame's
// drawing, not the row numbered like it and not a cell of another level
// under the same number; one made in pegbar or spline mode returns to the
// cell. A drawing no row shows is shown in level-frame mode, the row kept.
// Either way the frame is highlighted and Duplicate copies its drawing.
TEST_F(FilmStrip, APressOnAFrameGoesToTheRowThatShowsItsDrawing) {
  struct Case {
    const char *what;
    std::vector<std::pair<char, int>> cells;  // the main column: level, frame
    int mode;                                  // 0 cell, 1 pegbar, 2 spline
    bool right;
    int position, row;                         // row -1: no row shows it
  };
  const Case cases[] = {
      {"right-click", {{'A', 1}, {'B', 1}, {'A', 2}, {'A', 3}}, 0, true, 1, 2},
      {"click in pegbar mode", {{'A', 1}, {'B', 1}, {'A', 2}, {'A', 3}}, 1, false, 1, 2},
      {"click in spline mode", {{'A', 1}, {'B', 1}, {'A', 2}, {'A', 3}}, 2, false, 1, 2},
      {"right-click in pegbar mode", {{'A', 1}, {'B', 1}, {'A', 2}, {'A', 3}}, 1, true, 2, 3},
      {"click past B2", {{'A', 1}, {'B', 2}, {'A', 2}, {'A', 3}}, 0, false, 1, 2},
      {"right-click past B2", {{'A', 1}, {'B', 2}, {'A', 2}, {'A', 3}}, 0, true, 1, 2},
      {"click on a drawing no row shows", {{'A', 1}, {'B', 1}, {'A', 3}}, 0, false, 1, -1},
      {"right-click on a drawing no row shows", {{'A', 1}, {'B', 1}, {'A', 3}}, 0, true, 1, -1},
      {"right-click in pegbar mode on a drawing no row shows", {{'A', 1}, {'B', 1}, {'A', 3}}, 1, true, 1, -1},
  };
  for (const Case &c : cases) {
    makeLevel(3);
    TLevelP b(new TLevel());
    b->setFrame(TFrameId(1), tagged(7));
    b->setFrame(TFrameId(2), tagged(8));
    TXshLevelP other(app->getScene().getLevelSet()->createLevelNamed(L"B", b));
    for (size_t r = 0; r < c.cells.size(); ++r)
      getCurrentXsheet()->setCell(int(r), 1,
                                  TXshCell(c.cells[r].first == 'A' ? TXshLevelP(level) : other, TFrameId(c.cells[r].second)));
    app->getScene().updateLayout();
    app->setCurrentRow(0);
    app->updateCurrentImage();
    if (c.mode == 1) app->setCurrentPegbar(TPegbarId::getColumnId(1));
    if (c.mode == 2) app->editPegbarSpline(TPegbarId::getPegbarId(0));
    panel->setLevel(level);
    select({});
    const TPoint p = at(50, c.position, 30);
    if (c.right) {
      panel->rightButtonUp(TMouseEvent(p));
    } else {
      press(p);
      release(p);
    }
    const TFrameId pressed(c.position + 1);
    EXPECT_TRUE(c.row < 0 ? app->isLevelMode() : app->isCellMode()) << c.what;
    EXPECT_EQ(app->getCurrentRow(), c.row < 0 ? 0 : c.row) << c.what;
    EXPECT_EQ(app->getCurrentImage().getPointer(), frames()->frame(pressed).getPointer()) << c.what;
    EXPECT_EQ(selected(), std::to_string(pressed.getNumber())) << c.what;
    // The copy, after the pressed drawing, of the pressed position's.
    const char *const copies[] = {"1:1 2:1 3:2 4:3", "1:1 2:2 3:2 4:3", "1:1 2:2 3:3 4:3"};
    TGuiCommand::execute("MI_Duplicate");
    EXPECT_EQ(describe(frames()), copies[c.position]) << c.what;
    panel->setLevel(nullptr);
  }
}

// The current-frame arrow (where a press at x 12 on the marks' rows takes
// the frame head, and the tooltip names the current frame) stands at the
// drawing the viewer shows: the current cell's, the level frame in
// level-frame mode, none when the current cell shows another level; the
// head dragged to a frame shows its drawing. The onion marks stay by rows.
TEST_F(FilmStrip, TheArrowStandsAtTheDrawingShown) {
  auto arrows = [&] {
    std::string s;
    for (int k = 0; k < 7; ++k) {
      const bool head = panel->areaAt(12, at(12, k, 5).y) == FilmStripPanel::CurrentFrameHead;
      const bool tip = panel->zoneKey(at(5, k, 30)) == "W_OnionSkin_CurrentFrame";
      s += head && tip ? "x" : head || tip ? "?" : ".";
    }
    return s;
  };
  makeLevel(5);
  TLevelP c(new TLevel());
  c->setFrame(TFrameId(1), tagged(7));
  TXshLevelP other(app->getScene().getLevelSet()->createLevelNamed(L"C", c));
  // A1 C1 A2 A3 A4 A5.
  for (int r = 0, f = 1; r < 6; ++r)
    getCurrentXsheet()->setCell(r, 1, r == 1 ? TXshCell(other, TFrameId(1)) : TXshCell(TXshLevelP(level), TFrameId(f++)));
  app->getScene().updateLayout();
  panel->setLevel(level);
  struct Case {
    int row;
    const char *arrows;
  };
  for (const Case &k : {Case{5, "....x.."}, Case{0, "x......"}, Case{2, ".x....."}, Case{1, "......."}}) {
    app->setCurrentRow(k.row);
    EXPECT_EQ(arrows(), k.arrows) << "row " << k.row + 1;
  }
  // The head dragged from frame 1 to frame 4 shows A4, in row 5.
  app->setCurrentRow(0);
  press(at(12, 0, 5));
  dragTo(at(12, 3, 5));
  release(at(12, 3, 5));
  EXPECT_EQ(app->getCurrentRow(), 4);
  EXPECT_EQ(arrows(), "...x...");
  // Level-frame mode on A3.
  app->setCurrentLevelFrame(level, TFrameId(3));
  EXPECT_EQ(arrows(), "..x....");
  // Onion marks by rows: a press at x 12 on position 1 (row 2, C1's) is a
  // fixed mark there.
  app->setCurrentRow(5);
  press(at(12, 1, 5));
  release(at(12, 1, 5));
  EXPECT_TRUE(app->getOnionSkinMask(false).isFixedFrame(1));

  // A child sheet showing A1 in row 5.
  app->getScene().openChild(3);
  getCurrentXsheet()->setCell(4, 1, TXshCell(TXshLevelP(level), TFrameId(1)));
  app->getScene().updateFrameCounts();
  app->setCurrentRow(4);
  app->updateCurrentImage();
  panel->setLevel(app->getCurrentLevel());
  EXPECT_EQ(arrows(), "x......");
  app->getScene().closeChild();
}

// The strip's help page and its help text tell what the commands do to the
// sheet's timing.
TEST(FilmStripHelp, TellsThatCommandsLayTheColumnOutAgainAndUndoGivesTheTimingBack) {
  auto read = [](const std::string &path) {
    std::ifstream in(kovtest::sourceRootDir() + "/" + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string page = read("doc/W_Level_Strip.html"), strings = read("languages/current.txt");
  const size_t item = strings.find("<item>W_Level_Strip ");
  ASSERT_NE(item, std::string::npos);
  const std::string text = strings.substr(item, strings.find("</item>", item) - item);
  for (const std::string &said : {page, text}) {
    EXPECT_NE(said.find("one cell per drawing"), std::string::npos) << said;
    EXPECT_NE(said.find("Ctrl+Z"), std::string::npos) << said;
  }
}

TEST_F(FilmStrip, PastedFramesAreTakenOutByUndo) {
  makeLevel(4);
  select({2, 3});
  TGuiCommand::execute("MI_Copy");
  select({4});
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:3 4:2 5:3 6:4");
  EXPECT_EQ(selected(), "4 5");
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:3 4:4");
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:3 4:2 5:3 6:4");
}

TEST_F(FilmStrip, DuplicateMakesTheCopyCurrent) {
  makeLevel(4);
  app->setCurrentLevelFrameNumber(TFrameId(2));
  select({});
  TGuiCommand::execute("MI_Duplicate");
  EXPECT_EQ(app->getCurrentRow(), 2);
  EXPECT_NE(frames()->frame(TFrameId(3)).getPointer(), frames()->frame(TFrameId(2)).getPointer());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(app->getCurrentRow(), 1);
}

TEST_F(FilmStrip, CommandsWithoutWorkAddNoRecord) {
  struct Case {
    const char *command;
    std::function<void()> setup;
  };
  const Case cases[] = {
      {"MI_Insert", [&] { level->setRaster(true), select({2}); }},
      {"MI_Insert", [&] { select({}); }},
      {"MI_Reverse", [&] { select({}); }},
      {"MI_Swing", [&] { frames()->setFrame(TFrameId(2), TImageP()), select({2}); }},
      {"MI_Step2", [&] { level->setLevel(TLevelP()), select({}); }},
      {"MI_Each2", [&] { level->setLevel(TLevelP()), select({}); }},
      {"MI_Duplicate", [&] { frames()->setFrame(TFrameId(2), TImageP()), app->setCurrentLevelFrameNumber(TFrameId(2)), select({}); }},
      {"MI_Cut", [&] { level->setLevel(TLevelP()), select({}); }},
      {"MI_Clear", [&] { level->setLevel(TLevelP()), select({}); }},
  };
  for (const Case &c : cases) {
    makeLevel(3);
    c.setup();
    std::string before = frames() ? describe(frames()) : "";
    TUndoManager::manager()->reset();
    TGuiCommand::execute(c.command);
    if (frames()) EXPECT_EQ(describe(frames()), before) << c.command;
    EXPECT_FALSE(TUndoManager::manager()->undo()) << c.command;
    panel->setLevel(nullptr);
  }
}

TEST_F(FilmStrip, InbetweenTweensTheInnerFramesAndRedoMakesTheSameDrawings) {
  makeLevel(5);
  frames()->setFrame(TFrameId(1), tagged(1, 0));
  frames()->setFrame(TFrameId(5), tagged(1, 100));
  frames()->setFrame(TFrameId(3), TImageP());  // an inner frame without drawing
  select({1, 2, 3, 4, 5});
  selection().inbetweenFrames();
  auto x0 = [&](int f) {
    TVectorImageP v = frames()->frame(TFrameId(f));
    return v && v->getStrokeCount() ? v->getStroke(0)->getControlPoint(0).x : -1.0;
  };
  EXPECT_DOUBLE_EQ(x0(2), 25);
  EXPECT_DOUBLE_EQ(x0(3), 50);
  EXPECT_DOUBLE_EQ(x0(4), 75);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:_ 4:4 5:1");
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_DOUBLE_EQ(x0(2), 25);
  EXPECT_DOUBLE_EQ(x0(3), 50);
  EXPECT_DOUBLE_EQ(x0(4), 75);
}

// Keys sharing stroke ids: a duplicated drawing with a stroke put behind the
// rest. Every tween holds each id once, so the level saves and reads back.
TEST_F(FilmStrip, InbetweenOfKeysSharingStrokeIdsGivesEachStrokeItsOwnId) {
  makeLevel(2);
  app->setCurrentLevelFrameNumber(TFrameId(2));
  select({});
  for (int k = 0; k < 3; ++k) selection().duplicateCurrentFrame();
  ASSERT_EQ(describe(frames()), "1:1 2:2 3:2 4:2 5:2");
  TVectorImageP(frames()->frame(TFrameId(5)))
      ->insertStrokeAt(new TStroke(std::vector<TThickPoint>{{0, 50, 1}, {5, 52, 1}, {10, 50, 1}}), 0, false);
  select({2, 3, 4, 5});
  selection().inbetweenFrames();
  auto ids = [&](int f) {
    std::multiset<int> out;
    TVectorImageP v = frames()->frame(TFrameId(f));
    for (int i = 0; v && i < v->getStrokeCount(); ++i) out.insert(v->getStroke(i)->getId());
    return out;
  };
  const std::multiset<int> made = ids(4);
  for (int f : {3, 4}) {
    const std::multiset<int> all = ids(f);
    EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), all.size()) << f;
  }
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:2 4:3 5:3");
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(ids(4), made);

  const TFilePath path = TFilePath(kovtest::makeTempDir("inbetween")) + "a.pli";
  TLevelWriterP(path)->save(level->getLevel());
  TLevelReaderP reader(path);
  TLevelP back = reader->loadInfo();
  ASSERT_EQ(back->getFrameCount(), 5);
  for (const TFrameId &fid : back->getFrameIds()) back->setFrame(fid, reader->getFrameReader(fid)->load());
  EXPECT_EQ(describe(back.getPointer()), "1:1 2:2 3:2 4:3 5:3");
}

// The tools edit the drawing the application holds as current: it is the
// inner frame's new drawing after inbetweening, undo and redo.
TEST_F(FilmStrip, InbetweenMakesTheCurrentFramesNewDrawingCurrent) {
  makeLevel(3);
  app->setCurrentLevelFrameNumber(TFrameId(2));
  select({1, 2, 3});
  auto current = [&] { return app->getCurrentImage().getPointer() == frames()->frame(app->getCurrentLevelFrame()).getPointer(); };
  selection().inbetweenFrames();
  EXPECT_TRUE(current());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(current());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_TRUE(current());
}

TEST_F(FilmStrip, InbetweenKeepsEachFramesPlaceBetweenKeysAcrossGaps) {
  makeLevel(0, {1, 2, 4, 5});
  frames()->setFrame(TFrameId(1), tagged(1, 0));
  frames()->setFrame(TFrameId(5), tagged(1, 100));
  select({1, 2, 4, 5});
  selection().inbetweenFrames();
  auto x0 = [&](int f) { return TVectorImageP(frames()->frame(TFrameId(f)))->getStroke(0)->getControlPoint(0).x; };
  EXPECT_DOUBLE_EQ(x0(2), 25);
  EXPECT_DOUBLE_EQ(x0(4), 75);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_DOUBLE_EQ(x0(2), 25);
  EXPECT_DOUBLE_EQ(x0(4), 75);
}

TEST_F(FilmStrip, InbetweenNeedsThreeFramesAndTwoVectorKeys) {
  makeLevel(3);
  select({1, 3});
  selection().inbetweenFrames();
  frames()->setFrame(TFrameId(3), rasterDrawing());
  select({1, 2, 3});
  selection().inbetweenFrames();
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:R");
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

// The inbetween is one step of 100 bytes per stroke of the first inner
// frame's former drawing per inner frame (the undo list's memory limit
// tells: a step of one byte before it stays within exactly that much more),
// undone to the same drawings and cells as before and redone to the same
// tweens.
TEST_F(FilmStrip, InbetweenIsOneStepSizedByItsInnerDrawingsAndUndoneExactly) {
  struct Nothing final : TUndo {
    void undo() const override {}
    void redo() const override {}
    int getSize() const override { return 1; }
  };
  struct Case {
    std::vector<TFrameId> ids;
    std::vector<int> selected, blank;
    int size;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {}, 100 * 2 * 3},
      {{1, 2, 3, 4, 5}, {2, 3, 4}, {}, 100 * 3 * 1},
      {{1, 3, 5}, {1, 3, 5}, {}, 100 * 2 * 1},
      // No drawing at the first inner frame: it counts no strokes.
      {{1, 2, 3, 4}, {1, 2, 3, 4}, {2}, 0},
  };
  auto cells = [] {
    std::vector<TXshCell> row(6);
    getCurrentXsheet()->getCells(0, 1, 6, row.data());
    return row;
  };
  for (const Case &c : cases) {
    for (long long limit : {c.size + 1ll, c.size + 0ll}) {
      makeLevel(0, c.ids);
      for (int f : c.blank) frames()->setFrame(TFrameId(f), TImageP());
      select({});
      for (int f : c.selected) selection().select(TFrameId(f), true);
      const TLevel::Table before = frames()->getTable();
      const std::vector<TXshCell> cellsBefore = cells();
      TUndoManager::manager()->reset();
      TUndoManager::manager()->setMemoryLimit(limit);
      TUndoManager::manager()->add(new Nothing());
      selection().inbetweenFrames();
      const TLevel::Table after = frames()->getTable();
      EXPECT_NE(after, before);
      ASSERT_TRUE(TUndoManager::manager()->undo()) << c.size;
      EXPECT_EQ(frames()->getTable(), before) << c.size;
      EXPECT_EQ(cells(), cellsBefore) << c.size;
      // The step before stays while the two fit the limit.
      const bool kept = TUndoManager::manager()->undo();
      EXPECT_EQ(kept, limit > c.size) << c.size << " " << limit;
      if (kept) TUndoManager::manager()->redo();
      ASSERT_TRUE(TUndoManager::manager()->redo()) << c.size;
      EXPECT_EQ(frames()->getTable(), after) << c.size;
      EXPECT_FALSE(TUndoManager::manager()->redo()) << c.size;
      TUndoManager::manager()->setMemoryLimit(256ll << 20);
      panel->setLevel(nullptr);
    }
  }
}

// A strip command's step counts the cells of every sheet that its states
// before and after keep, whether its record is the strip's own or that of
// a clipboard command (the undo list's memory limit tells: a step of one
// byte before it is let go once the two pass the limit).
TEST_F(FilmStrip, AStripCommandsStepCountsTheCellsItKeeps) {
  struct OneByte final : TUndo {
    void undo() const override {}
    void redo() const override {}
    int getSize() const override { return 1; }
  };
  constexpr int Rows = 2000, Columns = 3;
  for (const char *command : {"MI_Reverse", "MI_Clear", "MI_Cut", "MI_Paste"}) {
    makeLevel(3);
    // Cells of another level in columns after the slots.
    TLevelP frame(new TLevel());
    frame->setFrame(TFrameId(1), tagged(1));
    const TXshLevelP other(app->getScene().getLevelSet()->createLevelNamed(L"B", frame));
    const std::vector<TXshCell> cells(Rows, TXshCell(other, TFrameId(1)));
    for (int c = 3; c < 3 + Columns; ++c) getCurrentXsheet()->setCells(0, c, Rows, cells.data());
    select({1, 2});
    if (std::string(command) == "MI_Paste") TGuiCommand::execute("MI_Copy");
    TUndoManager::manager()->reset();
    TUndoManager::manager()->setMemoryLimit(2ll * Rows * Columns * sizeof(TXshCell));
    TUndoManager::manager()->add(new OneByte());
    TGuiCommand::execute(command);
    ASSERT_TRUE(TUndoManager::manager()->undo()) << command;
    EXPECT_FALSE(TUndoManager::manager()->undo()) << command;
    TUndoManager::manager()->setMemoryLimit(256ll << 20);
    panel->setLevel(nullptr);
  }
}

// A strip command's step counts the drawings it took out of the level,
// which it alone keeps, and not those the level still holds; a payload of
// the clipboard counts the copies of the drawings it keeps besides (the
// undo list's memory limit tells, as above).
TEST_F(FilmStrip, AStripCommandsStepCountsTheDrawingsItTookOut) {
  struct OneByte final : TUndo {
    void undo() const override {}
    void redo() const override {}
    int getSize() const override { return 1; }
  };
  struct Case {
    const char *command;
    std::initializer_list<int> selected;
    int taken, copies;  // large drawings the step keeps
  };
  const Case cases[] = {
      {"MI_Clear", {2, 3}, 2, 2},
      {"MI_Cut", {2, 3}, 2, 2},
      {"MI_Each2", {1, 2, 3, 4}, 2, 0},
      {"MI_Reverse", {2, 3}, 0, 0},
      {"MI_Copy", {2, 3}, 0, 2},
  };
  for (const Case &c : cases) {
    makeLevel(4);
    for (int f : {2, 3, 4}) frames()->setFrame(TFrameId(f), tagged(3000, f));
    // The bytes of one large drawing and of a copy of it.
    const TImageP large = frames()->frame(TFrameId(2));
    const long long drawing = large->getMemorySize(), copy = TImageP(large->cloneImage())->getMemorySize();
    const long long kept = c.taken * drawing + c.copies * copy;
    select(c.selected);
    TUndoManager::manager()->reset();
    TUndoManager::manager()->setMemoryLimit(kept ? kept : 2 * drawing);
    TUndoManager::manager()->add(new OneByte());
    TGuiCommand::execute(c.command);
    ASSERT_TRUE(TUndoManager::manager()->undo()) << c.command;
    EXPECT_EQ(TUndoManager::manager()->undo(), kept == 0) << c.command;
    TUndoManager::manager()->setMemoryLimit(256ll << 20);
    panel->setLevel(nullptr);
  }
}

// A stroke added to the current drawing shows in its strip icon at the
// next repaint, not first when another frame is made current.
TEST_F(FilmStrip, TheIconOfTheCurrentDrawingFollowsAnEdit) {
  makeLevel(3);
  app->setCurrentRow(1);
  TVectorImageP drawing = app->getCurrentImage();
  ASSERT_TRUE(drawing);
  ASSERT_EQ(drawing.getPointer(), frames()->frame(TFrameId(2)).getPointer());
  IconRef icon(drawing, TDimension(panel->getIconWidth(), panel->getIconHeight()));
  ASSERT_TRUE(icon.getRaster());
  // As the strip's repaint asks for it.
  auto pixels = [&] {
    const TRaster32P &raster = icon.getRaster();
    std::vector<TPixelRGBM32> out;
    for (int y = 0; y < raster->getLy(); ++y)
      for (int x = 0; x < raster->getLx(); ++x) out.push_back(raster->pixels(y)[x]);
    return out;
  };
  const std::vector<TPixelRGBM32> before = pixels();
  drawing->addStroke(new TStroke(std::vector<TThickPoint>{{-150, -100, 8}, {0, 100, 8}, {150, -100, 8}}), false);
  app->commitPegbarSpline();
  EXPECT_TRUE(pixels() != before) << "the icon shows the drawing before the stroke";
}

TEST_F(FilmStrip, PanelGeometryFollowsItsWidth) {
  makeLevel(6);
  EXPECT_EQ(panel->getIconWidth(), 100);
  EXPECT_EQ(panel->getIconHeight(), 75);
  EXPECT_EQ(panel->getCellHeight(), 76);
  EXPECT_EQ(panel->getContentSize(), TDimension(100, 6 * 76 + 10));
  struct Case {
    int scroll, y, position;
  };
  const Case cases[] = {{0, 299, 0}, {0, 225, 0}, {0, 224, 1}, {0, 0, 3}, {0, -100, 5}, {0, 400, 0}, {76, 299, 1}};
  for (const Case &c : cases) {
    panel->scrollTo(TPoint(0, c.scroll));
    EXPECT_EQ(panel->positionAt(c.y), c.position) << c.scroll << " " << c.y;
  }
}

TEST_F(FilmStrip, LevelBeforeTheFirstConfigureIsOnlyKept) {
  FilmStripPanel fresh(nullptr, "filmstripPanel");
  makeLevel(3);
  fresh.setLevel(level);
  EXPECT_EQ(fresh.getLevel(), level);
  EXPECT_EQ(fresh.getFrameCount(), 0);
  EXPECT_EQ(fresh.positionAt(10), 0);
  fresh.leftButtonDown(event(TPoint(50, 10)));
  fresh.leftButtonUp(event(TPoint(50, -500)));
}

TEST_F(FilmStrip, AnotherLevelScrollsToTheTopAndTheSameKeepsTheOffset) {
  makeLevel(6);
  panel->scrollTo(TPoint(0, 100));
  panel->setLevel(level);
  EXPECT_EQ(panel->getScrollPosition().y, 100);
  TXshLevel *other = app->getScene().getLevelSet()->createLevelNamed(L"B", TLevelP(new TLevel()));
  panel->setLevel(other);
  EXPECT_EQ(panel->getScrollPosition().y, 0);
}

TEST_F(FilmStrip, WheelScrollsWithinTheContent) {
  makeLevel(6);  // 466 pixels of content in a view of 300
  const std::pair<int, int> steps[] = {{-120, 120}, {-120, 166}, {-120, 166}, {500, 0}};
  for (const auto &[delta, offset] : steps) {
    panel->mouseWheel(TMouseEvent(TPoint(50, 50)), delta);
    EXPECT_EQ(panel->getScrollPosition().y, offset) << delta;
  }
}

TEST_F(FilmStrip, PressAreasOfACell) {
  makeLevel(6);
  app->setCurrentLevelFrameNumber(TFrameId(1));  // position 0 is current
  struct Case {
    int x, k, fromTop;
    FilmStripPanel::Area area;
  };
  using A = FilmStripPanel;
  const Case cases[] = {
      {5, 2, 5, A::RelativeOnionMark},  {0, 2, 1, A::RelativeOnionMark}, {12, 2, 5, A::FixedOnionMark},
      {12, 0, 5, A::CurrentFrameHead},  {5, 2, 30, A::CurrentFrameHead}, {19, 2, 5, A::CurrentFrameHead},
      {5, 2, 0, A::CurrentFrameHead},   {50, 2, 30, A::Frame},           {105, 2, 30, A::Frame},
  };
  for (const Case &c : cases) EXPECT_EQ(panel->areaAt(c.x, at(c.x, c.k, c.fromTop).y), c.area) << c.x << " " << c.k;
  select({2, 3, 4});
  EXPECT_EQ(panel->areaAt(105, at(105, 2, 30).y), A::InbetweenMarker);
  EXPECT_EQ(panel->areaAt(98, at(98, 2, 30).y), A::Frame);
}

TEST_F(FilmStrip, ClicksSelectFramesAndShiftExtendsFromTheFarEnd) {
  makeLevel(10);
  struct Case {
    std::vector<int> before;
    int click, flags;
    const char *after;
    int current;  // row after the release, -1 unchanged
  };
  const Case cases[] = {
      {{}, 2, 0, "3", 2},
      {{4, 5, 6}, 1, TMouseEvent::ShiftKey, "2 3 4 5 6", -1},
      {{4, 5, 6}, 8, TMouseEvent::ShiftKey, "4 5 6 7 8 9", -1},
      {{4}, 6, TMouseEvent::CtrlKey, "4 7", -1},
      // A click on a frame of the selection selects it alone, as on any
      // other frame.
      {{4, 5}, 3, 0, "4", 3},
      {{3, 4, 5}, 3, 0, "4", 3},
      {{3, 4, 5}, 3, TMouseEvent::CtrlKey, "3 5", -1},
  };
  for (const Case &c : cases) {
    app->setCurrentLevelFrameNumber(TFrameId(10));
    select({});
    for (int f : c.before) selection().select(TFrameId(f), true);
    TPoint p = at(50, c.click, 30);
    press(p, c.flags);
    release(p, c.flags);
    EXPECT_EQ(selected(), c.after) << c.click;
    EXPECT_EQ(app->getCurrentRow(), c.current < 0 ? 9 : c.current) << c.click;
  }
}

// A run of frames, a click inside it, then Shift: the run grows from the
// clicked frame, and the inbetween marker stays where the run is.
TEST_F(FilmStrip, AClickInsideARunStartsTheNextShiftClickFromThere) {
  makeLevel(8);
  select({2, 3, 4, 5});
  ASSERT_EQ(panel->areaAt(105, at(105, 2, 30).y), FilmStripPanel::InbetweenMarker);
  press(at(50, 2, 30));
  release(at(50, 2, 30));
  EXPECT_EQ(selected(), "3");
  EXPECT_EQ(app->getCurrentRow(), 2);
  EXPECT_EQ(panel->areaAt(105, at(105, 2, 30).y), FilmStripPanel::Frame);
  press(at(50, 6, 30), TMouseEvent::ShiftKey);
  release(at(50, 6, 30), TMouseEvent::ShiftKey);
  EXPECT_EQ(selected(), "3 4 5 6 7");
  for (int k : {2, 6}) EXPECT_EQ(panel->areaAt(105, at(105, k, 30).y), FilmStripPanel::Frame) << k;
  for (int k : {3, 4, 5}) EXPECT_EQ(panel->areaAt(105, at(105, k, 30).y), FilmStripPanel::InbetweenMarker) << k;
  // A press on the run that starts a drag carries the run and selects
  // nothing.
  press(at(50, 4, 30));
  dragTo(at(50, 0, 30));
  release(at(50, 0, 30));
  EXPECT_EQ(selected(), "3 4 5 6 7");
  EXPECT_EQ(describe(frames()), "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8");
}

TEST_F(FilmStrip, DragsSelectARunAndCtrlDragsToggle) {
  makeLevel(6);
  press(at(50, 1, 30));
  dragTo(at(50, 2, 30));
  dragTo(at(50, 3, 30));
  release(at(50, 3, 30));
  EXPECT_EQ(selected(), "2 3 4");
  EXPECT_EQ(TSelection::getCurrent(), &selection());
  press(at(50, 0, 30), TMouseEvent::CtrlKey);
  dragTo(at(50, 2, 30), TMouseEvent::CtrlKey);
  release(at(50, 2, 30), TMouseEvent::CtrlKey);
  EXPECT_EQ(selected(), "1 4");
}

TEST_F(FilmStrip, OnionMarksAndFrameHeadEditTheSheetsMask) {
  makeLevel(6);
  app->setCurrentLevelFrameNumber(TFrameId(1));
  OnionSkinMask enabled;
  enabled.enable(true);
  app->setOnionSkinMask(enabled, false);
  press(at(5, 3, 5));
  release(at(5, 3, 5));
  EXPECT_TRUE(app->getOnionSkinMask(false).isRelativeOffset(3));
  press(at(12, 4, 5));
  release(at(12, 4, 5));
  EXPECT_TRUE(app->getOnionSkinMask(false).isFixedFrame(4));
  press(at(12, 0, 5));
  dragTo(at(12, 2, 5));
  release(at(12, 2, 5));
  EXPECT_EQ(app->getCurrentRow(), 2);
}

TEST_F(FilmStrip, GestureSurvivesALevelChangeAndAReleaseOutside) {
  makeLevel(6);
  press(at(50, 1, 30));
  dragTo(TPoint(50, -40));
  EXPECT_TRUE(panel->isAutoscrolling());
  TXshLevel *other = app->getScene().getLevelSet()->createLevelNamed(L"B", TLevelP());
  panel->setLevel(other);
  EXPECT_FALSE(panel->isAutoscrolling());
  dragTo(TPoint(50, -80));
  release(TPoint(-300, 5000));
  panel->rightButtonUp(TMouseEvent(at(50, 1, 30)));
  EXPECT_TRUE(selection().isEmpty());
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(FilmStrip, AutoscrollMovesFivePixelsATickAndExtendsTheSelection) {
  makeLevel(6);
  press(at(50, 1, 30));
  dragTo(TPoint(50, -10));
  ASSERT_TRUE(panel->isAutoscrolling());
  for (int i = 0; i < 12; ++i) panel->onTimer(10 * (i + 1));
  EXPECT_EQ(panel->getScrollPosition().y, 60);
  dragTo(at(50, panel->positionAt(10), 30));
  EXPECT_FALSE(panel->isAutoscrolling());
  release(at(50, panel->positionAt(10), 30));
  EXPECT_EQ(selected(), "2 3 4 5");
}

TEST_F(FilmStrip, FrameMenuOffersInsertOnlyOffRasterLevels) {
  auto joined = [](bool raster) {
    std::string s;
    for (const std::string &n : FilmStripPanel::frameMenuCommands(raster)) s += n + " ";
    return s;
  };
  EXPECT_EQ(joined(false),
            "MI_SelectAll - MI_Cut MI_Copy MI_Paste MI_Clear MI_Insert - MI_Reverse MI_Swing MI_Step2 MI_Step3 "
            "MI_Each2 MI_Each3 - MI_Duplicate ");
  EXPECT_EQ(joined(true).find("MI_Insert"), std::string::npos);
}

TEST_F(FilmStrip, TooltipsNameTheMarginsAndNothingWithoutLevel) {
  EXPECT_EQ(panel->zoneKey(TPoint(2, 100)), "");
  makeLevel(6);
  app->setCurrentLevelFrameNumber(TFrameId(1));
  select({2, 3, 4});
  EXPECT_EQ(panel->zoneKey(at(5, 0, 30)), "W_OnionSkin_CurrentFrame");
  EXPECT_EQ(panel->zoneKey(at(3, 1, 30)), "W_OnionSkin_RelativeToggle");
  EXPECT_EQ(panel->zoneKey(at(7, 1, 30)), "W_OnionSkin_FixedToggle");
  EXPECT_EQ(panel->zoneKey(at(105, 2, 30)), "W_Inbetween");
  EXPECT_EQ(panel->zoneKey(at(50, 2, 30)), "");
  EXPECT_EQ(panel->getContextHelpReference(at(50, 2, 30)), "W_Level_Strip");
}

}  // namespace

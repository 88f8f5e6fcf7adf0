// What the film strip's commands that add or take away drawings leave in the
// sheet besides its cells: the sheet's and the scene's frame count follow the
// rows the main column now fills, and the main column's pegbar keeps its
// keys, the command's undo and redo included.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../app/apptest.h"
#include "../model/scenetestutil.h"
#include "../tools/undostate.h"
#include "filmstrippanel.h"
#include "filmstripselection.h"
#include "levelset.h"
#include "selectioncommands.h"
#include "tapplication.h"
#include "tguicommand.h"
#include "tobserverregistry.h"
#include "tpegbar.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "txshcell.h"
#include "txshcolumn.h"
#include "txsheet.h"
#include "xshcellselection.h"
#include "xshpastebuffer.h"

namespace {

TDataP &clipboard() {
  static TDataP data;
  return data;
}

// A drawing of `strokes` strokes, its tag.
TImageP tagged(int strokes) {
  TVectorImageP image(new TVectorImage());
  for (int i = 0; i < strokes; ++i)
    image->addStroke(new TStroke(std::vector<TThickPoint>{{0, 10.0 * i, 1}, {5, 10.0 * i + 2, 1}, {10, 10.0 * i, 1}}), false);
  return image;
}

TXsheet *sheet() { return TApplication::instance()->getXsheet(); }

// The main column's pegbar keys as "frame=x" each.
std::string mainKeys() {
  std::map<int, PegbarKeyframe> keys;
  sheet()->getPegbar(TPegbarId::getColumnId(1))->getKeyframes(keys);
  std::string out;
  for (const auto &[frame, key] : keys)
    out += " " + std::to_string(frame) + "=" + std::to_string(int(key.m_values[PegbarKeyframe::X]));
  return out;
}

// The rows the sheet's cells fill, its frame count and the scene's:
// "rows 7, sheet 7, scene 7".
std::string counts() {
  int rows = 0;
  for (int c = 0; c < sheet()->getColumnCount(); ++c) {
    TXshColumn *column = sheet()->getColumn(c);
    if (column && !column->isEmpty()) rows = std::max(rows, column->getMaxFrame() + 1);
  }
  return "rows " + std::to_string(rows) + ", sheet " + std::to_string(sheet()->getFrameCount()) + ", scene " +
         std::to_string(TApplication::instance()->getScene().getFrameCount());
}

// Per row of the main column: the tag of the drawing shown, "B" a cell of
// level B, "." none.
std::string mainCells() {
  std::string s;
  for (int r = 0; r < 8; ++r) {
    const TXshCell &cell = sheet()->getCell(r, 1);
    TVectorImageP image = cell.getImage();
    s += cell.isEmpty() ? " ." : cell.getLevel()->getName() == L"B" ? " B" : " " + std::to_string(image ? image->getStrokeCount() : -1);
  }
  return s;
}

class FilmStripLayout : public ::testing::Test {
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
    panel->setLevel(nullptr);
    delete panel;
    TUndoManager::manager()->reset();
    app->resetScene();
  }

  // The main level "A" of `n` drawings tagged 1 .. n laid out in the main
  // column, shown in the strip; with `other`, the main column's row 3 shows
  // a cell of level B and the main level's drawings the rows around it.
  void makeScene(int n, bool other) {
    panel->setLevel(nullptr);
    TSelection::makeCurrent(nullptr);
    app->resetScene();
    TLevelP frames(new TLevel());
    for (int i = 1; i <= n; ++i) frames->setFrame(TFrameId(i), tagged(i));
    level = app->getScene().getLevelSet()->createLevelNamed(L"A", frames);
    sheet()->setCell(0, 1, TXshCell(TXshLevelP(level), TFrameId(1)));
    app->getScene().updateLayout();
    if (other) {
      TLevelP b(new TLevel());
      b->setFrame(TFrameId(1), tagged(7));
      TXshLevelP otherLevel(app->getScene().getLevelSet()->createLevelNamed(L"B", b));
      for (int r = 0, f = 1; r <= n; ++r)
        sheet()->setCell(r, 1, r == 2 ? TXshCell(otherLevel, TFrameId(1)) : TXshCell(TXshLevelP(level), TFrameId(f++)));
      app->getScene().updateLayout();
    }
    app->setCurrentRow(0);
    app->updateCurrentImage();
    panel->setLevel(level);
  }
  // The strip's selection made current with the frames given.
  void select(const std::vector<int> &numbers) {
    FilmStripSelection &selection = panel->getFrameSelection();
    selection.selectNone();
    for (int n : numbers) selection.select(TFrameId(n), true);
    TSelection::makeCurrent(&selection);
  }
  // Frame 1 copied for a paste.
  void copyFirst() {
    select({1});
    TGuiCommand::execute("MI_Copy");
  }

  TApplication *app = nullptr;
  FilmStripPanel *panel = nullptr;
  TXshLevel *level = nullptr;
};

struct Command {
  const char *id;
  std::vector<int> selection;
};

// Commands that lengthen or shorten the main level's run of cells.
const Command kCommands[] = {
    {"MI_Step2", {1, 2}}, {"MI_Swing", {1, 2, 3}}, {"MI_Insert", {2}}, {"MI_Duplicate", {2}},
    {"MI_Paste", {2}},    {"MI_Cut", {2, 3}},      {"MI_Each2", {1, 2, 3, 4}},
};

}  // namespace

// The main column shows drawings 1, 2, 3 and 4 around a cell of level B in
// row 3. A command that lays the main level out again around B's cell makes
// the column longer or shorter: the sheet's and the scene's frame count are
// the rows the cells fill, after the command, its undo and its redo.
TEST_F(FilmStripLayout, CommandsAroundAnotherLevelsCellRecountTheFrames) {
  for (const Command &c : kCommands) {
    SCOPED_TRACE(c.id);
    makeScene(4, true);
    ASSERT_EQ(mainCells(), " 1 2 B 3 4 . . .");
    const std::string before = counts();
    ASSERT_EQ(before, "rows 5, sheet 5, scene 5");
    if (std::string(c.id) == "MI_Paste") copyFirst();
    select(c.selection);
    TUndoManager::manager()->reset();
    TGuiCommand::execute(c.id);
    const std::string cells = mainCells(), after = counts();
    ASSERT_NE(cells, " 1 2 B 3 4 . . .") << "the command did nothing";
    const int rows = std::stoi(after.substr(5));
    EXPECT_EQ(after, "rows " + std::to_string(rows) + ", sheet " + std::to_string(rows) + ", scene " +
                         std::to_string(rows))
        << cells;
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(counts(), before) << "undone";
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(mainCells(), cells) << "redone";
    EXPECT_EQ(counts(), after) << "redone";
  }
}

// The main column's pegbar keyed at rows 1 and 4: a command that lays the
// main column out again, with the main level alone in it or around another
// level's cell, leaves the keys as they were; so do its undo and redo.
TEST_F(FilmStripLayout, CommandsKeepTheMainColumnsPegbarKeys) {
  PegbarKeyframe key;
  key.m_values[PegbarKeyframe::SX] = key.m_values[PegbarKeyframe::SY] = 1;
  for (bool other : {false, true})
    for (const Command &c : kCommands) {
      SCOPED_TRACE(std::string(c.id) + (other ? " around B" : " alone"));
      makeScene(4, other);
      TPegbar *pegbar = sheet()->getPegbar(TPegbarId::getColumnId(1));
      key.m_values[PegbarKeyframe::X] = 20;
      pegbar->setKeyframe(0, key);
      key.m_values[PegbarKeyframe::X] = 50;
      pegbar->setKeyframe(3, key);
      ASSERT_EQ(mainKeys(), " 0=20 3=50");
      if (std::string(c.id) == "MI_Paste") copyFirst();
      select(c.selection);
      TUndoManager::manager()->reset();
      const std::string cells = mainCells();
      TGuiCommand::execute(c.id);
      ASSERT_NE(mainCells(), cells) << "the command did nothing";
      EXPECT_EQ(mainKeys(), " 0=20 3=50");
      ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_EQ(mainKeys(), " 0=20 3=50") << "undone";
      ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_EQ(mainKeys(), " 0=20 3=50") << "redone";
    }
}

// The main level laid out alone at the root, a sub-sheet at column 4 that
// shows its drawing 1, open: a command run there lays the root's main column
// out again; after it, its undo and its redo, every sheet's frame count is
// the rows its columns fill, and the root is as a rebuild makes it.
TEST_F(FilmStripLayout, CommandsInASubSheetLeaveEverySheetsFrameCountARecount) {
  TSceneModel &scene = app->getScene();
  for (const Command &c : kCommands) {
    SCOPED_TRACE(c.id);
    makeScene(4, false);
    scene.openChild(3);
    sheet()->setCell(0, 1, TXshCell(TXshLevelP(level), TFrameId(1)));
    scene.updateFrameCounts();
    app->setCurrentCell(0, 1);
    app->updateCurrentImage();
    ASSERT_EQ(scenetest::staleFrameCount(scene), "");
    ASSERT_EQ(scene.getParentXsheet()->getFrameCount(), 4);
    if (std::string(c.id) == "MI_Paste") copyFirst();
    select(c.selection);
    TUndoManager::manager()->reset();
    TGuiCommand::execute(c.id);
    ASSERT_NE(scene.getParentXsheet()->getFrameCount(), 4) << "the command did nothing";
    EXPECT_EQ(scenetest::leftForARebuild(scene), "") << "done";
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_EQ(scene.getParentXsheet()->getFrameCount(), 4) << "undone";
      EXPECT_EQ(scenetest::leftForARebuild(scene), "") << "undone";
      ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_EQ(scenetest::leftForARebuild(scene), "") << "redone";
    }
    scene.closeChild();
  }
}

namespace {

// The strip follows the current level, as its pane does.
struct Follower : TChangeObserver, TChangeObserverT<TLevelChange> {
  explicit Follower(FilmStripPanel *panel) : panel(panel) { TObserverRegistry::instance()->attach(this); }
  ~Follower() override { TObserverRegistry::instance()->detach(this); }
  void onChange(const TLevelChange &) override { panel->setLevel(TApplication::instance()->getCurrentLevel()); }
  FilmStripPanel *panel;
};

// Every sheet's main column, root first, as "A<tag>" and "B<tag>" per row
// ("." none), then the frames of A and B as "id:tag".
std::string wholeScene(TXshLevel *a, TXshLevel *b) {
  auto tag = [](const TImageP &image) {
    TVectorImageP v = image;
    return v ? std::to_string(v->getStrokeCount()) : std::string("_");
  };
  std::string s;
  for (TXsheet *each : sheetsOf(&TApplication::instance()->getScene())) {
    s += "|";
    TXshColumn *column = each->getColumn(1);
    for (int r = 0, last = column ? column->getMaxFrame() : -1; r <= last; ++r) {
      const TXshCell &cell = each->getCell(r, 1);
      s += cell.isEmpty() ? " ." : " " + std::string(cell.getLevel() == a ? "A" : "B") + tag(cell.getImage());
    }
  }
  for (TXshLevel *level : {a, b}) {
    s += " /";
    for (const auto &[fid, image] : *level->getLevel()) s += " " + std::to_string(fid.getNumber()) + ":" + tag(image);
  }
  return s;
}

}  // namespace

// The root's main column shows A's four drawings; a child sheet's main
// column shows B1 B2 A1, its row 3 current, the strip on A. Each of the
// strip's commands, run there on A's frames, leaves the scene as the same
// command run at the root, though the cells it rewrites may make another
// level's cell current and the strip follow it; its undo gives back the
// scene before, its redo the scene after, selecting no frame of the level
// the strip then shows.
TEST_F(FilmStripLayout, CommandsInAChildSheetShowingAnotherLevelAreRedoneOnTheirOwnLevel) {
  const Command commands[] = {
      {"MI_Cut", {1, 2}},  {"MI_Clear", {1, 2}}, {"MI_Paste", {2}},   {"MI_Duplicate", {}}, {"MI_Insert", {1}},
      {"MI_Reverse", {1, 2}}, {"MI_Swing", {1, 2}}, {"MI_Step2", {1}}, {"MI_Each2", {1, 2, 3}}, {"MI_Copy", {1, 2}},
  };
  for (const Command &c : commands) {
    SCOPED_TRACE(c.id);
    std::string after[2];
    for (bool inChild : {false, true}) {
      makeScene(4, false);
      TSceneModel &scene = app->getScene();
      TLevelP frames(new TLevel());
      frames->setFrame(TFrameId(1), tagged(7));
      frames->setFrame(TFrameId(2), tagged(8));
      TXshLevel *b = scene.getLevelSet()->createLevelNamed(L"B", frames);
      scene.openChild(3);
      sheet()->setCell(0, 1, TXshCell(TXshLevelP(b), TFrameId(1)));
      sheet()->setCell(1, 1, TXshCell(TXshLevelP(b), TFrameId(2)));
      sheet()->setCell(2, 1, TXshCell(TXshLevelP(level), TFrameId(1)));
      scene.updateFrameCounts();
      if (!inChild) scene.closeChild();
      app->setCurrentRow(inChild ? 2 : 0);
      app->updateCurrentImage();
      Follower follower(panel);
      panel->setLevel(app->getCurrentLevel());
      ASSERT_EQ(panel->getLevel(), level);
      const std::string before = wholeScene(level, b);
      ASSERT_EQ(before, "| A1 A2 A3 A4| B7 B8 A1 / 1:1 2:2 3:3 4:4 / 1:7 2:8");
      if (std::string(c.id) == "MI_Paste") copyFirst();
      select(c.selection);
      TUndoManager::manager()->reset();
      TGuiCommand::execute(c.id);
      after[inChild] = wholeScene(level, b);
      if (std::string(c.id) != "MI_Copy") ASSERT_NE(after[inChild], before) << "the command did nothing";
      ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_EQ(wholeScene(level, b), before) << (inChild ? "undone in the child" : "undone");
      ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_EQ(wholeScene(level, b), after[inChild]) << (inChild ? "redone in the child" : "redone");
      // The frames the redo selects are A's: none of B's when the strip
      // followed the current cell to B.
      const FilmStripSelection &selected = panel->getFrameSelection();
      EXPECT_TRUE(selected.getLevel() == level || selected.isEmpty()) << (inChild ? "in the child" : "");
      if (inChild) scene.closeChild();
    }
    EXPECT_EQ(after[1], after[0]) << "in the child";
  }
}

// The root's main column shows A1 to A4; rows 1 to 4 cloned (Clone Level of
// the sheet's cells) show B1 to B4, row 2 current, the strip on B. Each of
// the strip's commands, run there on B's frames, may lay the root out again
// so that the current cell shows another level's drawing and the strip
// follows it; its undo gives back the whole scene before, its redo the
// whole scene after.
TEST_F(FilmStripLayout, CommandsAfterACloneOfTheMainColumnAreRedoneOnTheirOwnLevel) {
  const Command commands[] = {
      {"MI_Clear", {1, 2}},   {"Inbetween", {1, 2, 3}}, {"MI_Cut", {1, 2}},    {"MI_Swing", {1, 2}},
      {"MI_Reverse", {1, 2}}, {"MI_Step2", {1, 2}},     {"MI_Each2", {1, 2, 3}}, {"MI_Insert", {1}},
      {"MI_Duplicate", {}},   {"MI_Copy", {1, 2}},      {"MI_Paste", {2}},
  };
  for (const Command &c : commands) {
    SCOPED_TRACE(c.id);
    undotest::drawings() = undotest::Drawings();
    makeScene(4, false);
    XshCellSelection cells;
    cells.selectCells(0, 1, 3, 1);
    cells.cloneLevel();
    app->setCurrentRow(1);
    app->updateCurrentImage();
    Follower follower(panel);
    panel->setLevel(app->getCurrentLevel());
    TXshLevel *b = panel->getLevel();
    ASSERT_TRUE(b && b != level);
    ASSERT_EQ(wholeScene(level, b), "| B1 B2 B3 B4 / 1:1 2:2 3:3 4:4 / 1:1 2:2 3:3 4:4");
    if (std::string(c.id) == "MI_Paste") copyFirst();
    select(c.selection);
    TUndoManager::manager()->reset();
    const std::string before = undotest::sceneState();
    if (std::string(c.id) == "Inbetween")
      panel->getFrameSelection().inbetweenFrames();
    else
      TGuiCommand::execute(c.id);
    const std::string after = undotest::sceneState();
    if (std::string(c.id) != "MI_Copy") ASSERT_NE(after, before) << "the command did nothing";
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_TRUE(undotest::sceneState() == before)
          << "undone: " << undotest::firstDifference(before, undotest::sceneState());
      ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_TRUE(undotest::sceneState() == after)
          << "redone: " << undotest::firstDifference(after, undotest::sceneState());
    }
    TSelection::makeCurrent(nullptr);
  }
}

// The scene's modified mark, which makes closing, a new scene and a load ask
// to save: looking never sets it, an edit always does. Each case starts from
// the scene a user makes with three strokes in rows 1 to 3 of the main
// column and Clone Level on row 2 (A1 B1 A3), just saved.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "childsheetcommands.h"
#include "edittest.h"
#include "filmstrippanel.h"
#include "filmstripselection.h"
#include "iomanager.h"
#include "joinertool.h"
#include "levelset.h"
#include "pentool.h"
#include "playback.h"
#include "styleselection.h"
#include "tguicommand.h"
#include "tmessage.h"
#include "tobserverregistry.h"
#include "tooltest.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "tselection.h"
#include "texttool.h"
#include "tstroke.h"
#include "tvembaimage.h"
#include "xshcellarea.h"
#include "xshcellselection.h"
#include "xshcolumnarea.h"
#include "xshcolumnediting.h"
#include "xshcolumnselection.h"
#include "xshviewer.h"

using namespace tooltest;
using namespace edittest;

namespace {

// Runs a table of user actions and compares the flag in this process-wide registry with the value
// each case expects. ClonedScene builds the scene through the tools, commands and mouse events,
// and its methods are the steps the cases are put together from. A case's preparation runs first,
// then saved() clears the flag and the undo history, then the action runs, so the flag tells about
// the action alone. The application, tool manager, undo manager and current selection are shared
// between cases, so the ClonedScene destructor lets go of what it left there.
TObserverRegistry *registry() { return TObserverRegistry::instance(); }

// A vector level file of one drawing, as a drop loads it.
TFilePath levelFile() {
  // The static local makes the files once, on the first call; later calls return the same path.
  // The level is written by saving a whole scene, which puts it in the folder beside walk.kov.
  static const TFilePath path = [] {
    const std::string folder = kovtest::makeTempDir("scenemarks");
    TSceneModel source;
    TLevelP level(new TLevel());
    TVectorImageP image(new TVectorImage());
    image->addStroke(new TStroke(std::vector<TThickPoint>{{-20, 0, 2}, {0, 30, 2}, {20, 0, 2}}));
    level->setFrame(TFrameId(1), image);
    source.getLevelSet()->createLevelNamed(L"walk", level);
    source.save(TFilePath(folder + "/walk.kov"));
    return TFilePath(folder + "/walk_files/walk.pli");
  }();
  return path;
}

// Ignores start and stop, so playback advances just when the test calls step(), with no real time
// involved.
struct StillTimer final : Playback::Timer {
  void startTimer(int) override {}
  void stopTimer() override {}
};

// A1 B1 A3 in the main column, row 1 current, with the sheet's pane open.
struct ClonedScene {
  FakeViewer viewer;
  TXshViewer sheet{nullptr, "P_XshView", 0};
  TApplication *app = TApplication::instance();
  // Borrowed pointers, read from the cells once the clone exists. They serve to pick a level in
  // the strip cases.
  TXshLevel *main = nullptr, *clone = nullptr;

  ClonedScene() {
    app->resetScene();
    app->setCurrentCell(0, 1);
    app->updateCurrentImage();
    // The rectangle's corners are inclusive: 0 to 499 by 0 to 399 is a pane of 500 by 400.
    sheet.setGeometry(TRect(0, 0, 499, 399));
    sheet.configureNotify(sheet.getSize());
    sheet.activate();
    // Rows count from 0 here, so rows 0 to 2 get drawings A1, A2 and A3 of one level. The clone
    // then takes over the cell of A2, which stays in the main level with no cell showing it.
    for (int row = 0; row < 3; ++row) stroke(row);
    cells("MI_CloneLevel", 1, 1);
    app->setCurrentRow(0);
    main = app->getXsheet()->getCell(0, 1).getLevel();
    clone = app->getXsheet()->getCell(1, 1).getLevel();
    saved();
  }
  ~ClonedScene() {
    // The current selection may be one that lives inside the sheet's pane. It has to go before the
    // members are destroyed, or the global pointer would dangle.
    TSelection::makeCurrent(nullptr);
    // Text left pending goes into this scene, not into a later one.
    auto *text = selectTool<TextTool>("T_Text", nullptr);
    if (text && !text->getChars().empty()) {
      // Row 1 holds a vector drawing, which can take the text; a picture row would refuse it
      // again.
      app->setCurrentRow(0);
      EXPECT_TRUE(text->commit()) << "the pending text was not set";
    }
    TToolManager::instance()->setCurrentTool("T_Pen");
    TUndoManager::manager()->reset();
  }
  // What a save leaves: no mark, no undo history.
  void saved() {
    // No file is written: this just puts the shared state where a save would leave it. Calling it
    // after a case's preparation wipes any mark the preparation made.
    TSelection::makeCurrent(nullptr);
    registry()->setSceneModified(false);
    TUndoManager::manager()->reset();
  }
  void stroke(int row) {
    TSelection::makeCurrent(nullptr);
    app->setCurrentRow(row);
    selectTool<PenTool>("T_Pen", &viewer);
    // The height depends on the row, so the drawings differ: row 0 runs from (-20, 0) over (0, 10)
    // to (20, 0), row 2 from (-20, 20) over (0, 30) to (20, 20). The joiner case relies on the end
    // at (-20, 0).
    drag({{-20, 10.0 * row}, {0, 10.0 * row + 10}, {20, 10.0 * row}});
  }
  // Two letters typed with the text tool in a row's drawing, then a click
  // elsewhere that sets them.
  void text(int row) {
    useDejaVuOnly();
    TSelection::makeCurrent(nullptr);
    app->setCurrentRow(row);
    auto *tool = selectTool<TextTool>("T_Text", &viewer);
    // A failed ASSERT returns from this helper alone; the case that called it goes on to its mark
    // check.
    ASSERT_TRUE(tool && tool->areFontsAvailable());
    const int before = currentVectorImage()->getStrokeCount();
    tool->leftButtonDown(TPointD(-40, 0), TMouseEvent());
    for (char c : {'A', 'B'}) tool->keyDown(c, 0, TPoint());
    tool->leftButtonDown(TPointD(400, 400), TMouseEvent());
    // EXPECT rather than ASSERT, so that the cleanup below runs even when no text was set.
    EXPECT_GT(currentVectorImage()->getStrokeCount(), before) << "no text set";
    tool->onDeactivate();
    // The viewer is a member of this scene and ends with it, so the tool must not keep its
    // address.
    tool->m_viewer = nullptr;
    TToolManager::instance()->setCurrentTool("T_Pen");
  }
  // A picture in row 4 of the main column: no drawing takes text there.
  void picture() {
    TLevelP level(new TLevel());
    level->setFrame(TFrameId(1), TImageP(new TVembaImage(TRasterCM16P(3, 3))));
    TXshLevel *picture = app->getScene().getLevelSet()->createLevelNamed(L"picture", level);
    // The cell is set directly, not by a command. Callers do this before the save, so whatever it
    // does to the mark is cleared.
    app->getXsheet()->setCell(3, 1, TXshCell(TXshLevelP(picture), TFrameId(1)));
  }
  // A letter typed on the picture and a click elsewhere: the text stays
  // with the tool, which stays current.
  void pendingText() {
    useDejaVuOnly();
    TSelection::makeCurrent(nullptr);
    // Needs picture() to have run first: index 3 is the row it fills.
    app->setCurrentRow(3);
    auto *tool = selectTool<TextTool>("T_Text", &viewer);
    ASSERT_TRUE(tool && tool->areFontsAvailable());
    tool->leftButtonDown(TPointD(-40, 0), TMouseEvent());
    tool->keyDown('A', 0, TPoint());
    tool->leftButtonDown(TPointD(400, 400), TMouseEvent());
    ASSERT_FALSE(tool->getChars().empty()) << "the text was set";
  }
  // A command of the sheet on rows r0 to r1 of the main column.
  void cells(const char *command, int r0, int r1) {
    XshCellSelection &selection = sheet.getCellArea()->getCellSelection();
    selection.selectCells(r0, 1, r1, 1);
    // The command finds its target through the current selection, so the cells must be selected
    // and made current first. The selection stays current afterwards.
    TSelection::makeCurrent(&selection);
    TGuiCommand::execute(command);
  }
  // A command of the column headers on one column.
  void columns(const char *command, int c) {
    XshColumnSelection &selection = sheet.getColumnArea()->getColumnSelection();
    // Drops columns left from an earlier selection, so the command acts on column c alone.
    selection.selectNone();
    selection.select(c);
    TSelection::makeCurrent(&selection);
    TGuiCommand::execute(command);
  }
  // A click on the camera's column header (its plain area by default).
  void clickCamera(TPoint at = TPoint(20, 50)) {
    TXshCellViewer12 *header = sheet.getColumnArea();
    // The point is given as seen in the pane; adding the scroll position turns it into the
    // header's own coordinates. Press and release share one event, so nothing moves between them
    // and it is a click, not a drag.
    const TMouseEvent click(at + header->getScrollPosition(), 255, TMouseEvent::LeftButton);
    header->leftButtonDown(click);
    header->leftButtonUp(click);
  }
  // A line drawn with the pen where the current mode draws.
  void line() {
    selectTool<PenTool>("T_Pen", &viewer);
    drag({{-40, -20}, {0, 10}, {40, 30}});
  }
  // A sub-sheet made of the main column and closed: its column.
  int subSheet() {
    TGuiCommand::execute("MI_OpenChild");
    TGuiCommand::execute("MI_CloseChild");
    // Takes the new sub-sheet's column to be the last one, as the case that opens it again does.
    return app->getXsheet()->getColumnCount() - 1;
  }
};

// One row of the table: the text names the case in a failure, and the last field is the mark
// expected after the action.
struct MarkCase {
  const char *what;
  // Done before the save.
  std::function<void(ClonedScene &)> before;
  std::function<void(ClonedScene &)> act;
  bool marks;
};

}  // namespace

TEST(SceneMarks, LookingLeavesTheSceneUnmarkedAndEveryEditMarksIt) {
  auto nothing = [](ClonedScene &) {};
  const MarkCase cases[] = {
      {"clicks on rows 2, 3 and 1", nothing,
       [](ClonedScene &s) {
         // Row index 1 is the cloned cell, so the clicks cross from one level to the other and end
         // where they began.
         for (int row : {1, 2, 0}) s.app->setCurrentRow(row);
       },
       false},
      {"Down onto the cloned cell and on, Up back", nothing,
       [](ClonedScene &s) {
         s.app->goToNextFrame();
         s.app->goToNextFrame();
         s.app->goToPrevFrame();
         s.app->goToPrevFrame();
       },
       false},
      {"clicks on strip frames of both levels", nothing,
       [](ClonedScene &s) {
         goToDrawing(s.clone, TFrameId(1));
         goToDrawing(s.main, TFrameId(3));
         goToDrawing(s.main, TFrameId(1));
       },
       false},
      {"a strip click on the drawing no row shows, then back to a row", nothing,
       [](ClonedScene &s) {
         s.app->setCurrentRow(1);
         // A2 is in no cell since the clone took its place, so showing it has to leave the sheet
         // for level mode. A1 is in row 1, which gives a way back.
         showDrawing(s.main, TFrameId(2));
         ASSERT_TRUE(s.app->isLevelMode());
         showDrawing(s.main, TFrameId(1));
       },
       false},
      {"the camera's header, then the cloned cell", nothing,
       [](ClonedScene &s) {
         s.clickCamera();
         ASSERT_TRUE(s.app->getCurrentPegbarId().isCamera());
         s.app->setCurrentCell(1, 1);
       },
       false},
      {"clicks in the camera header's plain area, above and below its path row", nothing,
       [](ClonedScene &s) {
         for (TPoint at : {TPoint(20, 30), TPoint(25, 75), TPoint(20, 9)}) {
           // Starting from the pen each time means the arrow tool found below was chosen by this
           // click, not left over from the one before.
           TToolManager::instance()->setCurrentTool("T_Pen");
           s.clickCamera(at);
           ASSERT_TRUE(s.app->getCurrentPegbarId().isCamera());
           ASSERT_EQ(TToolManager::instance()->getCurrentToolName(), "T_Arrow") << "not the plain area";
           s.app->setCurrentCell(0, 1);
         }
       },
       false},
      {"a sub-sheet opened and closed", [](ClonedScene &s) { s.subSheet(); },
       [](ClonedScene &s) {
         openChildSheet(s.app->getXsheet()->getColumnCount() - 1);
         ASSERT_EQ(s.app->getScene().getChildDepth(), 1);
         TGuiCommand::execute("MI_CloseChild");
       },
       false},
      {"a loop played and stopped", nothing,
       [](ClonedScene &) {
         StillTimer timer;
         Playback play(&timer);
         play.playLoop();
         // Five steps are more than the scene's three rows, so the playing goes past the last row
         // too.
         for (int i = 0; i < 5; ++i) play.step();
         play.stop();
       },
       false},
      {"a click on row 2 after a stroke in row 1, saved", [](ClonedScene &s) { s.stroke(0); },
       [](ClonedScene &s) { s.app->setCurrentRow(1); }, false},
      {"a joiner drag from a stroke's end to no other end, and a click", nothing,
       [](ClonedScene &s) {
         auto *joiner = selectTool<JoinerTool>("T_Joiner", &s.viewer);
         // The hover picks the stroke's end at (-20, 0); the check below makes sure the drag
         // really starts from a stroke. The drawing has no second stroke to join.
         joiner->mouseMove(TPointD(-20, 0), TMouseEvent());
         ASSERT_EQ(joiner->getFirstStroke(), 0);
         drag({{-20, 0}, {-60, -50}, {-90, -80}});
         drag({{-20, 0}});
         EXPECT_EQ(currentVectorImage()->getStrokeCount(), 1);
       },
       false},
      {"text typed on a picture, the tool left there", [](ClonedScene &s) { s.picture(); },
       [](ClonedScene &s) {
         s.pendingText();
         // Leaving the tool on the picture gives the letter no drawing to go to. If it is still
         // held, the destructor sets it in row 1, after the mark was read.
         selectTool<PenTool>("T_Pen", &s.viewer);
       },
       false},
      {"text typed on a picture, the tool left in row 1", [](ClonedScene &s) { s.picture(); },
       [](ClonedScene &s) {
         s.pendingText();
         s.app->setCurrentRow(0);
         // Counted after the row change and before the tool change, so a higher count shows that
         // leaving the tool wrote the text.
         const int before = currentVectorImage()->getStrokeCount();
         selectTool<PenTool>("T_Pen", &s.viewer);
         EXPECT_GT(currentVectorImage()->getStrokeCount(), before) << "no text set";
       },
       true},
      {"a stroke on the cloned drawing", nothing, [](ClonedScene &s) { s.stroke(1); }, true},
      {"Set Keyframe from the cell menu on row 1", nothing, [](ClonedScene &s) { s.cells("MI_SetKeyframes", 0, 0); },
       true},
      {"a key toggled in pegbar mode on the main column's pegbar", nothing,
       [](ClonedScene &s) {
         s.app->setCurrentPegbar(TPegbarId::getColumnId(1));
         s.app->toggleKeyFrame();
         // The key lands on row index 0 because the constructor left row 1 current.
         ASSERT_TRUE(s.app->getXsheet()->getPegbar(TPegbarId::getColumnId(1))->isKeyframe(0));
       },
       true},
      {"a motion path set on the main column's pegbar, which had none", nothing,
       [](ClonedScene &s) {
         ASSERT_EQ(s.app->getXsheet()->getMovementType(TPegbarId::getColumnId(1)), TPegbar::NoPath);
         s.app->editPegbarSpline(TPegbarId::getColumnId(1));
       },
       true},
      {"a motion path drawn for the main column's pegbar",
       [](ClonedScene &s) { s.app->editPegbarSpline(TPegbarId::getColumnId(1)); },
       [](ClonedScene &s) {
         // The preparation entered this mode and the save leaves it on. Outside it the line would
         // go into the drawing, which marks the scene as well and would hide a path that was not
         // drawn.
         ASSERT_TRUE(s.app->isSplineMode());
         auto path = [&] {
           const TStroke *spline = s.app->getXsheet()->getPegbarSpline(TPegbarId::getColumnId(1));
           // Without a path this gives a default point. Otherwise it is the path's last point,
           // enough to tell the new line, which ends at (40, 30), from the old path.
           return spline ? spline->getControlPoint(spline->getControlPointCount() - 1) : TThickPoint();
         };
         const TThickPoint before = path();
         s.line();
         ASSERT_NE(path(), before) << "no path drawn";
       },
       true},
      {"text on the third drawing", nothing, [](ClonedScene &s) { s.text(2); }, true},
      {"Clear of row 3", nothing, [](ClonedScene &s) { s.cells("MI_Clear", 2, 2); }, true},
      {"Clone Level of row 3", nothing, [](ClonedScene &s) { s.cells("MI_CloneLevel", 2, 2); }, true},
      {"the main column deleted from its header", nothing, [](ClonedScene &s) { s.columns("MI_Clear", 1); }, true},
      {"a column inserted before the main column", nothing, [](ClonedScene &s) { s.columns("MI_Insert", 1); }, true},
      {"a sub-sheet made", nothing, [](ClonedScene &s) { s.subSheet(); }, true},
      {"the main column's pegbar set moving along a path", nothing,
       [](ClonedScene &) { ChangeMovementTypeAction(TPegbarId::getColumnId(1), TPegbar::AlongPath).execute(); }, true},
      {"a level file loaded over the main level", nothing,
       [](ClonedScene &) {
         // Stands in for the user and answers Yes to any question the load asks. It is taken away
         // before the result is checked, so later cases do not inherit it.
         TSceneModel::setQuestion([](const std::string &) { return int(TMessage::Yes); });
         const bool loaded = IoManager::instance()->loadLevel(levelFile());
         TSceneModel::setQuestion(nullptr);
         EXPECT_TRUE(loaded);
       },
       true},
      {"a drawing inserted in the strip", nothing,
       [](ClonedScene &s) {
         FilmStripPanel strip(nullptr, "filmstripPanel");
         // Inclusive corners again: 109 by 999 here is the 110 by 1000 passed on the next line.
         strip.setGeometry(TRect(0, 0, 109, 999));
         strip.configureNotify(TDimension(110, 1000));
         strip.setLevel(s.main);
         strip.getFrameSelection().select(TFrameId(1), true);
         strip.getFrameSelection().insertFrame();
       },
       true},
      {"a style pasted over another", nothing,
       [](ClonedScene &) {
         TStyleSelection styles;
         styles.select("colors", 1);
         TDataP copied = styles.copy();
         ASSERT_TRUE(copied);
         // The target is another style than the copied one, so the paste has something to change.
         styles.select("colors", 2);
         EXPECT_TRUE(styles.paste(copied));
       },
       true},
  };
  for (const MarkCase &c : cases) {
    ClonedScene scene;
    // If both were one level, the cases that cross between levels would prove nothing. A failure
    // here ends the whole test, not just this case.
    ASSERT_NE(scene.clone, scene.main);
    c.before(scene);
    scene.saved();
    c.act(scene);
    // Read while the scene still stands, since its destructor may set pending text, an edit of its
    // own. A wrong mark is reported by name and the remaining cases still run.
    EXPECT_EQ(registry()->isSceneModified(), c.marks) << c.what;
  }
  // The mark outlives the scenes, and the last case leaves it set; later tests in the process
  // should not start with it.
  registry()->setSceneModified(false);
}

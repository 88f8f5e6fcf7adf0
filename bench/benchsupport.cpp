/*
 * Puts the program into a known state for a benchmark and turns measured times into counters. A
 * shell start opens the display and runs the start-up; after that a scene can be reset, filled
 * with a level and given a current tool. Timed steps add up in a GoalTimer, whose total becomes a
 * mean and ends in reportGoal, where it is compared with the goal.
 */
#include "benchsupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "benchdrawings.h"
#include "levelset.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "ttoolmanager.h"
#include "tundo.h"
#include "twidgetimp.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "wsmessagebox.h"
#include "wswindow.h"

#include <X11/Xlib.h>

namespace benchsupport {

// A figure equal to its goal counts as met: 8 against 8 gives met 1, missed 0.
void reportGoal(benchmark::State &state, double figure, double goal, const std::string &unit) {
  state.counters["goal_" + unit] = goal;
  state.counters["figure_" + unit] = figure;
  state.counters["met"] = figure <= goal ? 1 : 0;
  state.counters["missed"] = figure <= goal ? 0 : 1;
}

// On false the run is already marked as skipped, and the caller has only to return.
bool openToolkit(benchmark::State &state) {
  if (ws::registerWindowProcedure(TWidgetImp::windowProcedure)) return true;
  state.SkipWithError("no X display");
  return false;
}

void paintAll() {
  TWidget::processAllPendingMessages();
  // XSync waits for the server's answer, so a time taken around this call includes the drawing;
  // False keeps the events that arrive in the queue.
  XSync(ws::display(), False);
}

void pump() {
  ws::flush();
  XSync(ws::display(), False);
  ws::Message m;
  while (ws::peekMessage(m, 0, true) && m.kind != ws::MsgQuit) TWidgetImp::runMessage(m);
}

bool startShell(const std::string &folder, const std::function<Shell *()> &makeShell) {
  std::string dir = std::filesystem::temp_directory_path() / folder;
  std::filesystem::create_directories(dir);
  // Both variables are set before the shell is made, so its start-up sees the scratch folder.
  setenv("KOVSTUDIO_ROOT", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  if (!ws::open()) return false;
  // The bare root folder has no string table: no box may wait for a click.
  ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
  Shell *shell = makeShell();
  TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  if (!shell->getImp()) return false;
  ws::showWindow(TWidgetImp::getMainWindow(), ws::ShowNormal);
  return true;
}

TVectorPalette *freshScene(int styles[5]) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  TUndoManager::manager()->reset();
  // Fetched after the reset, so that the styles go to the new scene's palette.
  TVectorPalette *palette = app->getScene().getPalette();
  addFiveStyles(palette, styles);
  return palette;
}

void exposeInColumn1(const TLevelP &level) {
  TApplication *app = TApplication::instance();
  TXshLevel *xl = app->getScene().getLevelSet()->createLevelNamed(L"bench", level);
  int row = 0;
  // Rows count the frames, not their numbers: frames 1 and 5 land in rows 0 and 1.
  for (const TFrameId &fid : level->getFrameIds()) app->getXsheet()->setCell(row++, 1, TXshCell(TXshLevelP(xl), fid));
  app->getXsheet()->updateFrameCount();
  app->setCurrentCell(0, 1);
  app->updateCurrentImage();
}

TTool *toolOnDrawing(const char *id, int strokes, int style) {
  int styles[5];
  // This comes first because it resets the scene that the level is then exposed in.
  TVectorPalette *palette = freshScene(styles);
  TLevelP level(new TLevel());
  level->setFrame(TFrameId(1), TImageP(manyStrokes(palette, styles, 7, strokes).getPointer()));
  exposeInColumn1(level);
  TApplication::instance()->setCurrentStyleIndex(styles[style]);
  TToolManager::instance()->setCurrentTool(id);
  return TToolManager::instance()->getCurrentTool();
}

namespace {
double nowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void GoalTimer::start() { m_start = nowMs(); }

// Each stop needs its own start before it.
void GoalTimer::stop() {
  double ms = nowMs() - m_start;
  m_total += ms;
  m_worst = std::max(m_worst, ms);
}

// The mean divides by the iterations: steps of 4, 6 and 11 ms in three iterations give 7, with 11
// as the worst.
void GoalTimer::report(benchmark::State &state, double goalMs) const {
  reportMeanGoal(state, goalMs, m_total);
  state.counters["worst_ms"] = m_worst;
}

void reportMeanGoal(benchmark::State &state, double goalMs, double totalMs, const std::string &unit) {
  // With no iterations the mean is 0, which avoids dividing by zero.
  const double mean = state.iterations() > 0 ? totalMs / double(state.iterations()) : 0;
  reportGoal(state, mean, goalMs, unit);
}

}  // namespace benchsupport

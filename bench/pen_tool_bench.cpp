// The pen through its tool path: the release (fit, fills kept, the stroke
// added with its region update, the undo record, the commit) on a drawing
// of 5,000 strokes, and its undo and redo. Then, in a level viewer on
// screen (run under xvfb-run), a drag event to the ribbon shown and a
// release to the repainted viewer on drawings of 1,000 and 20,000 strokes.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "levelset.h"
#include "pentool.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tmainshell.h"
#include "tmouseevent.h"
#include "tscenemodel.h"
#include "ttoolmanager.h"
#include "tundo.h"
#include "tviewer.h"
#include "viewerpaintcache.h"
#include "twidgetimp.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "wsmessagebox.h"
#include "wswindow.h"

#include <X11/Xlib.h>
#include <sys/resource.h>

namespace {

// The current cell holds the drawing of `count` strokes; the pen is current.
TTool *penOn(int count) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  TUndoManager::manager()->reset();
  TVectorPalette *palette = app->getScene().getPalette();
  int styles[5];
  for (int i = 0; i < 5; ++i) styles[i] = palette->addStyle(TPixelRGBM32(40 * i + 30, 200 - 35 * i, 90 + 30 * i));
  TLevelP level(new TLevel());
  level->setFrame(TFrameId(1), TImageP(manyStrokes(palette, styles, 7, count).getPointer()));
  TXshLevel *xl = app->getScene().getLevelSet()->createLevelNamed(L"bench", level);
  app->getXsheet()->setCell(0, 1, TXshCell(TXshLevelP(xl), TFrameId(1)));
  app->getXsheet()->updateFrameCount();
  app->setCurrentCell(0, 1);
  app->updateCurrentImage();
  app->setCurrentStyleIndex(styles[1]);
  TToolManager::instance()->setCurrentTool("T_Pen");
  return TToolManager::instance()->getCurrentTool();
}

// A wavy stroke of 40 points across the middle of the drawing.
TPointD wave(int i, int iteration) {
  return TPointD(-150 + i * 8.0, 20 * std::sin(i * 0.4) + (iteration % 7) * 13 - 40);
}

void pressAndDrag(TTool *pen, int iteration) {
  TMouseEvent e(TPoint(0, 0), 200, 0);
  pen->leftButtonDown(wave(0, iteration), e);
  for (int i = 1; i < 40; ++i) pen->leftButtonDrag(wave(i, iteration), e);
}

void release(TTool *pen, int iteration) { pen->leftButtonUp(wave(39, iteration), TMouseEvent(TPoint(0, 0), 200, 0)); }

}  // namespace

static void BM_PenRelease(benchmark::State &state) {
  TTool *pen = penOn(int(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pressAndDrag(pen, n);
    state.ResumeTiming();
    release(pen, n++);
    state.PauseTiming();
    TUndoManager::manager()->undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PenRelease)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

static void BM_PenUndo(benchmark::State &state) {
  TTool *pen = penOn(int(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pressAndDrag(pen, n);
    release(pen, n++);
    state.ResumeTiming();
    TUndoManager::manager()->undo();
  }
}
BENCHMARK(BM_PenUndo)->Arg(5000)->Unit(benchmark::kMillisecond);

static void BM_PenRedo(benchmark::State &state) {
  TTool *pen = penOn(int(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pressAndDrag(pen, n);
    release(pen, n++);
    TUndoManager::manager()->undo();
    state.ResumeTiming();
    TUndoManager::manager()->redo();
    state.PauseTiming();
    TUndoManager::manager()->undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PenRedo)->Arg(5000)->Unit(benchmark::kMillisecond);

namespace {

class ViewerShell final : public TMainshell {
public:
  ViewerShell() : TMainshell("kovbench pen shell") {}
  TViewer *viewer = nullptr;
  std::string getEnvPrefix() override { return "KovBench"; }
  void init() override {
    viewer = new TViewer(this);
    viewer->setPlacement(TRect(0, 0, 799, 599));
  }
  bool beforeShow() override { return false; }
};

ViewerShell *g_shell = nullptr;

void pump() {
  ws::flush();
  XSync(ws::display(), False);
  ws::Message m;
  while (ws::peekMessage(m, 0, true) && m.kind != ws::MsgQuit) TWidgetImp::runMessage(m);
}

TViewer *viewer() {
  static bool ok = [] {
    std::string dir = std::filesystem::temp_directory_path() / "kovbench-pen";
    std::filesystem::create_directories(dir);
    setenv("KOVSTUDIO_ROOT", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    if (!ws::open()) return false;
    ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
    g_shell = new ViewerShell;  // kept: its windows go with the display
    TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
    if (!g_shell->getImp()) return false;
    ws::showWindow(TWidgetImp::getMainWindow(), ws::ShowNormal);
    for (int i = 0; i < 20; ++i) pump();
    return true;
  }();
  return ok ? g_shell->viewer : nullptr;
}

// A widget point (y up) of world point p at the fitted view.
TMouseEvent at(TViewer *v, const TPointD &p) {
  TPoint w = v->worldToWin(p);
  return TMouseEvent(TPoint(w.x, v->getLy() - 1 - w.y), 255, 1);
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU time of the calling thread: what the machine's load changes little.
double threadMilliseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Minor page faults of the whole process (the renderer's threads too).
long minorFaults() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

}  // namespace

// From a drag event reaching the viewer to its ribbon piece drawn and sent
// to the window.
static void BM_PenDragToRibbon(benchmark::State &state) {
  TViewer *v = viewer();
  if (!v) {
    state.SkipWithError("no X display");
    return;
  }
  penOn(1000);
  v->resetView();
  pump();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (n % 40 == 0) {
      if (n) v->leftButtonUp(at(v, wave(39, n / 40)));
      pump();
      v->leftButtonDown(at(v, wave(0, n / 40)));
    }
    TMouseEvent e = at(v, wave(n % 40 + 1, n / 40));
    ++n;
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    v->leftButtonDrag(e);
    glFinish();
    state.SetIterationTime(seconds(t0));
  }
  v->leftButtonUp(at(v, wave(39, n / 40)));
  pump();
}
BENCHMARK(BM_PenDragToRibbon)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the release reaching the viewer to the viewer repainted with the new
// stroke, on drawings of 1,000 and 20,000 strokes.
static void BM_PenReleaseToRepaint(benchmark::State &state) {
  TViewer *v = viewer();
  if (!v) {
    state.SkipWithError("no X display");
    return;
  }
  const int strokes = int(state.range(0));
  penOn(strokes);
  v->resetView();
  pump();
  int n = 0;
  double releaseSeconds = 0, totalSeconds = 0, threadMs = 0;
  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    v->leftButtonDown(at(v, wave(0, n)));
    for (int i = 1; i < 40; ++i) v->leftButtonDrag(at(v, wave(i, n)));
    // The drag's ribbon done on the renderer and shown by the X server:
    // a user's drag leaves them the time between its events.
    glFinish();
    XSync(ws::display(), False);
    TMouseEvent e = at(v, wave(39, n));
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = threadMilliseconds();
    const long faults0 = minorFaults();
    v->leftButtonUp(e);
    releaseSeconds += seconds(t0);
    pump();
    glFinish();
    totalSeconds += seconds(t0);
    threadMs += threadMilliseconds() - cpu0;
    faults += minorFaults() - faults0;
    state.SetIterationTime(seconds(t0));
    state.PauseTiming();
    TUndoManager::manager()->undo();
    v->invalidate();
    pump();
    glFinish();
    ++n;
    state.ResumeTiming();
  }
  // The release alone (fit, fills, stroke, record), before the repaint.
  const double runs = double(std::max<int64_t>(1, state.iterations()));
  state.counters["release ms"] = 1000 * releaseSeconds / runs;
  // The GUI thread's share (the renderer's threads left out).
  state.counters["gui_thread_cpu_ms"] = threadMs / runs;
  // Fresh pages touched: blocks allocated anew at each repaint.
  state.counters["minor_faults"] = double(faults) / runs;
  benchsupport::reportGoal(state, 1000 * totalSeconds / runs, strokes > 1000 ? 16 : 8);
}
BENCHMARK(BM_PenReleaseToRepaint)->Arg(1000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor under the release: the viewer repainted with nothing changed
// (its kept triangles drawn again).
static void BM_PenViewerRepaintUnchanged(benchmark::State &state) {
  TViewer *v = viewer();
  if (!v) {
    state.SkipWithError("no X display");
    return;
  }
  penOn(1000);
  v->resetView();
  pump();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    v->invalidate();
    pump();
    glFinish();
    state.SetIterationTime(seconds(t0));
  }
}
BENCHMARK(BM_PenViewerRepaintUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond);


namespace {

// Bytes the allocator holds for the program (small blocks and mapped ones).
double heapBytes() {
  struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd);
}

// Stroke n of a drawing session: a wavy line of 40 points in its own cell of
// a 40-column grid, crossing its neighbours' ends.
TPointD cellWave(int i, int n) {
  const TPointD c((n % 40) * 16.0 - 320, (n / 40) * 19.0 - 240);
  return c + TPointD(-12 + i * 0.6, 4 * std::sin(i * 0.4 + n));
}

}  // namespace

// What a drawn stroke keeps: 1,000 and 20,000 strokes drawn with the pen
// through its tool path on an empty drawing, as a user draws them one after
// another. Reported per stroke: everything, and the undo list's share; a
// stroke keeps no more in a long session than in a short one.
static void BM_PenStrokeMemory(benchmark::State &state) {
  const int Strokes = int(state.range(0));
  double perStroke = 0, undoPerStroke = 0;
  for (auto _ : state) {
    TTool *pen = penOn(0);
    TMouseEvent e(TPoint(0, 0), 200, 0);
    malloc_trim(0);
    const double before = heapBytes();
    for (int n = 0; n < Strokes; ++n) {
      pen->leftButtonDown(cellWave(0, n), e);
      for (int i = 1; i < 40; ++i) pen->leftButtonDrag(cellWave(i, n), e);
      pen->leftButtonUp(cellWave(39, n), e);
    }
    const double drawn = heapBytes();
    TUndoManager::manager()->reset();
    const double withoutUndo = heapBytes();
    perStroke = (drawn - before) / Strokes;
    undoPerStroke = (drawn - withoutUndo) / Strokes;
  }
  state.counters["undo_bytes_per_stroke"] = undoPerStroke;
  benchsupport::reportGoal(state, perStroke / 1024, 8, "KB_per_stroke");
}
BENCHMARK(BM_PenStrokeMemory)->Arg(1000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first 500 of those strokes drawn in a level viewer on screen, each
// shown before the next: the viewer's kept pictures and triangles count too
// (the pictures' share beside).
static void BM_PenStrokeMemoryShown(benchmark::State &state) {
  TViewer *v = viewer();
  if (!v) {
    state.SkipWithError("no X display");
    return;
  }
  constexpr int Strokes = 500, Warm = 50;
  double perStroke = 0, picturesPerStroke = 0;
  for (auto _ : state) {
    penOn(0);
    v->resetView();
    pump();
    double before = 0, picturesBefore = 0;
    for (int n = 0; n < Strokes; ++n) {
      // Measured from the 50th stroke on: the first ones also pay what a
      // viewer makes once (pictures, the renderer's buffers).
      if (n == Warm) {
        malloc_trim(0);
        before = heapBytes();
        picturesBefore = double(v->getPaintCache()->getBytes());
      }
      v->leftButtonDown(at(v, cellWave(0, n)));
      for (int i = 1; i < 40; ++i) v->leftButtonDrag(at(v, cellWave(i, n)));
      v->leftButtonUp(at(v, cellWave(39, n)));
      pump();
    }
    perStroke = (heapBytes() - before) / (Strokes - Warm);
    picturesPerStroke = (double(v->getPaintCache()->getBytes()) - picturesBefore) / (Strokes - Warm);
  }
  state.counters["picture_bytes_per_stroke"] = picturesPerStroke;
  benchsupport::reportGoal(state, perStroke / 1024, 8, "KB_per_stroke");
}
BENCHMARK(BM_PenStrokeMemoryShown)->Iterations(1)->Unit(benchmark::kMillisecond);

// The view tools on the level viewer: one pan step and one zoom step of a
// drag, from the tool's drag event to the repainted viewer, over the
// 1,000-stroke drawing. Needs an X display with OpenGL (run under xvfb-run;
// llvmpipe by LIBGL_ALWAYS_SOFTWARE=1).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>

#include "benchdrawings.h"
#include "levelset.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tmainshell.h"
#include "tmouseevent.h"
#include "tscenemodel.h"
#include "ttoolmanager.h"
#include "tviewer.h"
#include "twidgetimp.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "viewtools.h"
#include "wsmessagebox.h"
#include "wswindow.h"

#include <X11/Xlib.h>

namespace {

class ViewerShell final : public TMainshell {
public:
  ViewerShell() : TMainshell("kovbench viewer shell") {}
  TViewer *viewer = nullptr;
  std::string getEnvPrefix() override { return "KovBenchViewer"; }
  void init() override {
    viewer = new TViewer(this);
    viewer->setPlacement(TRect(0, 0, 799, 639));
  }
  bool beforeShow() override { return false; }
};

ViewerShell *g_shell = nullptr;
long long g_clock = 0;

void pump() {
  ws::flush();
  XSync(ws::display(), False);
  ws::Message m;
  while (ws::peekMessage(m, 0, true) && m.kind != ws::MsgQuit) TWidgetImp::runMessage(m);
}

// Paints what waits and waits until the picture is on the screen.
void repaint() {
  g_shell->viewer->invalidate();
  TWidget::processAllPendingMessages();
  g_shell->viewer->makeCurrent();
  glFinish();
  XSync(ws::display(), False);
}

bool start() {
  static bool ok = [] {
    std::string dir = std::filesystem::temp_directory_path() / "kovbench-viewtools";
    std::filesystem::create_directories(dir);
    setenv("KOVSTUDIO_ROOT", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    if (!ws::open()) return false;
    ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
    auto &shell = *new ViewerShell;
    g_shell = &shell;
    TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
    if (!shell.getImp()) return false;
    ws::showWindow(TWidgetImp::getMainWindow(), ws::ShowNormal);
    TApplication *app = TApplication::instance();
    TVectorPalette *palette = app->getScene().getPalette();
    int styles[5];
    for (int i = 0; i < 5; ++i) styles[i] = palette->addStyle(TPixelRGBM32(40 * i + 30, 200 - 35 * i, 90 + 30 * i));
    TLevelP level = new TLevel();
    level->setFrame(TFrameId(1), TImageP(thousandStrokes(palette, styles, 7).getPointer()));
    TXshLevel *xl = app->getScene().getLevelSet()->createLevelNamed(L"bench", level);
    app->getXsheet()->setCell(0, 1, TXshCell(TXshLevelP(xl), TFrameId(1)));
    app->setCurrentCell(0, 1);
    for (int i = 0; i < 20; ++i) pump();
    g_shell->viewer->resetView();
    ViewToolStopWatch::setTestClock(&g_clock);
    repaint();
    return true;
  }();
  return ok;
}

TTool *useTool(const char *id) {
  TToolManager::instance()->setCurrentTool(id);
  TTool *tool = TToolManager::instance()->getCurrentTool();
  tool->m_viewer = g_shell->viewer;
  return tool;
}

// One accepted pan step (the throttle's 10 ms have passed) to the picture.
void BM_PanStepToRepaintedViewer(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no X display");
    return;
  }
  TTool *pan = useTool("T_Pan");
  pan->leftButtonDown(TPointD(), TMouseEvent(400, 320));
  int x = 400, dx = 2;
  for (auto _ : state) {
    g_clock += PanTool::Period;
    if (x > 480 || x < 320) dx = -dx;
    x += dx;
    pan->leftButtonDrag(TPointD(), TMouseEvent(x, 320));
    repaint();
  }
  pan->leftButtonUp(TPointD(), TMouseEvent(x, 320));
}
BENCHMARK(BM_PanStepToRepaintedViewer)->Unit(benchmark::kMillisecond);

// One zoom step of a pixel, up and down in turn, to the picture.
void BM_ZoomStepToRepaintedViewer(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no X display");
    return;
  }
  g_shell->viewer->resetView();
  TTool *zoom = useTool("T_Zoom");
  zoom->leftButtonDown(TPointD(), TMouseEvent(400, 320));
  int y = 320, dy = 1;
  for (auto _ : state) {
    dy = -dy;
    y += dy;
    zoom->leftButtonDrag(TPointD(), TMouseEvent(400, y));
    repaint();
  }
  zoom->leftButtonUp(TPointD(), TMouseEvent(400, y));
}
BENCHMARK(BM_ZoomStepToRepaintedViewer)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The repaint alone, for comparison with the steps above.
void BM_ViewerRepaintWithoutViewChange(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no X display");
    return;
  }
  for (auto _ : state) repaint();
}
BENCHMARK(BM_ViewerRepaintWithoutViewChange)->Unit(benchmark::kMillisecond);

}  // namespace

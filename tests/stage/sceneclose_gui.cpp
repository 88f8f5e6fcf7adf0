// A scene closed with two level view panes, one shown and one of a room
// switched away: both viewers' contexts go (with what the renderer kept in
// them for the closed scene's drawings); the shown one paints the next
// scene with a new context, pixel for pixel as before.
#include "mainviewer.h"

#include <gtest/gtest.h>

#include <memory>

#include "drawings.h"
#include "stagetestutil.h"
#include "tapplication.h"
#include "tgledgecoverage.h"
#include "tofflinegl.h"
#include "tviewer.h"
#include "txsheet.h"
#include "viewerpaintcache.h"
// Last: the X headers define None.
#include "../toolkit/core/toolkitrun.h"
#include "viewergrab.h"

namespace {

using namespace toolkitrun;
using namespace stagetest;

struct Scene {
  Level level{L"A"};
  Drawing drawing;
  // A red square in row 1 of column 1, the row current.
  Scene() {
    const int fill = drawing.style(TPixelRGBM32(200, 40, 0));
    drawing.fillPolygon(square(TPointD(20, 10), 60), fill, fill, 3);
    level.add(1, drawing.image.getPointer());
    TApplication::instance()->getXsheet()->setCell(0, 0, level.cell(1));
    TApplication::instance()->setCurrentRow(0);
  }
};

TEST(SceneClose, DropsEveryViewersContextAndPaintsTheNextSceneWithANewOne) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static MainViewer *shown = nullptr, *hidden = nullptr;
    static std::unique_ptr<Scene> scene;
    static std::unique_ptr<Grab> before;
    static std::size_t programs = 0;
    auto kept = [](MainViewer *pane) {
      TViewerPaintCache *cache = pane->getViewer()->getPaintCache();
      return cache ? cache->getCount() : 0;
    };
    shell.onInit = [](StepShell &s) {
      shown = static_cast<MainViewer *>(TFrame::create(&s, "P_LevelView", TFrame::TitleText));
      shown->setPlacement(TRect(10, 10, 409, 309));
      hidden = static_cast<MainViewer *>(TFrame::create(&s, "P_LevelView", TFrame::TitleText));
      hidden->setPlacement(TRect(420, 10, 619, 209));
      scene = std::make_unique<Scene>();
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(hidden->getViewer())) && shown->getViewer()->getLx() > 300; },
        [] {
          for (MainViewer *pane : {shown, hidden}) {
            pane->activate();
            pane->getViewer()->invalidate();
          }
          return true;
        },
        [kept] { return kept(shown) > 0 && kept(hidden) > 0; },
        settled(),
        [] {
          before = std::make_unique<Grab>(shown->getViewer());
          hidden->deactivate();
          hidden->hide();
          // Counted without the offscreen context's program.
          TOfflineGL::releaseDriverMemory();
          programs = tglEdgeCoveragePrograms();
          TApplication::instance()->resetScene();
          record("programsDropped", long(programs) - long(tglEdgeCoveragePrograms()));
          record("shownContext", shown->getViewer()->hasContext());
          scene = std::make_unique<Scene>();
          shown->getViewer()->invalidate();
          return true;
        },
        [kept] { return kept(shown) > 0; },
        settled(),
        [] {
          record("differing", differing(*before, Grab(shown->getViewer())));
          record("shownContextAfter", shown->getViewer()->hasContext());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["programsDropped"], "2") << "the shown viewer's and the hidden one's";
  EXPECT_EQ(run["shownContext"], "0");
  EXPECT_EQ(run["shownContextAfter"], "1");
  EXPECT_EQ(run["differing"], "0");
}

}  // namespace

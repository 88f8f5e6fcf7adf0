// The level view pane's kept picture after edits with the tools, driven by
// XTest: a pen stroke splitting fills, the eraser taking strokes away, a
// fill, and undo and redo. The picture shown after each edit (the kept one
// patched where the tool asked, or drawn again from the kept triangles) has
// the pixels of the picture drawn whole into an emptied cache.
#include "mainviewer.h"
#include "tviewer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "../toolkit/core/toolkitrun.h"
#include "../tools/tooltest.h"
#include "drawings.h"
#include "tapplication.h"
#include "tframe.h"
#include "tgl.h"
#include "tregion.h"
#include "tstroke.h"
#include "ttoolmanager.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "viewergrab.h"
#include "viewerpaintcache.h"

namespace {

using namespace toolkitrun;
using namespace stagetest;
using tooltest::currentVectorImage;

// What the drawing holds: strokes by identity and version, regions by
// serial and style.
std::uint64_t signature(const TVectorImageP &image) {
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int i = 0; i < image->getStrokeCount(); ++i) {
    add(std::uint64_t(image->getStroke(i)->getId()));
    add(image->getStroke(i)->getVersion());
  }
  for (int i = 0; i < image->getRegionCount(); ++i) {
    add(std::uint64_t(image->getRegion(i)->getSerial()));
    add(std::uint64_t(image->getRegion(i)->getStyle()));
  }
  return h;
}

struct Edit {
  std::string name;
  const char *tool;     // the tool dragged with; null for undo and redo
  std::vector<TPointD> drag;
  int undos = 0;        // negative: redos
};

// Squares side by side, two filled, and strokes across them.
void drawScene(int line, int fillA, int fillB) {
  TVectorImageP image = currentVectorImage();
  auto add = [&](const std::vector<TPointD> &points, bool closed, double thick) {
    std::vector<TThickPoint> cps;
    for (size_t i = 0; i < points.size(); ++i) {
      if (i > 0) cps.push_back(TThickPoint(0.5 * (points[i - 1] + points[i]), thick));
      cps.push_back(TThickPoint(points[i], thick));
    }
    if (closed) {
      cps.push_back(TThickPoint(0.5 * (points.back() + points.front()), thick));
      cps.push_back(TThickPoint(points.front(), thick));
    }
    TStroke *s = new TStroke(cps);
    s->setSelfLoop(closed);
    s->setStyle(line);
    image->addStroke(s);
  };
  for (double cx : {-150.0, 0.0, 150.0}) add(square(TPointD(cx, 50), 60), true, 2);
  add({TPointD(-260, -100), TPointD(260, -100)}, false, 3);
  add({TPointD(-260, -200), TPointD(-40, -20), TPointD(240, -180)}, false, 1.5);
  image->findRegions();
  image->fill(TPointD(-150, 50), fillA);
  image->fill(TPointD(0, 50), fillB);
}

}  // namespace

TEST(ViewerKeptPicture, EditsShowTheWholePicture) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static int fillC = 0;
    static int paints = 0;
    static std::uint64_t painted = 0, before = 0;
    static long derived = 0;
    static std::map<std::string, Grab> shots;
    // The pointer over a world point.
    static auto pointAt = [](const TPointD &p) {
      const TPoint w = viewer->worldToWin(p);
      moveTo(viewer, w.x, viewer->getLy() - 1 - w.y);
    };
    static const std::vector<Edit> edits = {
        {"pen", "T_Pen", {{-240, 30}, {-180, 40}, {-120, 50}, {-60, 60}, {0, 65}, {60, 70}}},
        {"eraser", "T_Eraser", {{-10, -70}, {-5, -100}, {0, -130}}},
        {"fill", "T_Fill", {{150, 50}}},
        {"undoFill", nullptr, {}, 1},
        {"undoEraser", nullptr, {}, 1},
        {"redo", nullptr, {}, -2},
    };
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(1);
      TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
      const int line = palette->addStyle(TPixelRGBM32(30, 30, 160));
      const int fillA = palette->addStyle(TPixelRGBM32(0, 200, 60));
      const int fillB = palette->addStyle(TPixelRGBM32(230, 120, 0, 200));
      fillC = palette->addStyle(TPixelRGBM32(200, 40, 200));
      currentVectorImage()->setPalette(palette);
      drawScene(line, fillA, fillB);
      TApplication::instance()->setCurrentStyleIndex(line);
      auto *pane = static_cast<MainViewer *>(TFrame::create(&s, "P_LevelView", TFrame::TitleText));
      pane->setPlacement(TRect(10, 10, 849, 709));
      pane->activate();
      viewer = pane->getViewer();
      viewer->setPaintListener([](int, double) {
        ++paints;
        painted = signature(currentVectorImage());
      });
    };
    // Painted since the drawing last changed, once it changed.
    auto shown = [] {
      const std::uint64_t now = signature(currentVectorImage());
      return now != before && painted == now;
    };
    // The kept pictures and triangles dropped, the whole picture drawn
    // afresh and grabbed.
    auto whole = [](const std::string &name) {
      return std::vector<Step>{
          [] {
            viewer->makeCurrent();
            viewer->getPaintCache()->release();
            tglReleaseKeptTriangles();
            paints = 0;
            viewer->invalidate();
            return true;
          },
          [name] {
            if (paints == 0) return false;
            shots.insert_or_assign(name, Grab(viewer));
            derived = viewer->getPaintCache()->getDerived();
            return true;
          },
      };
    };
    std::vector<Step> &steps = shell.steps;
    steps = {
        [] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() > 700; },
        [] {
          viewer->resetView();
          paints = 0;
          return true;
        },
        [] { return paints > 0 && viewer->getPaintCache(); },
    };
    for (Step &s : whole("start.whole")) steps.push_back(s);
    for (const Edit &edit : edits) {
      steps.push_back([&edit] {
        before = signature(currentVectorImage());
        if (edit.tool) {
          TApplication::instance()->setCurrentStyleIndex(fillC);
          TToolManager::instance()->setCurrentTool(edit.tool);
          viewer->onToolChanged();
          pointAt(edit.drag.front());
          press(1, true);
          return true;
        }
        // As the shell's undo and redo do: the pane repaints on the change.
        for (int i = 0; i < edit.undos; ++i) TUndoManager::manager()->undo();
        for (int i = 0; i < -edit.undos; ++i) TUndoManager::manager()->redo();
        notifyStageChange();
        return true;
      });
      if (edit.tool) {
        for (size_t i = 1; i < edit.drag.size(); ++i)
          steps.push_back([&edit, i] {
            pointAt(edit.drag[i]);
            return true;
          });
        steps.push_back([] {
          press(1, false);
          return true;
        });
      }
      steps.push_back(shown);
      steps.push_back([&edit] {
        shots.insert_or_assign(edit.name, Grab(viewer));
        record(edit.name + ".patched", viewer->getPaintCache()->getDerived() > derived);
        return true;
      });
      for (Step &s : whole(edit.name + ".whole")) steps.push_back(s);
    }
    steps.push_back([] {
      std::string previous = "start";
      for (const Edit &edit : edits) {
        record(edit.name + ".diff", differing(shots.at(edit.name), shots.at(edit.name + ".whole")));
        record(edit.name + ".changed", differing(shots.at(previous + ".whole"), shots.at(edit.name + ".whole")) > 50);
        previous = edit.name;
      }
      record("redoneAsFilled", differing(shots.at("redo.whole"), shots.at("fill.whole")));
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  for (const char *edit : {"pen", "eraser", "fill", "undoFill", "undoEraser", "redo"}) {
    SCOPED_TRACE(edit);
    EXPECT_EQ(run[std::string(edit) + ".diff"], "0");
    EXPECT_EQ(run[std::string(edit) + ".changed"], "1");
  }
  // The pen asks for the part it changed: the kept picture is patched. The
  // others repaint the whole view from the kept triangles, changed in place.
  EXPECT_EQ(run["pen.patched"], "1");
  EXPECT_EQ(run["redoneAsFilled"], "0");
}

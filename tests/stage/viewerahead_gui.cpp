// Playing in a viewer under X: the next rows' pictures drawn ahead in
// slices of one stage item between ticks (a mask group, then single
// players) show the pixels of a direct paint of each row, as does the
// kept copy of a row painted straight; a drawing edited while its row's
// picture is half drawn shows the edit, as a picture drawn at rest does.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>

#include "../toolkit/core/toolkitrun.h"
#include "drawings.h"
#include "stagetestutil.h"
#include "tapplication.h"
#include "txshcolumn.h"
#include "viewergrab.h"
#include "viewerpaintcache.h"

namespace {

using namespace toolkitrun;
using namespace stagetest;

constexpr int Rows = 5;

}  // namespace

TEST(ViewerDrawingAhead, SlicedPicturesMatchDirectPaints) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static std::list<Level> levels;
    static std::list<Drawing> drawings;
    static std::map<std::string, std::uint64_t> shots;
    static int paints = 0, paintsBefore = 0;
    static long missesBefore = 0;
    static Drawing *edited = nullptr;  // row 4's drawing of column 3
    shell.onInit = [](StepShell &s) {
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(10, 10, 309, 249));
      viewer->setPaintListener([](int, double) { ++paints; });
      TXsheet *sheet = TApplication::instance()->getXsheet();
      // Column 0 masks column 1 to a disk; columns 1 to 3 change every row.
      Drawing &mask = drawings.emplace_back();
      const int blue = mask.style(TPixelRGBM32(0, 0, 255));
      mask.fillDisk(TPointD(0, 0), 90, blue, blue, 1);
      Level &maskLevel = levels.emplace_back(L"M");
      maskLevel.add(1, mask.image.getPointer());
      for (int c = 1; c <= 3; ++c) {
        Level &level = levels.emplace_back(L"C" + std::to_wstring(c));
        for (int r = 0; r < Rows; ++r) {
          Drawing &d = drawings.emplace_back();
          const int fill = d.style(TPixelRGBM32(60 * c, 40 * r, 200 - 50 * c));
          d.fillPolygon(square(TPointD(-100 + 30 * r + 20 * c, 40 * c - 80), 60), fill, fill, 2);
          d.line({{-140.0, -90.0 + 20 * c}, {140, 60.0 - 25 * r}}, fill, 3);
          level.add(r + 1, d.image.getPointer());
          sheet->setCell(r, c, level.cell(r + 1));
          if (c == 3 && r == 4) edited = &d;
        }
      }
      for (int r = 0; r < Rows; ++r) sheet->setCell(r, 0, maskLevel.cell(1));
      sheet->setColumnStatus(0, TXshColumn::MaskMode);
      TApplication::instance()->setCurrentRow(0);
      viewer->enablePaintCache(false);
      // One stage item a slice, slices 40 ms apart.
      viewer->setAheadSlices(0, 40);
    };
    auto show = [](int row) {
      return [row] {
        paintsBefore = paints;
        missesBefore = viewer->getPaintCache() ? viewer->getPaintCache()->getMisses() : 0;
        TApplication::instance()->setCurrentRow(row);
        viewer->invalidate();
        return true;
      };
    };
    auto painted = [] { return paints > paintsBefore; };
    auto shot = [](const std::string &name) {
      return [name] {
        shots[name] = hashOf(Grab(viewer));
        return true;
      };
    };
    // The rows after `row` drawn ahead: nothing left open.
    auto drawnAhead = [](int row) {
      return [row] {
        TViewerPaintCache *cache = viewer->getPaintCache();
        return !cache->hasOpenPicture() && cache->getMisses() >= std::min(row + 3, Rows);
      };
    };
    shell.steps = {[] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 300; }};
    for (int r = 0; r < Rows; ++r) {
      shell.steps.push_back(show(r));
      shell.steps.push_back(painted);
      shell.steps.push_back(shot("direct" + std::to_string(r)));
    }
    shell.steps.push_back([] {
      viewer->enablePaintCache(true);
      TApplication::instance()->setPlaying(true);
      return true;
    });
    for (int r = 0; r < 4; ++r) {
      shell.steps.push_back(show(r));
      shell.steps.push_back(painted);
      shell.steps.push_back([r] {
        // Row 0 is drawn in its paint; the others were drawn ahead.
        if (r > 0) record("foundAhead" + std::to_string(r), viewer->getPaintCache()->getMisses() == missesBefore);
        return true;
      });
      shell.steps.push_back(shot("ahead" + std::to_string(r)));
      if (r == 2)
        // Row 4's picture is begun while row 2 shows; its drawing of
        // column 3 changes before the picture is whole.
        shell.steps.push_back([] {
          if (!viewer->getPaintCache()->hasOpenPicture()) return false;
          edited->line({{-120, 100}, {120, 100}}, edited->style(TPixelRGBM32(0, 150, 0)), 12);
          return true;
        });
      shell.steps.push_back(drawnAhead(r));
    }
    shell.steps.push_back([] {
      // Three pictures drawn ahead, each in three slices or more.
      record("slices", viewer->getAheadSlices() >= 9);
      return true;
    });
    shell.steps.push_back(show(4));
    shell.steps.push_back(painted);
    shell.steps.push_back([] {
      record("foundAhead4", viewer->getPaintCache()->getMisses() == missesBefore);
      return true;
    });
    shell.steps.push_back(shot("edited4"));
    // Row 0, painted straight to the window when playing began, comes
    // back from its kept copy.
    shell.steps.push_back(show(0));
    shell.steps.push_back(painted);
    shell.steps.push_back([] {
      record("foundKept0", viewer->getPaintCache()->getMisses() == missesBefore);
      return true;
    });
    shell.steps.push_back(shot("kept0"));
    // The edited row drawn at rest into an emptied cache.
    shell.steps.push_back([] {
      TApplication::instance()->setPlaying(false);
      viewer->makeCurrent();
      viewer->getPaintCache()->release();
      return true;
    });
    shell.steps.push_back(show(4));
    shell.steps.push_back(painted);
    shell.steps.push_back(shot("built4"));
    shell.steps.push_back([] {
      for (int r = 0; r < 4; ++r)
        record("same" + std::to_string(r),
               shots["ahead" + std::to_string(r)] == shots["direct" + std::to_string(r)]);
      record("kept0", shots["kept0"] == shots["direct0"]);
      record("editShown", shots["edited4"] == shots["built4"] && shots["edited4"] != shots["direct4"]);
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  for (int r = 1; r < Rows; ++r) EXPECT_EQ(run["foundAhead" + std::to_string(r)], "1") << r;
  EXPECT_EQ(run["slices"], "1");
  for (int r = 0; r < 4; ++r) EXPECT_EQ(run["same" + std::to_string(r)], "1") << r;
  EXPECT_EQ(run["foundKept0"], "1");
  EXPECT_EQ(run["kept0"], "1");
  EXPECT_EQ(run["editShown"], "1");
}

// The stage painted in an OpenGL area of a running toolkit: masks need the
// window's stencil buffer as they need the offscreen one's.
#include "tglarea.h"

#include <gtest/gtest.h>

#include <list>

#include "../toolkit/core/toolkitrun.h"
#include "drawings.h"
#include "stagepainter.h"
#include "stagetestutil.h"
#include "txshcolumn.h"

namespace {

using namespace toolkitrun;
using namespace stagetest;

// Column 0 masks column 1 to a disk of radius 20 around (-30, 0); column 2
// is a small red square at (40, 20), unmasked.
class StageArea final : public TGLArea {
public:
  StageArea(TWidget *parent) : TGLArea(parent, "stage") {
    Drawing disk;
    const int blue = disk.style(TPixelRGBM32(0, 0, 255));
    disk.fillDisk(TPointD(-30, 0), 20, blue, blue, 1);
    expose(0, disk);
    sheet->setColumnStatus(0, TXshColumn::MaskMode);
    Drawing big;
    const int green = big.style(TPixelRGBM32(0, 255, 0));
    big.fillPolygon(square(TPointD(0, 0), 60), green, green, 1);
    expose(1, big);
    Drawing small;
    const int red = small.style(TPixelRGBM32(255, 0, 0));
    small.fillPolygon(square(TPointD(40, 20), 6), red, red, 1);
    expose(2, small);
  }
  int draws = 0;
  void draw() override {
    TGLArea::draw();
    Stage::OpenGlPainter painter{TAffine(), TRect()};
    visitStage(painter, sheet.getPointer(), 0, -1, OnionSkinMask(), false);
    ++draws;
  }

private:
  void expose(int c, const Drawing &d) {
    levels.emplace_back(L"L" + std::to_wstring(c));
    levels.back().add(1, d.image.getPointer());
    sheet->setCell(0, c, levels.back().cell(1));
  }
  TXsheetP sheet = new TXsheet();
  std::list<Level> levels;
};

}  // namespace

TEST(StagePainterInAWindow, MasksClipThroughTheWindowStencil) {
  ChildRun run = runChild([] {
    static StepShell shell;
    StageArea *area = nullptr;
    shell.onInit = [&](StepShell &s) {
      area = new StageArea(&s);
      area->setPlacement(TRect(10, 10, 209, 159));
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)) && area->draws > 0; },
        [&] {
          // The origin is the area's centre (100, 75).
          record("inside", hex(pixel(area, 100 - 30, 75)));
          record("outside", hex(pixel(area, 100 + 10, 75 - 30)));
          record("unmasked", hex(pixel(area, 100 + 40, 75 + 20)));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["inside"], "00ff00");
  EXPECT_EQ(run["outside"], "999999");  // the area's grey: neither mask nor square shows
  EXPECT_EQ(run["unmasked"], "ff0000");
}

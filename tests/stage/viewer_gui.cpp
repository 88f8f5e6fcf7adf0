// The level viewer in a running toolkit, driven by XTest: the camera frame
// on screen, zoom, pan and fit, and a recording tool that gets the mouse in
// world coordinates, draws feedback and is picked.
#include "tviewer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <sstream>

#include "../toolkit/core/toolkitrun.h"
#include "drawings.h"
#include "stagetestutil.h"
#include "tapplication.h"
#include "tgl.h"
#include "ttoolmanager.h"
#include "viewergrab.h"
#include "viewerpaintcache.h"
#include "txshcolumn.h"

namespace {

using namespace toolkitrun;
using namespace stagetest;

// Logs what it gets; draws a pickable square named 42 around (100, 80)
// when picked, and a blue square around (-150, -100) as its overlay once
// asked to.
class RecordingTool final : public TTool {
public:
  RecordingTool() : TTool("T_ViewerTest") { bind(-1); }
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 7; }
  void leftButtonDown(const TPointD &p, const TMouseEvent &) override {
    log("down", p);
    lockedAtPress = TToolManager::instance()->isLocked();
  }
  void leftButtonUp(const TPointD &p, const TMouseEvent &) override { log("up", p); }
  void onEnter() override { events << "enter;"; }
  void draw() override {
    if (m_picking) {
      glPushName(42);
      tglFillRect(TRectD(90, 70, 110, 90));
      glPopName();
    } else if (overlay) {
      drawFeedback();
    }
  }
  static void drawFeedback() {
    glColor3d(0, 0, 1);
    tglFillRect(TRectD(-160, -110, -140, -90));
  }
  void log(const char *what, const TPointD &p) {
    events << what << "(" << std::lround(p.x) << "," << std::lround(p.y) << ");";
  }
  std::ostringstream events;
  bool lockedAtPress = false;
  bool overlay = false;
};

std::string point(const TPointD &p) {
  std::ostringstream out;
  out.precision(3);
  out << std::fixed << p.x << "," << p.y;
  return out.str();
}

constexpr uint32_t Red = 0xff0000;

}  // namespace

// An 800 x 640 viewer fitted to the default 640 x 480 camera shows it at
// zoom 1 around the window centre (400, 320).
TEST(ViewerInAWindow, CameraFrameZoomPanFitAndToolHost) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static RecordingTool tool;
    static TViewer *viewer = nullptr;
    static Level level(L"A");
    shell.onInit = [](StepShell &s) {
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(10, 10, 809, 649));
      // A drawing in column 1 (the current column) at row 0.
      Drawing d;
      d.fillPolygon(square(TPointD(0, 0), 30), d.style(TPixelRGBM32(0, 200, 0)), 1, 1);
      level.add(1, d.image.getPointer());
      TApplication::instance()->getXsheet()->setCell(0, 1, level.cell(1));
      TApplication::instance()->setCurrentRow(0);
      TToolManager::instance()->setCurrentTool("T_ViewerTest");
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 800; },
        [] {
          viewer->resetView();
          return true;
        },
        wait(300),
        [] {
          Grab g(viewer);
          record("zoom", viewer->getViewState().zoom);
          // The four dashed sides, about half of each side's pixels red.
          record("left", g.countNear(80, 80, 80, 560, Red) * 100 / 481);
          record("right", g.countNear(720, 80, 720, 560, Red) * 100 / 481);
          record("bottom", g.countNear(80, 80, 720, 80, Red) * 100 / 641);
          record("top", g.countNear(80, 560, 720, 560, Red) * 100 / 641);
          record("outsideFrame", g.countNear(60, 60, 60, 580, Red));
          // The centre cross: half sizes 16 x 12.
          record("cross", g.countIn(383, 307, 417, 333, Red));
          record("crossCorners", g.countIn(392, 316, 408, 324, Red) > 0);
          record("crossEnd", g.countIn(419, 309, 440, 350, Red));
          record("drawing", hex(g.at(400 + 10, 320 + 10)));
          return true;
        },
        // The wheel zooms about the pointer.
        [] {
          moveTo(viewer, 600, 400);
          record("before", point(viewer->winToWorld(TPoint(600, 400))));
          press(4, true);
          press(4, false);
          return true;
        },
        wait(200),
        [] {
          record("wheelZoom", std::to_string(viewer->getViewState().zoom * 1e6));
          record("after", point(viewer->winToWorld(TPoint(600, 400))));
          tap(XK_0);
          return true;
        },
        wait(200),
        [] {
          record("fitZoom", viewer->getViewState().zoom);
          record("fitPan", point(viewer->getViewState().pan));
          // A middle drag pans by the pointer's move.
          moveTo(viewer, 400, 320);
          press(2, true);
          return true;
        },
        wait(50),
        [] {
          moveTo(viewer, 430, 330);
          return true;
        },
        wait(50),
        [] {
          moveTo(viewer, 450, 300);
          return true;
        },
        wait(50),
        [] {
          press(2, false);
          return true;
        },
        wait(100),
        [] {
          record("pan", point(viewer->getViewState().pan));
          tap(XK_0);
          return true;
        },
        wait(200),
        // The tool: entered, a press and release in world coordinates.
        [] {
          moveTo(viewer, 300, 200);
          return true;
        },
        wait(100),
        [] {
          record("cursor", viewer->getCurrentCursor());
          record("active", viewer->isToolActive());
          moveTo(viewer, 500, 400);
          press(1, true);
          return true;
        },
        wait(100),
        [] {
          press(1, false);
          return true;
        },
        wait(100),
        [] {
          record("events", tool.events.str());
          record("lockedAtPress", tool.lockedAtPress);
          record("lockedAfter", TToolManager::instance()->isLocked());
          record("pickHit", tool.pick(TPoint(500, 400)));
          record("pickMiss", tool.pick(TPoint(100, 100)));
          record("pickingAfter", tool.m_picking);
          // Feedback straight into the front buffer, over the picture.
          viewer->beginFrontDraw();
          RecordingTool::drawFeedback();
          viewer->endFrontDraw();
          return true;
        },
        wait(100),
        [] {
          Grab g(viewer);
          record("feedback", hex(g.at(400 - 150, 320 - 100)));
          record("frameKept", g.countNear(80, 80, 80, 560, Red) > 100);
          // The next paint draws it again, as the overlay.
          tool.overlay = true;
          viewer->invalidate();
          return true;
        },
        wait(300),
        [] {
          Grab g(viewer);
          record("overlay", hex(g.at(400 - 150, 320 - 100)));
          // Column 1 gets locked while the pointer stays inside: the next
          // press does not reach the tool, the pointer shows cursor 4.
          TApplication::instance()->getXsheet()->getColumn(1)->setStatus(TXshColumn::Locked);
          tool.events.str("");
          press(1, true);
          return true;
        },
        wait(100),
        [] {
          record("lockedCursor", viewer->getCurrentCursor());
          record("managerLockedOnLocked", TToolManager::instance()->isLocked());
          press(1, false);
          return true;
        },
        wait(100),
        [] {
          record("lockedEvents", tool.events.str());
          record("unlockedAfterRelease", !TToolManager::instance()->isLocked());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["zoom"], "1");
  // Dashes of two pixels on, two off.
  for (const char *side : {"left", "right", "bottom", "top"}) {
    EXPECT_GE(std::stoi(run[side]), 45) << side;
    EXPECT_LE(std::stoi(run[side]), 55) << side;
  }
  EXPECT_EQ(run["outsideFrame"], "0");
  EXPECT_GE(std::stoi(run["cross"]), 24);
  EXPECT_LE(std::stoi(run["cross"]), 48);
  EXPECT_EQ(run["crossCorners"], "1");
  EXPECT_EQ(run["crossEnd"], "0");
  EXPECT_EQ(run["drawing"], "00c800");

  // e^0.12 for one notch of 120; the world point under the pointer stays.
  EXPECT_NEAR(std::stod(run["wheelZoom"]) / 1e6, std::exp(0.12), 1e-7);
  EXPECT_EQ(run["before"], "200.000,80.000");
  EXPECT_EQ(run["after"], run["before"]);
  EXPECT_EQ(run["fitZoom"], "1");
  EXPECT_EQ(run["fitPan"], "0.000,0.000");
  EXPECT_EQ(run["pan"], "50.000,-20.000");

  EXPECT_EQ(run["cursor"], "7");
  EXPECT_EQ(run["active"], "1");
  EXPECT_EQ(run["events"], "enter;down(100,80);up(100,80);");
  EXPECT_EQ(run["lockedAtPress"], "1");
  EXPECT_EQ(run["lockedAfter"], "0");
  EXPECT_EQ(run["pickHit"], "42");
  EXPECT_EQ(run["pickMiss"], "-1");
  EXPECT_EQ(run["pickingAfter"], "0");
  EXPECT_EQ(run["feedback"], "0000ff");
  EXPECT_EQ(run["frameKept"], "1");
  EXPECT_EQ(run["overlay"], "0000ff");

  EXPECT_EQ(run["lockedCursor"], "4");
  EXPECT_EQ(run["managerLockedOnLocked"], "0");
  EXPECT_EQ(run["lockedEvents"], "");
  EXPECT_EQ(run["unlockedAfterRelease"], "1");
}


// The stage picture drawn directly, drawn into the cache and copied, found
// in the cache, and drawn ahead while playing: the same pixels each time.
// Edits after caching show at the next paint.
TEST(ViewerInAWindow, CachedAheadAndDirectPaintsAgree) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static std::list<Level> levels;
    static std::list<Drawing> drawings;
    static std::map<std::string, std::uint64_t> shots;
    shell.onInit = [](StepShell &s) {
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(10, 10, 409, 309));
      TXsheet *sheet = TApplication::instance()->getXsheet();
      // Column 0 masks column 1 to a disk; column 1 changes every row.
      Drawing &mask = drawings.emplace_back();
      const int blue = mask.style(TPixelRGBM32(0, 0, 255));
      mask.fillDisk(TPointD(0, 0), 120, blue, blue, 1);
      Level &maskLevel = levels.emplace_back(L"M");
      maskLevel.add(1, mask.image.getPointer());
      Level &level = levels.emplace_back(L"A");
      for (int r = 0; r < 3; ++r) {
        Drawing &d = drawings.emplace_back();
        const int fill = d.style(TPixelRGBM32(200, 50 * r, 0));
        d.fillPolygon(square(TPointD(-60 + 60 * r, 0), 80), fill, fill, 3);
        d.line({{-150, -100}, {150, 100.0 - 40 * r}}, fill, 4);
        level.add(r + 1, d.image.getPointer());
        sheet->setCell(r, 0, maskLevel.cell(1));
        sheet->setCell(r, 1, level.cell(r + 1));
      }
      sheet->setColumnStatus(0, TXshColumn::MaskMode);
      TApplication::instance()->setCurrentRow(0);
      viewer->enablePaintCache(false);
    };
    auto shot = [](const char *name) {
      return [name] {
        shots[name] = hashOf(Grab(viewer));
        return true;
      };
    };
    auto repaint = [] {
      viewer->invalidate();
      return true;
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 400; },
        [] {
          viewer->resetView();
          return true;
        },
        wait(300),
        shot("direct0"),
        [] {
          viewer->enablePaintCache(true);
          return true;
        },
        wait(300),
        shot("built0"),
        repaint,
        wait(300),
        shot("found0"),
        [] {
          record("count0", viewer->getPaintCache()->getCount());
          record("hits0", viewer->getPaintCache()->getHits() > 0);
          // Playing: the next rows are drawn ahead in idle time.
          TApplication::instance()->setPlaying(true);
          viewer->invalidate();
          return true;
        },
        wait(600),
        [] {
          record("countAhead", viewer->getPaintCache()->getCount());
          record("missesAhead", viewer->getPaintCache()->getMisses());
          TApplication::instance()->setCurrentRow(1);
          viewer->invalidate();
          return true;
        },
        wait(300),
        shot("ahead1"),
        [] {
          record("missesAfterStep", viewer->getPaintCache()->getMisses());
          TApplication::instance()->setPlaying(false);
          viewer->enablePaintCache(false);
          return true;
        },
        wait(300),
        shot("direct1"),
        [] {
          record("rowsDiffer", shots["direct1"] != shots["direct0"]);
          // Back to row 0 with the cache: found again, then edited.
          TApplication::instance()->setCurrentRow(0);
          viewer->enablePaintCache(true);
          return true;
        },
        wait(300),
        repaint,
        wait(300),
        shot("again0"),
        [] {
          // A stroke added to the drawing of row 0, inside the mask, around
          // the world point (10, -45).
          Drawing &d = *std::next(drawings.begin());
          d.line({{-30, -45}, {50, -45}}, d.style(TPixelRGBM32(0, 120, 0)), 16);
          viewer->invalidate();
          return true;
        },
        wait(300),
        [] {
          Grab g(viewer);
          const double z = viewer->getViewState().zoom;
          const int x = 200 + int(10 * z), y = 150 - int(45 * z);
          record("strokeAdded", g.countIn(x - 5, y - 2, x + 5, y + 2, 0x007800) > 20);
          // A palette colour changed.
          Drawing &d = *std::next(drawings.begin());
          d.palette->setStyle(d.palette->getStyleCount() - 1, TPixelRGBM32(0, 0, 90));
          viewer->invalidate();
          return true;
        },
        wait(300),
        [] {
          Grab g(viewer);
          const double z = viewer->getViewState().zoom;
          const int x = 200 + int(10 * z), y = 150 - int(45 * z);
          record("colourChanged", g.countIn(x - 5, y - 2, x + 5, y + 2, 0x00005a) > 20);
          record("direct0=built0", shots["direct0"] == shots["built0"]);
          record("direct0=found0", shots["direct0"] == shots["found0"]);
          record("direct0=again0", shots["direct0"] == shots["again0"]);
          record("direct1=ahead1", shots["direct1"] == shots["ahead1"]);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["count0"], "1");
  EXPECT_EQ(run["hits0"], "1");
  // Rows 1 and 2 drawn ahead; stepping to row 1 draws nothing new.
  EXPECT_EQ(run["countAhead"], "3");
  EXPECT_EQ(run["missesAhead"], "3");
  EXPECT_EQ(run["missesAfterStep"], "3");
  EXPECT_EQ(run["rowsDiffer"], "1");
  EXPECT_EQ(run["direct0=built0"], "1");
  EXPECT_EQ(run["direct0=found0"], "1");
  EXPECT_EQ(run["direct0=again0"], "1");
  EXPECT_EQ(run["direct1=ahead1"], "1");
  EXPECT_EQ(run["strokeAdded"], "1");
  EXPECT_EQ(run["colourChanged"], "1");
}


// A paint asked for a part of the window redraws only that part of the kept
// stage picture: the same pixels as the whole picture. A pan by whole pixels
// moves the kept picture and draws the uncovered band (edges may round a
// level apart), and once the view rests the whole picture shows. A change
// outside the part asked for shows at the next paint of the whole window.
TEST(ViewerInAWindow, PartialAndScrolledPaintsMatchWholeOnes) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static std::list<Level> levels;
    static Drawing drawing;
    static std::map<std::string, Grab> shots;
    static long derived = 0;
    shell.onInit = [](StepShell &s) {
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(10, 10, 409, 309));
      // Overlapping fills and strokes across the whole view.
      for (int i = 0; i < 12; ++i) {
        const int fill = drawing.style(TPixelRGBM32(20 * i, 255 - 20 * i, 90 + 13 * i));
        const TPointD c(-170 + 31 * i, 90 * std::sin(i * 1.3));
        drawing.fillPolygon(square(c, 35 + 4 * (i % 3)), fill, fill, 2 + i % 3);
        drawing.line({{-190.0, -130.0 + 23 * i}, {190.0, -110.0 + 19 * i}}, fill, 1.5 + i % 4);
      }
      Level &level = levels.emplace_back(L"A");
      level.add(1, drawing.image.getPointer());
      TApplication::instance()->getXsheet()->setCell(0, 0, level.cell(1));
      TApplication::instance()->setCurrentRow(0);
    };
    auto shot = [](const char *name) {
      return [name] {
        shots.insert_or_assign(name, Grab(viewer));
        return true;
      };
    };
    // The whole picture drawn into the emptied cache and shown.
    auto whole = [](const char *name) {
      return std::vector<Step>{
          [] {
            viewer->makeCurrent();
            viewer->getPaintCache()->release();
            viewer->invalidate();
            return true;
          },
          wait(300),
          [name] {
            shots.insert_or_assign(name, Grab(viewer));
            derived = viewer->getPaintCache()->getDerived();
            return true;
          },
      };
    };
    const int green = drawing.style(TPixelRGBM32(0, 120, 0));
    shell.steps = {
        [] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 400; },
        [] {
          viewer->resetView();
          return true;
        },
        wait(300),
        [] { return viewer->getPaintCache() != nullptr; },
    };
    for (Step &s : whole("first")) shell.steps.push_back(s);
    std::vector<Step> more = {
        [green] {
          // A stroke added, and only the part of the window around it asked
          // for, as the pen does on release.
          drawing.line({{-60, 20}, {70, 45}}, green, 5);
          viewer->invalidate(nullptr, TRectD(-70, 10, 80, 55));
          return true;
        },
        wait(300),
        shot("partial"),
        [] {
          record("patched", viewer->getPaintCache()->getDerived() - derived);
          return true;
        },
    };
    for (Step &s : more) shell.steps.push_back(s);
    for (Step &s : whole("partialWhole")) shell.steps.push_back(s);
    more = {
        [] {
          viewer->pan(TPoint(7, -5));
          return true;
        },
        // The moved picture, then the whole one drawn once the view rests.
        [] { return viewer->getPaintCache()->getDerived() > derived; },
        shot("moving"),
        [] {
          record("scrolled", viewer->getPaintCache()->getDerived() - derived);
          return true;
        },
        wait(500),
        shot("panned"),
    };
    for (Step &s : more) shell.steps.push_back(s);
    for (Step &s : whole("pannedWhole")) shell.steps.push_back(s);
    more = {
        // Back, forth and back again: the kept moved picture shows, and the
        // whole one once the view rests.
        [] {
          viewer->pan(TPoint(-7, 5));
          return true;
        },
        [] { return viewer->getPaintCache()->getDerived() > derived; },
        [] {
          viewer->pan(TPoint(7, -5));
          return true;
        },
        wait(50),
        [] {
          viewer->pan(TPoint(-7, 5));
          return true;
        },
        wait(500),
        shot("back"),
        [] {
          record("backDerived", viewer->getPaintCache()->getDerived() - derived);
          return true;
        },
    };
    for (Step &s : more) shell.steps.push_back(s);
    for (Step &s : whole("backWhole")) shell.steps.push_back(s);
    more = {
        [green] {
          // Changed outside the part asked for: the part alone is redrawn,
          // the next whole paint shows the change.
          drawing.line({{-150, -100}, {-120, -100}}, green, 6);
          viewer->invalidate(nullptr, TRectD(100, 60, 120, 80));
          return true;
        },
        wait(300),
        shot("stale"),
        [] {
          viewer->invalidate();
          return true;
        },
        wait(300),
        shot("fixed"),
    };
    for (Step &s : more) shell.steps.push_back(s);
    for (Step &s : whole("fixedWhole")) shell.steps.push_back(s);
    shell.steps.push_back([] {
      record("partialDiff", differing(shots.at("partial"), shots.at("partialWhole")));
      record("strokeShown", shots.at("partial").countIn(0, 0, 399, 299, 0x007800) > 50);
      record("pannedDiff", differing(shots.at("panned"), shots.at("pannedWhole")));
      record("backDiff", differing(shots.at("back"), shots.at("backWhole")));
      record("movingNear", farthest(shots.at("moving"), shots.at("pannedWhole")) <= 1);
      record("panMoved", differing(shots.at("panned"), shots.at("partialWhole")) > 1000);
      record("staleDiff", differing(shots.at("stale"), shots.at("fixedWhole")) > 0);
      record("fixedDiff", differing(shots.at("fixed"), shots.at("fixedWhole")));
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["patched"], "1");
  EXPECT_EQ(run["partialDiff"], "0");
  EXPECT_EQ(run["strokeShown"], "1");
  EXPECT_EQ(run["scrolled"], "1");
  EXPECT_EQ(run["pannedDiff"], "0");
  EXPECT_EQ(run["movingNear"], "1");
  EXPECT_EQ(run["backDerived"], "1");
  EXPECT_EQ(run["backDiff"], "0");
  EXPECT_EQ(run["panMoved"], "1");
  EXPECT_EQ(run["staleDiff"], "1");
  EXPECT_EQ(run["fixedDiff"], "0");
}

// Playing from a row whose picture is not kept: the row is drawn in its
// paint and the next rows are still drawn ahead.
TEST(ViewerInAWindow, PlayingFromAMissingPictureDrawsAhead) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static std::list<Level> levels;
    static std::list<Drawing> drawings;
    shell.onInit = [](StepShell &s) {
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(10, 10, 209, 159));
      Level &level = levels.emplace_back(L"A");
      for (int r = 0; r < 3; ++r) {
        Drawing &d = drawings.emplace_back();
        const int fill = d.style(TPixelRGBM32(200, 60 * r, 0));
        d.fillPolygon(square(TPointD(-40 + 40 * r, 0), 50), fill, fill, 3);
        level.add(r + 1, d.image.getPointer());
        TApplication::instance()->getXsheet()->setCell(r, 0, level.cell(r + 1));
      }
      TApplication::instance()->setCurrentRow(0);
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 200; },
        wait(300),
        [] {
          viewer->makeCurrent();
          viewer->getPaintCache()->release();
          TApplication::instance()->setPlaying(true);
          viewer->invalidate();
          return true;
        },
        wait(600),
        [] {
          record("kept", viewer->getPaintCache()->getCount());
          TApplication::instance()->setPlaying(false);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  // Rows 1 and 2, and row 0 drawn in its paint (kept for the next loop).
  EXPECT_EQ(run["kept"], "3");
}

// A loop of more rows than PlayingPictures keeps that many pictures at
// most, however small the viewer (all of them fit in PlayingBytes here).
TEST(ViewerInAWindow, PicturesKeptPlayingAreBoundedInNumber) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static std::list<Level> levels;
    static std::list<Drawing> drawings;
    static int most = 0;
    constexpr int Rows = TViewer::PlayingPictures + 4;
    shell.onInit = [](StepShell &s) {
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(10, 10, 109, 84));
      Level &level = levels.emplace_back(L"A");
      for (int r = 0; r < Rows; ++r) {
        Drawing &d = drawings.emplace_back();
        const int fill = d.style(TPixelRGBM32(4 * r, 100, 0));
        d.fillPolygon(square(TPointD(-40 + r, 0), 20), fill, fill, 3);
        level.add(r + 1, d.image.getPointer());
        TApplication::instance()->getXsheet()->setCell(r, 0, level.cell(r + 1));
      }
      TApplication::instance()->setCurrentRow(0);
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 100; },
        wait(300),
        [] {
          TApplication::instance()->setPlaying(true);
          return true;
        },
    };
    for (int r = 0; r < Rows; ++r) {
      shell.steps.push_back([r] {
        TApplication::instance()->setCurrentRow(r);
        viewer->invalidate();
        return true;
      });
      shell.steps.push_back(wait(80));
      shell.steps.push_back([] {
        most = std::max(most, viewer->getPaintCache() ? viewer->getPaintCache()->getCount() : 0);
        return true;
      });
    }
    shell.steps.push_back([] {
      record("most", most);
      TApplication::instance()->setPlaying(false);
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  // Every row is shown and kept until the bound is reached.
  EXPECT_EQ(run["most"], std::to_string(TViewer::PlayingPictures));
}

// A loop in a viewer too large for PlayingPictures of its pictures keeps as
// many as fit in PlayingBytes together with the depth and stencil buffer
// they are drawn with (a picture's size).
TEST(ViewerInAWindow, PicturesKeptPlayingAreBoundedInBytes) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static std::list<Level> levels;
    static std::list<Drawing> drawings;
    static int row = 0, painted = -1, most = 0;
    static std::size_t mostBytes = 0;
    constexpr int Rows = TViewer::PlayingPictures + 2;
    shell.onInit = [](StepShell &s) {
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(0, 0, 1009, 759));
      Level &level = levels.emplace_back(L"A");
      for (int r = 0; r < Rows; ++r) {
        Drawing &d = drawings.emplace_back();
        const int fill = d.style(TPixelRGBM32(4 * r, 100, 0));
        d.fillPolygon(square(TPointD(-200 + 8 * r, 0), 40), fill, fill, 3);
        level.add(r + 1, d.image.getPointer());
        TApplication::instance()->getXsheet()->setCell(r, 0, level.cell(r + 1));
      }
      TApplication::instance()->setCurrentRow(0);
      viewer->setPaintListener([](int r, double) { painted = r; });
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 1010 && viewer->getLy() == 760; },
        [] {
          TApplication::instance()->setPlaying(true);
          viewer->invalidate();
          return true;
        },
        // Every row shown in turn, as playing does.
        [] {
          if (painted != row) return false;
          if (const TViewerPaintCache *cache = viewer->getPaintCache()) {
            most = std::max(most, cache->getCount());
            mostBytes = std::max(mostBytes, cache->getBytes());
          }
          if (row == Rows - 1) return true;
          TApplication::instance()->setCurrentRow(++row);
          viewer->invalidate();
          return false;
        },
        [] {
          const std::size_t each = std::size_t(viewer->getLx()) * viewer->getLy() * 4;
          record("byBytes", most < TViewer::PlayingPictures);
          record("withinBytes", mostBytes + each <= TViewer::PlayingBytes);
          record("nearBytes", mostBytes + 3 * each > TViewer::PlayingBytes);
          TApplication::instance()->setPlaying(false);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["byBytes"], "1");
  EXPECT_EQ(run["withinBytes"], "1");
  EXPECT_EQ(run["nearBytes"], "1");
}

// Playing keeps the pictures of the rows played; at rest only the few last
// used stay, however many pictures were shown.
TEST(ViewerInAWindow, PicturesKeptAtRestAreFew) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static std::list<Level> levels;
    static std::list<Drawing> drawings;
    static int maxAtRest = 0;
    constexpr int Rows = 10;
    shell.onInit = [](StepShell &s) {
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(10, 10, 209, 159));
      Level &level = levels.emplace_back(L"A");
      for (int r = 0; r < Rows; ++r) {
        Drawing &d = drawings.emplace_back();
        const int fill = d.style(TPixelRGBM32(20 * r, 100, 0));
        d.fillPolygon(square(TPointD(-50 + 10 * r, 0), 40), fill, fill, 3);
        level.add(r + 1, d.image.getPointer());
        TApplication::instance()->getXsheet()->setCell(r, 0, level.cell(r + 1));
      }
      TApplication::instance()->setCurrentRow(0);
    };
    auto show = [](int row) {
      return [row] {
        TApplication::instance()->setCurrentRow(row);
        viewer->invalidate();
        if (!TApplication::instance()->isPlaying())
          maxAtRest = std::max(maxAtRest, viewer->getPaintCache() ? viewer->getPaintCache()->getCount() : 0);
        return true;
      };
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(viewer)) && viewer->getLx() == 200; },
        wait(300),
        [] {
          TApplication::instance()->setPlaying(true);
          return true;
        },
    };
    for (int r = 0; r < Rows; ++r) {
      shell.steps.push_back(show(r));
      shell.steps.push_back(wait(150));
    }
    shell.steps.push_back([] {
      record("keptPlaying", viewer->getPaintCache()->getCount() >= Rows - 1);
      TApplication::instance()->setPlaying(false);
      viewer->invalidate();
      return true;
    });
    shell.steps.push_back(wait(300));
    shell.steps.push_back([] {
      record("keptStopped", viewer->getPaintCache()->getCount());
      return true;
    });
    for (int r = 0; r < Rows; ++r) {
      shell.steps.push_back(show(Rows - 1 - r));
      shell.steps.push_back(wait(150));
    }
    shell.steps.push_back([] {
      maxAtRest = std::max(maxAtRest, viewer->getPaintCache()->getCount());
      record("maxAtRest", maxAtRest);
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["keptPlaying"], "1");
  EXPECT_EQ(run["keptStopped"], std::to_string(TViewer::RestingPictures));
  EXPECT_EQ(run["maxAtRest"], std::to_string(TViewer::RestingPictures));
}

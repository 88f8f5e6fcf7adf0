// The pen in a real level viewer, driven by XTest and the fake tablet: the
// stroke follows the pointer in the current style, a click makes a dot,
// pressure sets the width, a fill survives a splitting stroke, undo and
// redo, a held tool key, and the palette's icons on screen.
#include "tviewer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "kovtabletfake.h"
#include "pentool.h"
#include "ticonbutton.h"
#include "toolicons.h"
#include "tooltest.h"
#include "tregion.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tsystem.h"
#include "ttablet.h"
#include "tvectorpalette.h"
#include "twintab.h"
#include "viewergui.h"

namespace {

using namespace viewergui;
using tooltest::currentVectorImage;

// Stands in for a tool the key 'x' selects; logs its presses.
class StandInTool final : public TTool {
public:
  // The name passed here is the one the shortcut for 'x' is bound to and the one the held and
  // tapped key checks expect back. Only press and release are overridden, so pointer moves leave
  // no trace in the log.
  StandInTool() : TTool("T_StandIn") { bind(-1); }
  int getTargetType() const override { return 0; }
  void leftButtonDown(const TPointD &, const TMouseEvent &) override { events += "down;"; }
  void leftButtonUp(const TPointD &, const TMouseEvent &) override { events += "up;"; }
  // One drag by this tool reads "down;up;", which also shows that no second press slipped in.
  std::string events;
};

// Packed as 0xRRGGBB, the form the screen pixels are compared in; they must stay equal to the two
// styles added to the palette in onInit (200 is 0xc8).
constexpr uint32_t Red = 0xff0000, Green = 0x00c800;

// Samples 4001 evenly spaced parameters of the centre line and keeps the nearest, so the result
// can only be slightly above the true distance. The stroke's thickness plays no part.
double distanceToStroke(const TStroke *stroke, const TPointD &p) {
  double best = 1e9;
  for (int k = 0; k <= 4000; ++k) {
    TThickPoint q = stroke->getThickPoint(k / 4000.0);
    best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
  }
  return best;
}

// Takes x and y from the widget's bottom left corner. The window counts y from the top, so y is
// flipped before the move to screen coordinates, and flipped again for the packet, whose y goes up
// from the bottom of the screen. In a widget 400 high, y = 100 becomes 299 in the window.
uint32_t screenPen(TWidget *w, int x, int y, bool tip, uint32_t pressure) {
  int sx = x, sy = w->getLy() - 1 - y;
  ws::clientToScreen(windowOf(w), sx, sy);
  int screenW = 0, screenH = 0;
  ws::getScreenSize(screenW, screenH);
  return kovFakeTabletPacket(1, sx, screenH - 1 - sy, tip ? 1 : 0, pressure, 1);
}

std::vector<TPointD> zigzag() {
  std::vector<TPointD> points;
  // 25 points from x = -240 to 120, 15 apart. The heights repeat every six points as 100, 125,
  // 150, 175, 150, 125, so the corners are at i = 3, 6, 9 and so on.
  for (int i = 0; i <= 24; ++i) points.push_back(TPointD(-240 + i * 15.0, 100 + ((i % 6) < 3 ? (i % 6) : 6 - (i % 6)) * 25.0));
  return points;
}

}  // namespace

TEST(PenInAViewer, DrawsUndoesAndSwitchesTools) {
  // The body runs in a child, and what it records comes back as text, which is why the checks at
  // the end compare strings.
  ChildRun run = runChild([] {
    TWintab::setLibraryForTests((TSystem::getBinDir() + "libkovtablet_fake.so").getString());
    // The pressures sent later, 50 to 250, must lie within this axis.
    kovFakeTabletSetPressureAxis(0, 255);
    kovFakeTabletSetCursor(1, 0, 0, 0, 255);
    // These are static because the step lambdas capture nothing and still have to share them from
    // one step to the next.
    static StepShell shell;
    static StandInTool standIn;
    static TViewer *viewer = nullptr;
    static TIconButton *zoomButton = nullptr;
    static int red = 0, green = 0, firstId = -1;
    static std::vector<double> penPressures;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      TToolManager::instance()->addToolShortcut("T_StandIn", 'x');
      tooltest::makeScene(3);
      TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
      red = palette->addStyle(TPixelRGBM32(255, 0, 0));
      green = palette->addStyle(TPixelRGBM32(0, 200, 0));
      // The pen draws in the current style, so this has to be set before the first drag; the image
      // gets the same palette so that the style numbers mean the same colours there.
      TApplication::instance()->setCurrentStyleIndex(red);
      currentVectorImage()->setPalette(palette);
      viewer = makeViewer(&s);
      zoomButton = TToolManager::instance()->createButton(&s, "T_Zoom");
      zoomButton->setPlacement(TRect(830, 10, 830 + zoomButton->getLx() - 1, 10 + zoomButton->getLy() - 1));
    };
    std::vector<Step> &steps = shell.steps;
    // The viewer is still null while the steps are being queued, since onInit makes it later. The
    // helpers are therefore given the address of the pointer, not its value.
    steps = viewerShown(&viewer);
    steps.push_back([] {
      record("startTool", TToolManager::instance()->getCurrentToolName());
      return true;
    });
    // A zig-zag with the mouse.
    addDrag(steps, &viewer, zigzag());
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      record("zigzagStrokes", image->getStrokeCount());
      // With any other count the recorded number already fails the test, and stopping here keeps
      // getStroke(0) from being asked for a stroke that may not exist.
      if (image->getStrokeCount() != 1) return true;
      TStroke *stroke = image->getStroke(0);
      // Kept to check after the redos that the first stroke is still the same one, not a copy with
      // a new id.
      firstId = stroke->getId();
      record("zigzagStyle", stroke->getStyle() == red);
      double worst = 0;
      int redPixels = 0;
      for (const TPointD &p : zigzag()) {
        worst = std::max(worst, distanceToStroke(stroke, p));
        redPixels += at(viewer, p) == Red;
      }
      record("zigzagWorst", worst);
      record("zigzagRedPixels", redPixels);
      return true;
    });
    // A click.
    addDrag(steps, &viewer, {TPointD(-200, -150)});
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      record("clickStrokes", image->getStrokeCount());
      // The range 0 to 1 covers the whole stroke. A dot of radius 5 around (-200, -150) gives
      // -205, -155, -195, -145.
      TRectD box = image->getStroke(image->getStrokeCount() - 1)->getBBox(0, 1);
      record("clickBox", std::to_string(std::lround(box.x0)) + "," + std::to_string(std::lround(box.y0)) + "," +
                             std::to_string(std::lround(box.x1)) + "," + std::to_string(std::lround(box.y1)));
      record("clickPixel", hex(at(viewer, TPointD(-200, -150))));
      // A filled square for the next stroke to split.
      std::vector<TThickPoint> pts;
      // Corners with the middle of each side between them, nine control points in all; the first
      // is repeated last to close the outline.
      for (TPointD c : {TPointD(0, -100), TPointD(50, -100), TPointD(100, -100), TPointD(100, -50),
                        TPointD(100, 0), TPointD(50, 0), TPointD(0, 0), TPointD(0, -50), TPointD(0, -100)})
        pts.push_back(TThickPoint(c.x, c.y, 1));
      TStroke *outline = new TStroke(pts);
      outline->setStyle(red);
      // Added straight to the image, with no undo recorded, so the undos below pass over the
      // square and its fill.
      image->addStroke(outline);
      // The fill needs a region to colour, so the regions are found first.
      image->findRegions();
      image->fill(TPointD(50, -50), green);
      notifyStageChange();
      // The bare viewer repaints when told, as the pane does on the change.
      viewer->invalidate();
      return true;
    });
    steps.push_back(wait(250));
    // Runs up x = 50 from below the square to above it, crossing both horizontal sides. The halves
    // are then probed at x = 25 and x = 75.
    addDrag(steps, &viewer, {TPointD(50, -130), TPointD(50, -90), TPointD(50, -50), TPointD(50, -10), TPointD(50, 30)});
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      record("splitStrokes", image->getStrokeCount());
      // Each comparison turns into 0 or 1, so "11" means both halves kept the fill.
      record("splitFills", std::to_string(image->getRegionStyle(TPointD(25, -50)) == green) +
                               std::to_string(image->getRegionStyle(TPointD(75, -50)) == green));
      record("splitPixels", hex(at(viewer, TPointD(25, -50))) + " " + hex(at(viewer, TPointD(75, -50))));
      // As the shell's Ctrl+Z does (the bare viewer repaints when told).
      TUndoManager::manager()->undo();
      // The first undo takes out the splitting stroke and the second the dot, leaving the zig-zag
      // and the square: two strokes.
      TUndoManager::manager()->undo();
      showChange(viewer);
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      record("undoneStrokes", image->getStrokeCount());
      // This point lay under the splitting stroke; with it gone the square must be one green
      // region again.
      record("undoneFill", image->getRegionStyle(TPointD(50, -50)) == green);
      record("undonePixels", hex(at(viewer, TPointD(50, -50))) + " " + hex(at(viewer, TPointD(-200, -150))));
      TUndoManager::manager()->redo();
      TUndoManager::manager()->redo();
      showChange(viewer);
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      record("redoneStrokes", image->getStrokeCount());
      record("redoneFirstId", image->getStroke(0)->getId() == firstId);
      record("redoneFills", std::to_string(image->getRegionStyle(TPointD(25, -50)) == green) +
                                std::to_string(image->getRegionStyle(TPointD(75, -50)) == green));
      record("redonePixels", hex(at(viewer, TPointD(25, -50))) + " " + hex(at(viewer, TPointD(-200, -150))));
      // Hold 'x' and drag: the stand-in tool works for that drag only.
      XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), XK_x), True, CurrentTime);
      flushX();
      return true;
    });
    steps.push_back(wait(100));
    steps.push_back([] {
      record("heldTool", TToolManager::instance()->getCurrentToolName());
      return true;
    });
    addDrag(steps, &viewer, {TPointD(150, 150), TPointD(180, 150), TPointD(210, 150)});
    steps.push_back([] {
      XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), XK_x), False, CurrentTime);
      flushX();
      return true;
    });
    steps.push_back(wait(150));
    steps.push_back([] {
      record("afterHold", TToolManager::instance()->getCurrentToolName());
      record("standInEvents", standIn.events);
      record("strokesAfterHold", currentVectorImage()->getStrokeCount());
      tap(XK_x);
      return true;
    });
    steps.push_back(wait(150));
    steps.push_back([] {
      record("afterTap", TToolManager::instance()->getCurrentToolName());
      // Brings the pen back, which the tablet steps below rely on.
      tap(XK_b);
      return true;
    });
    steps.push_back(settled());
    steps.push_back([] {
      record("afterB", TToolManager::instance()->getCurrentToolName());
      // The zoom button shows its icon.
      TRaster32P icon = ToolIcons::toolIcon("T_Zoom");
      // The icon's exact place inside the button is not assumed: nine offsets, 0 to 2 pixels each
      // way, are tried and the best count of equal pixels is kept.
      int best = 0;
      for (int dx = 0; dx <= 2; ++dx)
        for (int dy = 0; dy <= 2; ++dy) {
          int same = 0;
          for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
              TPixelRGBM32 p = icon->pixels(y)[x];
              same += pixel(zoomButton, x + dx, y + dy) == (uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
            }
          best = std::max(best, same);
        }
      record("iconPixels", best);
      // The pen tablet: a horizontal stroke with rising pressure.
      kovFakeTabletSend(KT_PROXIMITY, 1);
      // A packet with the tip up at the starting point, so that the pen hovers there before it
      // touches.
      screenPen(viewer, 100, 100, false, 0);
      return true;
    });
    steps.push_back(wait(250));
    steps.push_back([] {
      // Eleven packets 20 pixels apart, from x = 100 at pressure 50 to x = 300 at pressure 250.
      for (int i = 0; i <= 10; ++i) screenPen(viewer, 100 + i * 20, 100, true, 50 + i * 20);
      return true;
    });
    steps.push_back(wait(400));
    steps.push_back([] {
      // Read while the tip is still down, since these are the points of the stroke in progress;
      // the tip is lifted only at the end of this step.
      auto *pen = dynamic_cast<PenTool *>(TToolManager::instance()->getCurrentTool());
      std::ostringstream thick;
      int good = 0;
      if (pen)
        for (size_t i = 0; i < pen->getPoints().size(); ++i) {
          const TThickPoint &p = pen->getPoints()[i];
          // Finds from a point's place which packet made it, as viewer x = 100 falls at about -300
          // on the stage. A point at -240 gives step 3, hence pressure 110; rounding absorbs a
          // small offset.
          int step = int(std::lround((p.x + 300) / 20));
          good += std::abs(p.thick - PenMath::thickness(50 + step * 20, 0, 5)) < 1e-9;
        }
      record("rampPoints", pen ? pen->getPoints().size() : 0);
      record("rampMatching", good);
      screenPen(viewer, 300, 100, false, 0);
      return true;
    });
    steps.push_back(wait(300));
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      TStroke *stroke = image->getStroke(image->getStrokeCount() - 1);
      // Sampled inside the finished stroke, away from its two ends.
      double first = stroke->getThickPoint(0.1).thick, middle = stroke->getThickPoint(0.5).thick,
             last = stroke->getThickPoint(0.9).thick;
      record("rampGrows", first < middle && middle < last);
      record("rampLast", last);
      kovFakeTabletSend(KT_PROXIMITY, 0);
      return true;
    });
    steps.push_back(wait(100));
    // The steps so far are only queued; they run once this call starts the program.
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["startTool"], "T_Pen");
  EXPECT_EQ(run["zigzagStrokes"], "1");
  EXPECT_EQ(run["zigzagStyle"], "1");
  // The limit is about 2.83 units, room for the smoothing to round off the corners.
  EXPECT_LE(std::stod(run["zigzagWorst"]), 30.0 / 11 + 0.1);
  // One for each zig-zag point, corners included.
  EXPECT_EQ(run["zigzagRedPixels"], "25");
  EXPECT_EQ(run["clickStrokes"], "2");
  EXPECT_EQ(run["clickBox"], "-205,-155,-195,-145");
  EXPECT_EQ(run["clickPixel"], "ff0000");
  EXPECT_EQ(run["splitStrokes"], "4");
  EXPECT_EQ(run["splitFills"], "11");
  EXPECT_EQ(run["splitPixels"], "00c800 00c800");
  EXPECT_EQ(run["undoneStrokes"], "2");
  EXPECT_EQ(run["undoneFill"], "1");
  EXPECT_EQ(run["undonePixels"], "00c800 ffffff");
  EXPECT_EQ(run["redoneStrokes"], "4");
  EXPECT_EQ(run["redoneFirstId"], "1");
  EXPECT_EQ(run["redoneFills"], "11");
  EXPECT_EQ(run["redonePixels"], "00c800 ff0000");
  EXPECT_EQ(run["heldTool"], "T_StandIn");
  EXPECT_EQ(run["standInEvents"], "down;up;");
  EXPECT_EQ(run["afterHold"], "T_Pen");
  EXPECT_EQ(run["strokesAfterHold"], "4");
  EXPECT_EQ(run["afterTap"], "T_StandIn");
  EXPECT_EQ(run["afterB"], "T_Pen");
  // At least 518 of the 576 pixels.
  EXPECT_GE(std::stoi(run["iconPixels"]), 24 * 24 * 9 / 10);
  // Also keeps the next check from passing on nothing: with no pen current, both counts would be 0
  // and equal.
  EXPECT_GE(std::stoi(run["rampPoints"]), 10);
  EXPECT_EQ(run["rampMatching"], run["rampPoints"]);
  EXPECT_EQ(run["rampGrows"], "1");
}

// An OpenGL area in a running toolkit: a known scene drawn through its
// view, zoomed with the keys at the pointer, panned with the middle button,
// and picked.
#include "tglarea.h"
#include "wsglcontext.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// A red square (name 7) from (0, 0) to (20, 20) and a blue one (name 9)
// from (40, 0) to (60, 20), world units, on the grey background.
class Scene final : public TGLArea {
public:
  using TGLArea::TGLArea;
  // Counts full paints, so that a step can wait for a new one; incremental paints and picks leave
  // it alone.
  int draws = 0;
  void draw() override {
    ++draws;
    // The base class paints first and the squares go on top of it.
    TGLArea::draw();
    drawSquares();
  }
  void drawForPick() override { drawSquares(); }
  // A green square from (-60, -60) to (-40, -40), drawn over what is shown.
  void drawIncrementally() override {
    glColor3f(0, 1, 0);
    glBegin(GL_QUADS);
    glVertex2d(-60, -60);
    glVertex2d(-40, -60);
    glVertex2d(-40, -40);
    glVertex2d(-60, -40);
    glEnd();
  }

private:
  static void square(int name, double x0, float r, float g, float b) {
    // Sets the name that a pick reports for what follows. OpenGL allows it only outside glBegin
    // and glEnd, and ignores it when not in selection mode.
    glLoadName(GLuint(name));
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    glVertex2d(x0, 0);
    glVertex2d(x0 + 20, 0);
    glVertex2d(x0 + 20, 20);
    glVertex2d(x0, 20);
    glEnd();
  }
  static void drawSquares() {
    // glLoadName replaces the top of the name stack and is an error on an empty one, so an entry
    // is pushed first and popped at the end.
    glPushName(0);
    square(7, 0, 1, 0, 0);
    square(9, 40, 0, 0, 1);
    glPopName();
  }
};

// Each hit adds its name and a space; a pick that hits nothing gives an empty string.
std::string picked(Scene *area, int x, int y) {
  std::vector<TGLArea::PickItem> items;
  area->pick(TPoint(x, y), items);
  std::string names;
  for (auto &item : items) names += std::to_string(item.m_name) + " ";
  return names;
}

std::string point(const TPointD &p) {
  std::ostringstream out;
  out << p.x << " " << p.y;
  return out.str();
}

TEST(GLArea, DrawsZoomsPansAndPicksAKnownScene) {
  ChildRun run = runChild([] {
    static StepShell shell;
    Scene *area = nullptr;
    int seen = 0;
    shell.onInit = [&](StepShell &s) {
      area = new Scene(&s, "area");
      area->setPlacement(TRect(10, 10, 209, 159));
    };
    // True once for each advance of the count: `seen` catches up with `draws`, so a paint already
    // reported is not reported again.
    auto drawn = [&] {
      if (area->draws <= seen) return false;
      seen = area->draws;
      return true;
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)) && area->draws > 0; },
        [&] {
          ws::GLFormat f = ws::glFormat();
          record("format", std::to_string(f.red) + " " + std::to_string(f.green) + " " +
                               std::to_string(f.blue) + " " + std::to_string(f.depth) + " " +
                               std::to_string(f.stencil) + " " + std::to_string(f.doubleBuffer));
          record("context", area->hasContext());
          record("bgra", TGLArea::isBGRASupported());
          // The area is 200 by 150 pixels and its pan starts at half of that, (100, 75). At scale
          // 1 a window point is the world point plus the pan.
          record("pan", point(area->getPan()));
          // World (10, 10) is window (110, 85).
          record("pixels", hex(pixel(area, 110, 85)) + " " + hex(pixel(area, 150, 85)) + " " +
                               hex(pixel(area, 5, 5)));
          // The third point is world (30, 45), above both squares, and must pick nothing.
          record("pick", picked(area, 110, 85) + "| " + picked(area, 150, 85) + "| " +
                             picked(area, 130, 120) + "|");
          area->paintIncrementally();
          // World (-50, -50) is window (50, 25); the scene stays.
          record("incremental", hex(pixel(area, 50, 25)) + " " + hex(pixel(area, 110, 85)));
          // The keys go to the widget with the focus, and the zoom keeps the point under the
          // pointer fixed, so both are set before any key is tapped.
          TWidget::setFocusOwner(area);
          moveTo(area, 110, 85);
          return true;
        },
        settled(),
        [&] {
          tap(XK_z);
          return true;
        },
        [&] { return area->getZoomLevel() == 1 && drawn(); },
        [&] {
          // The pan that keeps world (10, 10) at window (110, 85) at scale 2 is (110 - 20, 85 -
          // 20) = (90, 65). World (19, 19) then falls on (90 + 38, 65 + 38) = (128, 103).
          record("zoom.pan", point(area->getPan()));
          record("zoom.fixed", point(area->win2world(TPointD(110, 85))));
          // World (19, 19) is now window (128, 103); (22, 22) is grey.
          record("zoom.pixels", hex(pixel(area, 128, 103)) + " " + hex(pixel(area, 134, 109)));
          // Two steps out, from level 1 through 0 to -1, so that the reset which follows starts
          // from a reduced view.
          tap(XK_x);
          tap(XK_x);
          return true;
        },
        [&] { return area->getZoomLevel() == -1; },
        [&] {
          tap(XK_n);
          return true;
        },
        [&] { return area->getZoomLevel() == 0 && drawn(); },
        [&] {
          // All the zooms kept the same window point fixed, so level 0 brings back the first pan
          // exactly.
          record("reset.pan", point(area->getPan()));
          moveTo(area, 50, 50);
          press(2, true);
          return true;
        },
        wait(50),
        [&] {
          // The drag goes in two moves of (15, -5) each; the pan has to add them up to (30, -10).
          moveTo(area, 65, 45);
          return true;
        },
        wait(50),
        [&] {
          moveTo(area, 80, 40);
          return true;
        },
        settled(),
        [&] {
          press(2, false);
          return true;
        },
        [&] { return area->getPan() != TPointD(100, 75) && drawn(); },
        [&] {
          record("pan.after", point(area->getPan()));
          // The red square moved by (30, -10): world (10, 10) at (140, 75).
          record("pan.pixels", hex(pixel(area, 140, 75)) + " " + hex(pixel(area, 110, 95)));
          // Picking has to follow the pan as drawing does: the red square answers at its new
          // place.
          record("pan.pick", picked(area, 140, 75));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  // Printed for the log and not compared, as the visual depends on the display the test runs on.
  std::cout << "GL visual (r g b depth stencil double): " << run["format"] << std::endl;
  EXPECT_EQ(run["context"], "1");
  EXPECT_EQ(run["bgra"], "1");
  EXPECT_EQ(run["incremental"], "00ff00 ff0000");
  EXPECT_EQ(run["pan"], "100 75");
  EXPECT_EQ(run["pixels"], "ff0000 0000ff 999999");
  // The last pick is empty, which leaves the two bars with one space between them.
  EXPECT_EQ(run["pick"], "7 | 9 | |");
  EXPECT_EQ(run["zoom.pan"], "90 65");
  EXPECT_EQ(run["zoom.fixed"], "10 10");
  EXPECT_EQ(run["zoom.pixels"], "ff0000 999999");
  EXPECT_EQ(run["reset.pan"], "100 75") << "back at level 0 around the same point";
  EXPECT_EQ(run["pan.after"], "130 65");
  EXPECT_EQ(run["pan.pixels"], "ff0000 999999");
  EXPECT_EQ(run["pan.pick"], "7 ");
}

}  // namespace

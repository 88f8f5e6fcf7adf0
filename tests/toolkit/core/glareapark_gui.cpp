// An OpenGL area whose context is released while it is hidden (a room
// switched away) and shown again: it paints the same pixels with the same
// context and the same edge program, made once; an area destroyed leaves no
// edge program kept for it; the driver lets go of the window's image.
#define GL_GLEXT_PROTOTYPES 1
#include "tglarea.h"
#include "tgledgecoverage.h"
#include "wsglcontext.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// A red square from (0, 0) to (20, 20) drawn plainly and a blue one from
// (40, 0) to (60, 20) drawn with the edge program, world units, on grey.
class EdgeScene final : public TGLArea {
public:
  using TGLArea::TGLArea;
  int draws = 0;
  GLint program = 0;  // the edge program, as the last draw used it
  void draw() override {
    ++draws;
    TGLArea::draw();
    square(0, 1, 0, 0);
    GLint previous = 0;
    if (!tglBeginEdgeCoverage(false, previous)) return;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glVertexAttrib4f(kEdgeAttribute, 0, 0, kSolidHalfWidth, 0);
    square(40, 0, 0, 1);
    tglEndEdgeCoverage(previous);
  }

private:
  static void square(double x0, float r, float g, float b) {
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    glVertex2d(x0, 0);
    glVertex2d(x0 + 20, 0);
    glVertex2d(x0 + 20, 20);
    glVertex2d(x0, 20);
    glEnd();
  }
};

// The red, the blue square and the background, at world (10, 10), (50, 10)
// and (-50, -50).
std::string squares(EdgeScene *area) {
  const int cx = int(area->getPan().x), cy = int(area->getPan().y);
  return hex(pixel(area, cx + 10, cy + 10)) + " " + hex(pixel(area, cx + 50, cy + 10)) + " " +
         hex(pixel(area, cx - 50, cy - 50));
}

void *contextOf(EdgeScene *area) {
  area->makeCurrent();
  return ws::currentGLContext();
}

// How many blocks of shared memory of `bytes` or more the process has
// attached: the software renderer hands a window's pictures to the X server
// in one of the window's size.
int sharedImagesOf(std::size_t bytes) {
  std::ifstream maps("/proc/self/maps");
  int n = 0;
  for (std::string line; std::getline(maps, line);) {
    unsigned long begin = 0, end = 0;
    if (line.find("SYSV") != std::string::npos && std::sscanf(line.c_str(), "%lx-%lx", &begin, &end) == 2)
      n += end - begin >= bytes;
  }
  return n;
}

TEST(GLAreaReleased, PaintsAgainWithItsContextAndProgramAndForgetsThemWhenDestroyed) {
  ChildRun run = runChild([] {
    static StepShell shell;
    EdgeScene *area = nullptr, *other = nullptr;
    void *context = nullptr;
    GLint program = 0;
    std::size_t kept = 0;
    int cycle = 0, seen = 0;
    shell.onInit = [&](StepShell &s) {
      area = new EdgeScene(&s, "area");
      area->setPlacement(TRect(10, 10, 209, 159));
    };
    auto drawnAgain = [&] {
      if (area->draws <= seen) return false;
      seen = area->draws;
      return true;
    };
    auto release = [&] {
      area->releaseContext();
      record("released" + std::to_string(cycle), area->hasContext());
      area->invalidate();
      return true;
    };
    auto shownAgain = [&] {
      if (!drawnAgain()) return false;
      const std::string n = std::to_string(cycle++);
      record("pixels" + n, squares(area));
      record("sameContext" + n, contextOf(area) == context);
      record("sameProgram" + n, area->program == program);
      record("programsKept" + n, tglEdgeCoveragePrograms() - kept);
      return true;
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)) && drawnAgain(); },
        [&] {
          record("pixels", squares(area));
          context = contextOf(area);
          program = area->program;
          kept = tglEdgeCoveragePrograms();
          record("program", program != 0);
          return true;
        },
        release, shownAgain, release, shownAgain, release, shownAgain,
        [&] {
          other = new EdgeScene(&shell, "other");
          other->setPlacement(TRect(300, 10, 399, 109));
          other->create();
          return true;
        },
        [&] { return other->draws > 0; },
        [&] {
          record("programsWithOther", tglEdgeCoveragePrograms() - kept);
          delete other;
          record("programsOtherGone", tglEdgeCoveragePrograms() - kept);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["program"], "1");
  EXPECT_EQ(run["pixels"], "ff0000 0000ff 999999");
  for (const char *n : {"0", "1", "2"}) {
    SCOPED_TRACE(std::string("cycle ") + n);
    EXPECT_EQ(run[std::string("released") + n], "0");
    EXPECT_EQ(run[std::string("pixels") + n], "ff0000 0000ff 999999");
    EXPECT_EQ(run[std::string("sameContext") + n], "1");
    EXPECT_EQ(run[std::string("sameProgram") + n], "1");
    EXPECT_EQ(run[std::string("programsKept") + n], "0");
  }
  EXPECT_EQ(run["programsWithOther"], "1");
  EXPECT_EQ(run["programsOtherGone"], "0");
}

// A large area released: the driver lets go of the buffers it kept for the
// window (its image, shared with the X server, among them), and takes them
// again when the area paints.
TEST(GLAreaReleased, LetsTheDriverGoOfTheWindowsBuffers) {
  ChildRun run = runChild([] {
    static StepShell shell;
    EdgeScene *area = nullptr;
    int seen = 0;
    shell.onInit = [&](StepShell &s) {
      area = new EdgeScene(&s, "area");
      area->setPlacement(TRect(0, 0, 999, 699));
    };
    auto image = [&] { return std::size_t(area->getLx()) * area->getLy() * 4; };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)) && area->draws > 0; },
        [&] {
          seen = area->draws;
          record("size", std::to_string(area->getLx()) + "x" + std::to_string(area->getLy()));
          record("shown", sharedImagesOf(image()));
          area->releaseContext();
          record("released", sharedImagesOf(image()));
          area->invalidate();
          return true;
        },
        [&] { return area->draws > seen; },
        [&] {
          record("shownAgain", sharedImagesOf(image()));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["size"], "1000x700");
  EXPECT_EQ(run["shown"], "1");
  EXPECT_EQ(run["released"], "0");
  EXPECT_EQ(run["shownAgain"], "1");
}

}  // namespace

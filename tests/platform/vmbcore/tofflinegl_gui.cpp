// Offscreen drawing while a window's GLX context is current: the window's
// context is given back afterwards and still draws.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "tgl.h"
#include "tofflinegl.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"
#include "xdisplay.h"

namespace {

// A 32 x 32 window with a visual for GLX contexts (RGBA, depth, stencil).
struct GlxWindow {
  Display *display = kovtest::openDisplay();
  XVisualInfo *visual = nullptr;
  Window window = 0;

  GlxWindow() {
    if (!display) return;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_DEPTH_SIZE, 24,
                        GLX_STENCIL_SIZE, 8, None};
    visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) return;
    Window root = DefaultRootWindow(display);
    XSetWindowAttributes windowAttributes = {};
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    window = XCreateWindow(display, root, 0, 0, 32, 32, 0, visual->depth, InputOutput,
                           visual->visual, CWColormap, &windowAttributes);
  }
  ~GlxWindow() {
    if (window) XDestroyWindow(display, window);
    if (visual) XFree(visual);
    if (display) XCloseDisplay(display);
  }
};

}  // namespace

TEST(TOfflineGLWithWindow, GivesTheWindowContextBack) {
  GlxWindow w;
  ASSERT_TRUE(w.window);
  Display *display = w.display;
  XVisualInfo *visual = w.visual;
  Window window = w.window;
  GLXContext context = glXCreateContext(display, visual, nullptr, True);
  ASSERT_TRUE(glXMakeCurrent(display, window, context));
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  TOfflineGL gl(TDimension(8, 8));
  gl.clear(0, 255, 0, 255);
  std::vector<uint8_t> pixels(8 * 8 * 4);
  gl.readPixels(pixels.data(), 8);
  EXPECT_EQ(pixels[1], 255);

  EXPECT_EQ(glXGetCurrentContext(), context);
  EXPECT_EQ(glXGetCurrentDrawable(), window);
  uint8_t back[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, back);
  EXPECT_EQ(back[2], 255);  // the window's own clear survived

  // clear and draw alone give the window's context back too.
  gl.clear(0, 0, 255, 255);
  EXPECT_EQ(glXGetCurrentContext(), context);

  // makeCurrent and doneCurrent around raw drawing do the same.
  gl.makeCurrent();
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  TOfflineGL::doneCurrent();
  EXPECT_EQ(glXGetCurrentContext(), context);

  glXMakeCurrent(display, None, nullptr);
  glXDestroyContext(display, context);
}

// Each window context gets its own edge program: a context made after
// another one was destroyed (often at the same address) still draws
// smoothed, round strokes.
TEST(EdgeProgramInWindows, EveryNewContextDrawsSmoothedStrokes) {
  GlxWindow w;
  ASSERT_TRUE(w.window);
  Display *display = w.display;
  XVisualInfo *visual = w.visual;
  Window window = w.window;
  TVectorPaletteP palette = new TVectorPalette();
  const int white = palette->addStyle(TPixelRGBM32::White);
  TVectorImageP image = new TVectorImage();
  image->setPalette(palette.getPointer());
  // A dot of radius 6 at the window's centre.
  TStroke *dot = new TStroke(std::vector<TThickPoint>(3, TThickPoint(16, 16, 6)));
  dot->setStyle(white);
  image->addStroke(dot);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    ASSERT_TRUE(glXMakeCurrent(display, window, context));
    glViewport(0, 0, 32, 32);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 32, 0, 32, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    tglDraw(TVectorRenderData(nullptr, palette.getPointer(), TAffine(), TRect(), false, false,
                              false, true),
            image.getPointer());
    auto red = [](int x, int y) {
      uint8_t p[4] = {};
      glReadBuffer(GL_BACK);
      glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
      return int(p[0]);
    };
    // Pixel (x, y) is centred on (x + 0.5, y + 0.5).
    EXPECT_EQ(red(16, 16), 255);  // inside
    EXPECT_EQ(red(21, 19), 0);    // 6.52 out: inside the enclosing triangles only
    const int edge = red(21, 18);  // 6.04 out: about half covered
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
  }
}

// Offscreen drawing while a window's GLX context is current: the window's
// context is given back afterwards and still draws.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "tofflinegl.h"

TEST(TOfflineGLWithWindow, GivesTheWindowContextBack) {
  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_DEPTH_SIZE, 24,
                      GLX_STENCIL_SIZE, 8, None};
  XVisualInfo *visual = glXChooseVisual(display, DefaultScreen(display), attributes);
  ASSERT_NE(visual, nullptr);
  Window root = DefaultRootWindow(display);
  XSetWindowAttributes windowAttributes = {};
  windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  Window window = XCreateWindow(display, root, 0, 0, 32, 32, 0, visual->depth, InputOutput,
                                visual->visual, CWColormap, &windowAttributes);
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
  XDestroyWindow(display, window);
  XFree(visual);
  XCloseDisplay(display);
}

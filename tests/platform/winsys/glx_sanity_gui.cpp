// The test harness can open an X window with a double-buffered GLX context,
// draw into it and read the pixels back.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

// Opens a 64 x 48 window on the default display, clears it to orange through GLX and checks one
// pixel twice. The first check reads the back buffer through OpenGL. The second swaps and reads
// the window through Xlib, so it also covers the path from the GL driver to the X server. What is
// made is released in reverse order at the end.
TEST(GlxWindow, ClearedColourIsReadBack) {
  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no X display";
  int attributes[] = {GLX_X_RENDERABLE, True,  GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                      GLX_RENDER_TYPE,  GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
                      GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                      GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
  int count = 0;
  GLXFBConfig *configs =
      glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  ASSERT_GT(count, 0) << "no double-buffered GLX config";
  GLXFBConfig config = configs[0];
  XFree(configs);
  XVisualInfo *visual = glXGetVisualFromFBConfig(display, config);
  ASSERT_NE(visual, nullptr);

  Window root = RootWindow(display, visual->screen);
  XSetWindowAttributes windowAttributes = {};
  windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  // StructureNotifyMask is what brings the MapNotify that the loop below waits for; without it
  // XNextEvent would block for good.
  windowAttributes.event_mask = ExposureMask | StructureNotifyMask;
  Window window = XCreateWindow(display, root, 0, 0, 64, 48, 0, visual->depth,
                                InputOutput, visual->visual,
                                CWColormap | CWEventMask, &windowAttributes);
  XMapWindow(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }

  GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(glXMakeCurrent(display, window, context));

  glViewport(0, 0, 64, 48);
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  uint8_t back[4] = {};
  // The back buffer has to be read before the swap, since its contents are undefined afterwards.
  glReadBuffer(GL_BACK);
  glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, back);
  EXPECT_EQ(back[0], 255);
  // 0.5 of 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of one.
  EXPECT_NEAR(back[1], 128, 1);
  EXPECT_EQ(back[2], 0);

  // After the swap the colour is on the window itself.
  glXSwapBuffers(display, window);
  glFinish();
  XSync(display, False);
  XImage *image = XGetImage(display, window, 0, 0, 64, 48, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  // The shifts below take the pixel as red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
  unsigned long shown = XGetPixel(image, 32, 24);
  XDestroyImage(image);
  EXPECT_EQ((shown >> 16) & 0xff, 255u);
  EXPECT_NEAR(double((shown >> 8) & 0xff), 128.0, 1.0);
  EXPECT_EQ(shown & 0xff, 0u);

  glXMakeCurrent(display, None, nullptr);
  glXDestroyContext(display, context);
  XDestroyWindow(display, window);
  XFreeColormap(display, windowAttributes.colormap);
  XFree(visual);
  XCloseDisplay(display);
}

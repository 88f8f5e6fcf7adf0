#include "wsglcontext.h"

#include "wsstate.h"

#include <GL/glx.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace ws {

namespace {

// Guards the choice of the GL config, which the thread of loadGLDriverAhead
// may be making.
std::mutex &configMutex() {
  static auto *mutex = new std::mutex();
  return *mutex;
}

bool findGLConfig(State &s);

// Chooses the GL config and its visual once, at the first need (loading the
// GL driver costs much of a start-up otherwise), or waits for the choice
// being made ahead.
bool chooseGLConfig(State &s) {
  std::lock_guard<std::mutex> lock(configMutex());
  if (s.glChosen) return s.fbConfig != nullptr;
  s.glChosen = true;
  return findGLConfig(s);
}

bool findGLConfig(State &s) {
  if (!s.display) return false;
  int errorBase = 0, eventBase = 0;
  if (!glXQueryExtension(s.display, &errorBase, &eventBase)) return false;
  const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                            GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
                            GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                            GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
  int count = 0;
  GLXFBConfig *configs = glXChooseFBConfig(s.display, s.screen, attributes, &count);
  if (!configs) return false;
  // The default visual when one of the configs has it: GL then draws into
  // the windows themselves.
  VisualID defaultId = XVisualIDFromVisual(DefaultVisual(s.display, s.screen));
  int chosen = -1;
  for (int i = 0; i < count; ++i) {
    XVisualInfo *info = glXGetVisualFromFBConfig(s.display, configs[i]);
    if (!info) continue;
    bool ok = info->depth == 24 && info->c_class == TrueColor;
    bool isDefault = ok && info->visualid == defaultId;
    if (ok && (chosen < 0 || isDefault)) {
      chosen = i;
      s.glVisual = info->visual;
      s.glDepth = info->depth;
    }
    XFree(info);
    if (isDefault) break;
  }
  if (chosen >= 0) s.fbConfig = configs[chosen];
  XFree(configs);
  if (!s.fbConfig) return false;
  if (XVisualIDFromVisual(s.glVisual) != defaultId)
    s.glColormap = XCreateColormap(s.display, RootWindow(s.display, s.screen), s.glVisual, AllocNone);
  return true;
}

// The drawable GL uses for the window: the window itself when it has the GL
// visual, else a child of its size made with that visual, below its other
// children. The child takes no input: pointer and key events go on to the
// window as before; its exposures are the window's.
Window glSurface(State &s, WindowData &w, WinId window) {
  if (w.glSurface) return w.glSurface;
  if (!s.glColormap) return w.glSurface = w.xid;
  XSetWindowAttributes attributes = {};
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.colormap = s.glColormap;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = ExposureMask;
  Window surface = XCreateWindow(s.display, w.xid, 0, 0, unsigned(std::max(1, w.width)),
                                 unsigned(std::max(1, w.height)), 0, s.glDepth, InputOutput, s.glVisual,
                                 CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask,
                                 &attributes);
  if (!surface) return 0;
  XLowerWindow(s.display, surface);
  XMapWindow(s.display, surface);
  w.glSurface = surface;
  s.glSurfaces[surface] = window;
  return surface;
}

Window parkingSurface(State &s) {
  if (s.glParking) return s.glParking;
  XSetWindowAttributes attributes = {};
  attributes.border_pixel = 0;
  attributes.colormap = s.glColormap ? s.glColormap : DefaultColormap(s.display, s.screen);
  s.glParking = XCreateWindow(s.display, RootWindow(s.display, s.screen), 0, 0, 1, 1, 0, s.glDepth,
                              InputOutput, s.glVisual, CWBorderPixel | CWColormap, &attributes);
  return s.glParking;
}

// The thread choosing the config ahead; the process waits for it before it
// ends, as the driver is not to be unloaded under it (unless the thread
// itself ends the process, as Xlib does when the display connection breaks).
std::thread *g_aheadThread = nullptr;

void waitForAheadThread() {
  if (g_aheadThread && g_aheadThread->joinable() && g_aheadThread->get_id() != std::this_thread::get_id())
    g_aheadThread->join();
}

}  // namespace

void startGLAhead(State &s) {
  if (!s.loadGLAhead || !s.glExpected || g_aheadThread || !s.display) return;
  g_aheadThread = new std::thread([&s] { chooseGLConfig(s); });
  std::atexit(waitForAheadThread);
}

void loadGLDriverAhead() {
  State &s = state();
  s.loadGLAhead = true;
  startGLAhead(s);
}

void expectGLContext() {
  State &s = state();
  s.glExpected = true;
  startGLAhead(s);
}

GLFormat glFormat() {
  GLFormat format;
  State &s = state();
  if (!chooseGLConfig(s)) return format;
  auto config = static_cast<GLXFBConfig>(s.fbConfig);
  auto get = [&](int attribute) {
    int value = 0;
    glXGetFBConfigAttrib(s.display, config, attribute, &value);
    return value;
  };
  format.red = get(GLX_RED_SIZE);
  format.green = get(GLX_GREEN_SIZE);
  format.blue = get(GLX_BLUE_SIZE);
  format.alpha = get(GLX_ALPHA_SIZE);
  format.depth = get(GLX_DEPTH_SIZE);
  format.stencil = get(GLX_STENCIL_SIZE);
  format.doubleBuffer = get(GLX_DOUBLEBUFFER) != 0;
  return format;
}

GLContext createGLContext(WinId window) {
  State &s = state();
  WindowData *w = findWindow(window);
  if (!w || !chooseGLConfig(s) || !glSurface(s, *w, window)) return nullptr;
  GLXContext context = glXCreateNewContext(s.display, static_cast<GLXFBConfig>(s.fbConfig),
                                           GLX_RGBA_TYPE, nullptr, True);
  return context;
}

bool makeGLCurrent(WinId window, GLContext context) {
  State &s = state();
  WindowData *w = findWindow(window);
  if (!s.display || !w || !context) return false;
  Window surface = glSurface(s, *w, window);
  return surface && glXMakeCurrent(s.display, surface, static_cast<GLXContext>(context)) == True;
}

GLContext currentGLContext() { return glXGetCurrentContext(); }

void swapGLBuffers(WinId window) {
  State &s = state();
  if (WindowData *w = findWindow(window))
    if (w->glSurface) glXSwapBuffers(s.display, w->glSurface);
}

bool copyGLSubBuffer(WinId window, int x, int y, int width, int height) {
  using CopySubBuffer = void (*)(Display *, GLXDrawable, int, int, int, int);
  static CopySubBuffer copy = [] {
    State &s = state();
    const char *extensions = s.display ? glXQueryExtensionsString(s.display, s.screen) : nullptr;
    if (!extensions || !std::strstr(extensions, "GLX_MESA_copy_sub_buffer")) return CopySubBuffer(nullptr);
    return reinterpret_cast<CopySubBuffer>(
        glXGetProcAddress(reinterpret_cast<const GLubyte *>("glXCopySubBufferMESA")));
  }();
  State &s = state();
  WindowData *w = findWindow(window);
  if (!copy || !w || !w->glSurface) return false;
  copy(s.display, w->glSurface, x, y, width, height);
  return true;
}

bool parkGLContext(GLContext context) {
  State &s = state();
  if (!s.display || !context || !chooseGLConfig(s)) return false;
  const Window parking = parkingSurface(s);
  if (!parking) return false;
  GLXContext before = glXGetCurrentContext();
  const GLXDrawable draw = glXGetCurrentDrawable(), read = glXGetCurrentReadDrawable();
  if (glXMakeCurrent(s.display, parking, static_cast<GLXContext>(context)) != True) return false;
  // The driver lets go of the window's buffers once the context draws into
  // another drawable, not at the switch itself.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT);
  glPopAttrib();
  if (before && before != context)
    glXMakeContextCurrent(s.display, draw, read, before);
  else
    glXMakeCurrent(s.display, None, nullptr);
  return true;
}

void deleteGLContext(GLContext context) {
  State &s = state();
  if (!s.display || !context) return;
  if (glXGetCurrentContext() == context) glXMakeCurrent(s.display, None, nullptr);
  glXDestroyContext(s.display, static_cast<GLXContext>(context));
}

}  // namespace ws

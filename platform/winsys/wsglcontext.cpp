#include "wsglcontext.h"

#include "wsstate.h"

#include <GL/glx.h>

namespace ws {

GLFormat glFormat() {
  GLFormat format;
  State &s = state();
  if (!s.display || !s.fbConfig) return format;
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
  if (!s.display || !s.fbConfig || !findWindow(window)) return nullptr;
  GLXContext context = glXCreateNewContext(s.display, static_cast<GLXFBConfig>(s.fbConfig),
                                           GLX_RGBA_TYPE, nullptr, True);
  return context;
}

bool makeGLCurrent(WinId window, GLContext context) {
  State &s = state();
  WindowData *w = findWindow(window);
  if (!s.display || !w || !context) return false;
  return glXMakeCurrent(s.display, w->xid, static_cast<GLXContext>(context)) == True;
}

GLContext currentGLContext() { return glXGetCurrentContext(); }

void swapGLBuffers(WinId window) {
  State &s = state();
  if (WindowData *w = findWindow(window)) glXSwapBuffers(s.display, w->xid);
}

void deleteGLContext(GLContext context) {
  State &s = state();
  if (!s.display || !context) return;
  if (glXGetCurrentContext() == context) glXMakeCurrent(s.display, None, nullptr);
  glXDestroyContext(s.display, static_cast<GLXContext>(context));
}

}  // namespace ws

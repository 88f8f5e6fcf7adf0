/*
 * Draws and reads back OpenGL images without a window, through one EGL context shared by the
 * process and a framebuffer object for each buffer. The context is made at first need; making it
 * current sets aside what the thread had, and doneCurrent puts that back, so the two have to be
 * paired around drawing. Pixels leave through readPixels, which getRaster uses to fill its raster.
 * The context can be replaced to free driver memory, and a generation number tells each buffer
 * whether its GL objects belong to the present one.
 */
#include "tofflinegl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <atomic>
#include <map>
#include <string>
#include <utility>

#include "texception.h"
#include "tgl.h"
#include "tgledgecoverage.h"
#include "trasterimage.h"
#include "tvectorimage.h"
#include "tvectorrenderdata.h"

namespace {

// The GLX entry points are looked up at run time: vmbcore does not need X,
// and a program that uses GLX has them loaded already.
struct GlxCalls {
  using GetDisplay = void *(*)();
  using GetContext = void *(*)();
  using GetDrawable = unsigned long (*)();
  using MakeContextCurrent = int (*)(void *, unsigned long, unsigned long, void *);
  GetDisplay getCurrentDisplay = nullptr;
  GetContext getCurrentContext = nullptr;
  GetDrawable getCurrentDrawable = nullptr;
  GetDrawable getCurrentReadDrawable = nullptr;
  MakeContextCurrent makeContextCurrent = nullptr;

  GlxCalls() {
    getCurrentContext = reinterpret_cast<GetContext>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
    getCurrentDisplay = reinterpret_cast<GetDisplay>(dlsym(RTLD_DEFAULT, "glXGetCurrentDisplay"));
    getCurrentDrawable = reinterpret_cast<GetDrawable>(dlsym(RTLD_DEFAULT, "glXGetCurrentDrawable"));
    getCurrentReadDrawable =
        reinterpret_cast<GetDrawable>(dlsym(RTLD_DEFAULT, "glXGetCurrentReadDrawable"));
    makeContextCurrent =
        reinterpret_cast<MakeContextCurrent>(dlsym(RTLD_DEFAULT, "glXMakeContextCurrent"));
  }
  // All five or none: with only some of them a window's context could be released and not given
  // back.
  bool available() const {
    return getCurrentDisplay && getCurrentContext && getCurrentDrawable && getCurrentReadDrawable &&
           makeContextCurrent;
  }
};

// The one offscreen context of the process, with the framebuffer-object
// calls (looked up through EGL) and what it displaced on the thread.
struct SharedContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;  // 1x1, for drivers without surfaceless contexts
  EGLConfig config = nullptr;
  // Counts the contexts made after the first (renew): the buffers made in
  // an earlier one are made again.
  unsigned generation = 0;

  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  // The longest side a renderbuffer may have, asked of the driver once in start().
  GLint maxSize = 0;

  // What was current before our context, given back by doneCurrent.
  bool current = false;
  GlxCalls glx;
  // Filled by makeCurrent and valid only until restoreSaved. A null context means that nothing of
  // that kind was current.
  void *savedGlxDisplay = nullptr, *savedGlxContext = nullptr;
  unsigned long savedGlxDraw = 0, savedGlxRead = 0;
  EGLDisplay savedEglDisplay = EGL_NO_DISPLAY;
  EGLContext savedEglContext = EGL_NO_CONTEXT;
  EGLSurface savedEglDraw = EGL_NO_SURFACE, savedEglRead = EGL_NO_SURFACE;

  std::string failure;  // why the context could not be made, or ""

  // Does not throw: the reason is kept, and startedShared reports it at each use. As there is only
  // one instance, a failed start is not tried again.
  SharedContext() { failure = start(); }

  template <class Function>
  static bool load(Function &function, const char *name) {
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
    return function != nullptr;
  }

  // Returns an empty string on success, else the first step that failed. Each step needs the ones
  // before it.
  std::string start() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
      display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Reached with no display if the extension is missing or the surfaceless platform is not
    // offered; the default display is then tried.
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) return "no EGL display";
    if (!eglInitialize(display, nullptr, nullptr)) return "EGL cannot be initialised";
    // EGL starts out with OpenGL ES as its API, so without this the context made below would not
    // be a desktop one.
    if (!eglBindAPI(EGL_OPENGL_API)) return "EGL offers no desktop OpenGL";

    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                       EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
      return "no EGL configuration for offscreen OpenGL";
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) return "no EGL pbuffer";
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) return "no OpenGL context";

    if (!load(genFramebuffers, "glGenFramebuffers") ||
        !load(deleteFramebuffers, "glDeleteFramebuffers") ||
        !load(bindFramebuffer, "glBindFramebuffer") ||
        !load(framebufferRenderbuffer, "glFramebufferRenderbuffer") ||
        !load(checkFramebufferStatus, "glCheckFramebufferStatus") ||
        !load(genRenderbuffers, "glGenRenderbuffers") ||
        !load(deleteRenderbuffers, "glDeleteRenderbuffers") ||
        !load(bindRenderbuffer, "glBindRenderbuffer") ||
        !load(renderbufferStorage, "glRenderbufferStorage"))
      return "OpenGL lacks framebuffer objects";

    // The size limit can only be asked of a current context. The thread gets its own context back
    // straight after, as nobody is drawing yet.
    if (!makeCurrent()) return "the offscreen OpenGL context cannot be made current";
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    doneCurrent();
    return "";
  }

  // A new context in place of the old one, which goes with everything the
  // driver kept in it. Not while it is current.
  void renew() {
    // There is nothing to renew without a context, and one in use must stay. EGL is asked as well
    // as the flag, since the context could be current without makeCurrent having set it.
    if (context == EGL_NO_CONTEXT || current || eglGetCurrentContext() == context) return;
    // Done while the old handle still stands for the old context, before a new one could be given
    // the same value.
    tglForgetEdgeCoverage(context);
    eglDestroyContext(display, context);
    // Display, config and surface are kept, and the looked-up functions still hold, as EGL's
    // function pointers do not depend on the context.
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    // Counted even if the new context failed: the old buffers are gone either way, and their names
    // must not be deleted later.
    ++generation;
    if (context == EGL_NO_CONTEXT) failure = "no OpenGL context";
  }

  // Returns false with the thread's former context restored if ours cannot be made current.
  bool makeCurrent() {
    // A second call in a row must leave the saved values alone, or it would save our own context
    // as the one to give back.
    if (eglGetCurrentContext() == context && context != EGL_NO_CONTEXT) {
      current = true;
      return true;
    }
    savedEglContext = eglGetCurrentContext();
    if (savedEglContext != EGL_NO_CONTEXT) {
      savedEglDisplay = eglGetCurrentDisplay();
      savedEglDraw = eglGetCurrentSurface(EGL_DRAW);
      savedEglRead = eglGetCurrentSurface(EGL_READ);
      eglMakeCurrent(savedEglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    savedGlxContext = nullptr;
    // The assignment is meant: it saves the window's context and tests it at once. That context is
    // released before ours is made current.
    if (glx.available() && (savedGlxContext = glx.getCurrentContext())) {
      savedGlxDisplay = glx.getCurrentDisplay();
      savedGlxDraw = glx.getCurrentDrawable();
      savedGlxRead = glx.getCurrentReadDrawable();
      glx.makeContextCurrent(savedGlxDisplay, 0, 0, nullptr);
    }
    current = eglMakeCurrent(display, surface, surface, context);
    if (!current) restoreSaved();
    return current;
  }

  void doneCurrent() {
    if (!current) return;
    current = false;
    // Released only if still current, as other code may have switched contexts since. This comes
    // before the restore, so that two window systems' contexts are never current together.
    if (eglGetCurrentContext() == context)
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    restoreSaved();
  }

  void restoreSaved() {
    if (savedEglContext != EGL_NO_CONTEXT)
      eglMakeCurrent(savedEglDisplay, savedEglDraw, savedEglRead, savedEglContext);
    // Cleared once given back, so that a further call cannot bring back a context that may be gone
    // by then.
    savedEglContext = EGL_NO_CONTEXT;
    if (savedGlxContext)
      glx.makeContextCurrent(savedGlxDisplay, savedGlxDraw, savedGlxRead, savedGlxContext);
    savedGlxContext = nullptr;
  }
};

// Set once the shared context exists, so that giving the thread back to the
// window contexts does not make (and load the EGL driver for) a context
// nobody has asked for.
std::atomic<SharedContext *> g_made{nullptr};

// Made on first use and never torn down: drivers may be unloaded before the
// static destructors run.
SharedContext &shared() {
  // A static's initialiser runs once even if threads race to it. g_made is set inside it, so it
  // points only to a finished object.
  static SharedContext *instance = [] {
    auto *made = new SharedContext();
    g_made = made;
    return made;
  }();
  return *instance;
}

// The way in for calls that need a working context; the destructor uses shared() instead, as it
// must not throw.
SharedContext &startedShared() {
  SharedContext &s = shared();
  if (!s.failure.empty())
    throw TException("Offscreen OpenGL is not available: " + s.failure);
  return s;
}

}  // namespace

struct TOfflineGL::Imp {
  TDimension size;
  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depthStencil = 0;
  unsigned generation = 0;  // of the context the buffers were made in
  TRaster32P raster;

  // Makes the framebuffer in the current shared context.
  void makeBuffers(SharedContext &s) {
    // The shared context must be current. The new framebuffer is left bound, and its pixels are
    // undefined until it is cleared.
    generation = s.generation;
    s.genRenderbuffers(1, &colour);
    s.bindRenderbuffer(GL_RENDERBUFFER, colour);
    s.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.lx, size.ly);
    // Depth (24 bits) and stencil (8 bits) share one renderbuffer, attached at both points below.
    s.genRenderbuffers(1, &depthStencil);
    s.bindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    s.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.lx, size.ly);
    s.bindRenderbuffer(GL_RENDERBUFFER, 0);
    s.genFramebuffers(1, &framebuffer);
    s.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    s.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    s.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    s.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    GLenum status = s.checkFramebufferStatus(GL_FRAMEBUFFER);
    // Nothing half-made is left: the objects are deleted, their names set to 0, and the thread
    // gets its context back before the exception goes out.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      s.bindFramebuffer(GL_FRAMEBUFFER, 0);
      s.deleteFramebuffers(1, &framebuffer);
      s.deleteRenderbuffers(1, &colour);
      s.deleteRenderbuffers(1, &depthStencil);
      framebuffer = colour = depthStencil = 0;
      s.doneCurrent();
      throw TException("The offscreen buffer cannot be made");
    }
  }
};

TOfflineGL::TOfflineGL(const TDimension &size) : m_imp(std::make_unique<Imp>()) {
  if (size.lx <= 0 || size.ly <= 0)
    throw TException("An offscreen buffer needs a positive size");
  // The context is started before the size is compared, since maxSize is 0 until then.
  SharedContext &s = startedShared();
  if (size.lx > s.maxSize || size.ly > s.maxSize)
    throw TException("The offscreen buffer is larger than OpenGL allows");
  m_imp->size = size;
  if (!s.makeCurrent()) throw TException("The offscreen OpenGL context cannot be made current");
  m_imp->makeBuffers(s);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // The buffer is left current, so whoever makes one has to end with doneCurrent, getRaster or
  // readPixels.
  glViewport(0, 0, size.lx, size.ly);
}

TOfflineGL::~TOfflineGL() {
  SharedContext &s = shared();
  // Lets a buffer be destroyed while another is being drawn: the context then stays current.
  // Framebuffer 0 is left bound, though, so the other buffer needs makeCurrent before more
  // drawing.
  bool wasCurrent = s.current;
  // Buffers of an earlier context went with it.
  if (m_imp->generation != s.generation || !m_imp->framebuffer || !s.makeCurrent()) return;
  s.bindFramebuffer(GL_FRAMEBUFFER, 0);
  s.deleteFramebuffers(1, &m_imp->framebuffer);
  s.deleteRenderbuffers(1, &m_imp->colour);
  s.deleteRenderbuffers(1, &m_imp->depthStencil);
  if (!wasCurrent) s.doneCurrent();
}

TOfflineGL *TOfflineGL::getStock(const TDimension &size) {
  // Leaked on purpose, like the context they live in.
  static auto *stock = new std::map<std::pair<int, int>, std::unique_ptr<TOfflineGL>>();
  auto key = std::make_pair(size.lx, size.ly);
  auto it = stock->find(key);
  // If the constructor throws, nothing is stored, and the next request tries again. A newly made
  // buffer is current and a found one need not be, so callers call makeCurrent in both cases.
  if (it == stock->end()) it = stock->emplace(key, std::make_unique<TOfflineGL>(size)).first;
  return it->second.get();
}

TDimension TOfflineGL::getSize() const { return m_imp->size; }
int TOfflineGL::getLx() const { return m_imp->size.lx; }
int TOfflineGL::getLy() const { return m_imp->size.ly; }

void TOfflineGL::makeCurrent() {
  SharedContext &s = startedShared();
  if (!s.makeCurrent()) throw TException("The offscreen OpenGL context cannot be made current");
  // After a renewal the old names mean nothing in the new context, so the buffers are made afresh,
  // with undefined pixels.
  if (m_imp->generation != s.generation) m_imp->makeBuffers(s);
  // Needed even if the context was current already: all buffers share it, and another one may be
  // bound.
  s.bindFramebuffer(GL_FRAMEBUFFER, m_imp->framebuffer);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glViewport(0, 0, m_imp->size.lx, m_imp->size.ly);
}

void TOfflineGL::releaseDriverMemory() {
  // Reads the pointer instead of calling shared(), which would start EGL just to have something to
  // renew.
  if (SharedContext *made = g_made) made->renew();
}

void TOfflineGL::doneCurrent() {
  SharedContext *made = g_made;
  if (!made || !made->current) return;
  SharedContext &s = *made;
  // Has to come before the release; afterwards it would go to the context given back, not to ours.
  glFlush();
  s.doneCurrent();
}

void TOfflineGL::initMatrix() {
  makeCurrent();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // In a buffer 640 wide, x = 0 maps to -1 and x = 640 to +1, so the pixel in column 10 has its
  // centre at 10.5. Depths from -4096 to 4096 are kept, leaving room for drawing off the z = 0
  // plane.
  glOrtho(0, m_imp->size.lx, 0, m_imp->size.ly, -4096, 4096);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void TOfflineGL::clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t matte) {
  const bool wasCurrent = shared().current;
  makeCurrent();
  // glClear obeys the scissor and the write masks, so a caller's settings could leave parts
  // unfilled. They are opened up here, and the matching glPopAttrib brings them back along with
  // the former clear values.
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_SCISSOR_BIT);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
  glClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, matte / 255.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glPopAttrib();
  if (!wasCurrent) doneCurrent();
}

void TOfflineGL::readPixels(uint8_t *pixels, int wrap) {
  if (wrap < m_imp->size.lx) throw TException("readPixels: the row is shorter than the buffer");
  makeCurrent();
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Makes rows start wrap pixels apart. For a buffer 100 wide and a wrap of 128, each row begins
  // 512 bytes after the last, and the 28 pixels beyond the image are not written.
  glPixelStorei(GL_PACK_ROW_LENGTH, wrap);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(0, 0, m_imp->size.lx, m_imp->size.ly, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  // Gives back the caller's pixel-store settings, and must run before doneCurrent, while our
  // context is still the current one.
  glPopClientAttrib();
  doneCurrent();
}

TRaster32P TOfflineGL::getRaster() {
  if (!m_imp->raster) m_imp->raster = TRaster32P(m_imp->size);
  readPixels(m_imp->raster->getRawData(), m_imp->raster->getWrap());
  return m_imp->raster;
}

void TOfflineGL::draw(const TSmartPointerT<TImage> &image, const TVectorRenderData &rd, bool) {
  // Noted before initMatrix makes the buffer current. A caller in the middle of drawing keeps the
  // context; otherwise the thread gets its own back at the end.
  const bool wasCurrent = shared().current;
  initMatrix();
  // The conversion gives a null pointer for an image of another kind, so each test also picks the
  // way to draw. If neither fits, only the matrices have been set.
  if (TVectorImageP vi = TVectorImageP(image))
    tglDraw(rd, vi.getPointer());
  else if (TRasterImageP ri = TRasterImageP(image))
    tglDraw(rd.m_aff, ri.getPointer());
  if (!wasCurrent) doneCurrent();
}

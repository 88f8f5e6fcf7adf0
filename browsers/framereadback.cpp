// Copies the frames of an offscreen OpenGL buffer into rasters, either at once or through a ring
// of pixel-pack buffers. A push takes a free buffer, starts glReadPixels into it and queues the
// receiver; takeOldest later maps that buffer, copies the rows out and calls the receiver. A
// buffer sits either in the free list or in a pending transfer, so when none is free the oldest
// transfer has to be finished first. Frames still pending after the last push come out only
// through flush.
#define GL_GLEXT_PROTOTYPES 1
#include "framereadback.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "texception.h"
#include "tofflinegl.h"

namespace {

// Pixel-buffer objects came with OpenGL 2.1 (before it, as an extension).
bool hasPixelBuffers() {
  int major = 0, minor = 0;
  const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
  if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
      (major > 2 || (major == 2 && minor >= 1)))
    return true;
  const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
  return extensions && std::strstr(extensions, "GL_ARB_pixel_buffer_object");
}

}  // namespace

FrameReadback::FrameReadback(TOfflineGL *gl, int depth, bool usePixelBuffers)
    : m_gl(gl), m_depth(std::max(1, depth)) {
  if (!usePixelBuffers) return;
  m_gl->makeCurrent();
  // Errors left by earlier GL calls are cleared, so the check below tells of this setup only.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (hasPixelBuffers()) {
    m_buffers.resize(size_t(m_depth));
    glGenBuffers(m_depth, m_buffers.data());
    // Four bytes a pixel: a 640 x 480 buffer takes 1228800 bytes.
    GLsizeiptr bytes = GLsizeiptr(m_gl->getLx()) * m_gl->getLy() * 4;
    for (unsigned buffer : m_buffers) {
      glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
      glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // One failed allocation gives up the whole ring; with m_buffers empty, push reads each frame
    // at once.
    if (glGetError() != GL_NO_ERROR) {
      glDeleteBuffers(GLsizei(m_buffers.size()), m_buffers.data());
      m_buffers.clear();
    }
  }
  m_free.assign(m_buffers.begin(), m_buffers.end());
  TOfflineGL::doneCurrent();
}

FrameReadback::~FrameReadback() {
  m_pending.clear();
  if (m_buffers.empty()) return;
  try {
    m_gl->makeCurrent();
    glDeleteBuffers(GLsizei(m_buffers.size()), m_buffers.data());
    TOfflineGL::doneCurrent();
  } catch (...) {
    // without the context the buffers went with it
  }
}

void FrameReadback::push(Receiver receiver) {
  if (m_buffers.empty()) {
    TRaster32P frame(m_gl->getLx(), m_gl->getLy());
    m_gl->readPixels(frame->getRawData(), frame->getWrap());
    receiver(frame);
    return;
  }
  if (m_free.empty()) takeOldest();
  unsigned buffer = m_free.front();
  m_gl->makeCurrent();
  // Rows are packed without gaps, as takeOldest expects when it steps by width * 4 bytes; the pop
  // restores the caller's settings.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
  // With a pack buffer bound the last argument is an offset into it, so null means its start.
  glReadPixels(0, 0, m_gl->getLx(), m_gl->getLy(), GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPopClientAttrib();
  TOfflineGL::doneCurrent();
  m_free.pop_front();
  m_pending.push_back(Transfer{buffer, std::move(receiver)});
}

void FrameReadback::takeOldest() {
  Transfer transfer = std::move(m_pending.front());
  m_pending.pop_front();
  // Freed before anything below can throw, so a failed map or a throwing receiver loses this frame
  // but not the buffer.
  m_free.push_back(transfer.buffer);
  TRaster32P frame(m_gl->getLx(), m_gl->getLy());
  m_gl->makeCurrent();
  glBindBuffer(GL_PIXEL_PACK_BUFFER, transfer.buffer);
  const void *pixels = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
  if (pixels) {
    const size_t row = size_t(frame->getLx()) * 4;
    for (int y = 0; y < frame->getLy(); ++y)
      std::memcpy(frame->pixels(y), static_cast<const unsigned char *>(pixels) + row * size_t(y), row);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  TOfflineGL::doneCurrent();
  if (!pixels) throw TException("A frame cannot be read back from OpenGL");
  transfer.receiver(frame);
}

void FrameReadback::flush() {
  while (!m_pending.empty()) takeOldest();
}

void FrameReadback::drop() {
  for (const Transfer &t : m_pending) m_free.push_back(t.buffer);
  m_pending.clear();
}

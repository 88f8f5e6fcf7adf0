// Moves a whole window picture between the back buffer and a framebuffer texture with blits. save
// blits framebuffer 0 into the texture's framebuffer and restore blits it back, so a save of the
// same size has to come first. The texture is made again when the size changes. The define makes
// glext.h declare the framebuffer functions, so it must stand before the includes.
#define GL_GLEXT_PROTOTYPES 1
#include "viewerframecopy.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// Copies a whole picture between the framebuffers, the caller's bindings,
// scissor and read and draw buffers kept.
void blit(GLuint from, GLuint to, const TDimension &size) {
  GLint draw = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_PIXEL_MODE_BIT | GL_SCISSOR_BIT);
  // A blit is cut by the scissor box, so with the test left on part of the picture would stay old.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  if (from == 0) glReadBuffer(GL_BACK);
  if (to == 0) glDrawBuffer(GL_BACK);
  glBlitFramebuffer(0, 0, size.lx, size.ly, 0, 0, size.lx, size.ly, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glPopAttrib();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
}

}  // namespace

bool TViewerFrameCopy::save(const TDimension &size) {
  if (m_unsupported || size.lx <= 0 || size.ly <= 0) return false;
  // Errors left by earlier drawing are cleared first, or the check after the setup would take them
  // for its own.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (m_size != size) {
    release();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.lx, size.ly, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    // A failure is remembered, so later saves return at once instead of trying the setup at every
    // call.
    if (!complete || glGetError() != GL_NO_ERROR) {
      release();
      m_unsupported = true;
      return false;
    }
    m_size = size;
  }
  blit(0, m_framebuffer, size);
  return true;
}

bool TViewerFrameCopy::restore(const TDimension &size) {
  if (!m_framebuffer || m_size != size) return false;
  blit(m_framebuffer, 0, size);
  return true;
}

void TViewerFrameCopy::release() {
  if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
  if (m_texture) glDeleteTextures(1, &m_texture);
  forget();
}

void TViewerFrameCopy::forget() {
  m_framebuffer = m_texture = 0;
  m_size = TDimension();
}

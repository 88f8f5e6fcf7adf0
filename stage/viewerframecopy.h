#pragma once
// A copy of the frame a GL window shows, kept in a framebuffer texture, so
// that feedback drawn over the frame in the back buffer can be taken away
// again. Every call needs the window's OpenGL context current. GUI thread
// only.
#include "tgeometry.h"

class TViewerFrameCopy {
public:
  TViewerFrameCopy() = default;
  ~TViewerFrameCopy() = default;
  TViewerFrameCopy(const TViewerFrameCopy &) = delete;
  TViewerFrameCopy &operator=(const TViewerFrameCopy &) = delete;

  // Copies the back buffer (`size` pixels); false when framebuffers are not
  // available.
  bool save(const TDimension &size);
  // Puts the copy back into the back buffer; false when there is none of
  // that size.
  bool restore(const TDimension &size);
  // Deletes the GL objects.
  void release();
  // Forgets them without touching GL (their context is gone).
  void forget();
  bool isKept() const { return m_framebuffer != 0; }

private:
  unsigned m_framebuffer = 0, m_texture = 0;
  TDimension m_size;
  bool m_unsupported = false;
};

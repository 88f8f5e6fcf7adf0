#pragma once
// An offscreen OpenGL buffer: RGBA colour with 8 bits a channel, depth and
// an 8-bit stencil, drawn with the legacy (compatibility) pipeline.
//
// Every buffer is a framebuffer object of one process-wide OpenGL context
// made with EGL on Mesa's surfaceless platform, so it works with or without
// an X display. GUI thread only: the context is current on one thread at a
// time.
//
// Making a buffer current releases the context that was current on the
// thread (a GLX window context, for one: X forbids two window systems'
// contexts current together) and doneCurrent gives it back. clear and draw
// make the buffer current for themselves and, when no buffer was current
// before, give the thread's context back at their end; getRaster and
// readPixels always end with doneCurrent. So a caller that draws with raw
// OpenGL after makeCurrent ends with getRaster (or doneCurrent) before the
// window draws again.
//
// Pixels are premultiplied, bytes in the order blue, green, red, matte, and
// row 0 is the bottom row (y up), as in rasters of TPixelRGBM32.
#include <cstdint>
#include <memory>

#include "tgeometry.h"
#include "traster.h"
#include "tsmartpointer.h"

class TImage;
class TVectorRenderData;


class TOfflineGL {
public:
  // Throws TException when the size is not positive or offscreen OpenGL
  // cannot be started.
  explicit TOfflineGL(const TDimension &size);
  ~TOfflineGL();
  TOfflineGL(const TOfflineGL &) = delete;
  TOfflineGL &operator=(const TOfflineGL &) = delete;

  // The shared buffer of this size, made on first use and kept to the end of
  // the process; not owned by the caller. Callers must not keep drawings in
  // it across calls of others.
  static TOfflineGL *getStock(const TDimension &size);

  TDimension getSize() const;
  int getLx() const;
  int getLy() const;

  // Binds the buffer on the shared context (made current on this thread),
  // with the viewport over the whole buffer. The matrices are left as they
  // are; initMatrix sets the standard ones.
  void makeCurrent();
  // Deletes the shared context, and with it the storage the driver keeps
  // in it (it keeps what the largest drawings drawn needed, and gives none
  // back), for a new one; the buffers are made again at their next use, so
  // their pixels are lost. Does nothing while a buffer is current, or
  // before any buffer was made.
  static void releaseDriverMemory();
  // Releases the shared context and makes current again what was current
  // on this thread before the first makeCurrent. Harmless when not current.
  static void doneCurrent();

  // Projection: one unit per pixel, (0, 0) at the bottom-left corner of the
  // bottom-left pixel, y up; model-view: the identity. Makes it current.
  void initMatrix();

  // Fills colour (all four channels, premultiplied bytes), depth and stencil.
  void clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t matte);

  void clear(const TPixelRGBM32 &pixel) { clear(pixel.r, pixel.g, pixel.b, pixel.m); }

  // The buffer's raster, brought up to date with what was drawn. The same
  // raster object at every call (holders see later renders); its pixels
  // change only at getRaster. Ends with doneCurrent.
  TRaster32P getRaster();

  // Draws an image under rd's placement (rd.m_aff maps image units to the
  // buffer's pixels, y up): a vector image as tglDraw does, a raster image
  // as a textured quad; other kinds draw nothing. The buffer's standard
  // matrices (initMatrix) are set first, whatever doInitMatrix says: the
  // context is shared by every buffer, so nothing else can be assumed.
  void draw(const TSmartPointerT<TImage> &image, const TVectorRenderData &rd,
            bool doInitMatrix = false);

  // Copies the pixels into `pixels`: getLy() rows of `wrap` pixels (4 bytes
  // each, wrap >= getLx()), bottom row first, bytes blue, green, red, matte.
  // Ends with doneCurrent.
  void readPixels(uint8_t *pixels, int wrap);

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
};

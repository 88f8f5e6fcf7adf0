#pragma once
// The base of every image a level holds: raster, colour-mapped and vector.
//
// Images are reference counted and held by TImageP; the handle of a kind is
// made from a TImageP and is empty when the image is of another kind:
//   TRasterImageP ri(image);   // null unless image is a TRasterImage
// World units: y up, the image centred on the origin unless its kind says
// otherwise.
#include <cstddef>

#include "tgeometry.h"
#include "tsmartpointer.h"

class TImage : public TSmartObject {
public:
  enum Type {
    NONE = 0,
    RASTER = 1,       // TRasterImage: a raster of any pixel type, with dpi
    VECTOR = 2,       // TVectorImage: strokes and regions
    COLORMAPPED = 3,  // TVembaImage: TPixelCM16 pixels with dpi
  };

  TImage() = default;
  ~TImage() override = default;

  virtual Type getType() const = 0;
  // The box the image covers, in world units.
  virtual TRectD getBBox() const = 0;
  // A deep copy, owned by the caller (hold it in a TImageP at once).
  virtual TImage *cloneImage() const = 0;
  // The heap the image takes, itself and all it holds (strokes, regions and
  // what finding them keeps, pixels): what an undo record keeping it counts.
  virtual std::size_t getMemorySize() const = 0;

  // Raised by every change of what the image shows, so that pictures kept
  // elsewhere can tell they are stale. The image's setters raise it; code
  // that edits pixels in place calls contentChanged itself.
  unsigned getContentVersion() const { return m_contentVersion; }
  void contentChanged() { ++m_contentVersion; }

protected:
  TImage(const TImage &) = default;
  TImage &operator=(const TImage &) = default;

private:
  unsigned m_contentVersion = 0;
};

using TImageP = TSmartPointerT<TImage>;

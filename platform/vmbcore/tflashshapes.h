#pragma once
// Building the DefineShape3 records of a Flash movie (private to vmbcore).
//
// Shapes are made in twips of the image's own space with y down: an image
// point (x, y) is (20 x, -20 y). A shape is a list of layers drawn in order,
// each one fill (a colour or a bitmap) over closed paths.
#include <cstdint>
#include <functional>
#include <vector>

#include "tgeometry.h"
#include "tpixel.h"
#include "traster.h"
#include "tswfbits.h"

class TVectorImage;
class TRasterImage;
class TStroke;

namespace Swf {

// Coordinates stored are kept within +-kMaxTwips.
constexpr double kMaxTwips = 1 << 26;

// A MATRIX record: scale (a11, a22), rotate-skew (a21, a12), translation
// in twips (a13, a23).
void putMatrix(BitWriter &w, const TAffine &m);

struct Fill {
  TPixelRGBM32 color;  // straight
  int bitmapId = 0;    // a bitmap fill when not 0
  bool clipped = false;
  TAffine matrix;      // bitmap pixels to shape twips
};

class ShapeBuilder {
public:
  void beginLayer(const Fill &fill);
  // Closed paths of the current layer, in image units (mapped to twips).
  void moveTo(const TPointD &p);
  void lineTo(const TPointD &p);
  void curveTo(const TPointD &control, const TPointD &p);
  void polygon(const std::vector<TPointD> &points);

  bool isEmpty() const { return m_layers.empty(); }
  // The body of a DefineShape3 tag with this character id.
  std::vector<unsigned char> encode(int id) const;

private:
  struct Edge {
    int kind;  // 0 move, 1 line, 2 curve
    std::int32_t cx, cy, x, y;
  };
  struct Layer {
    Fill fill;
    std::vector<Edge> edges;
  };
  static std::int32_t twips(double v);
  void addPoint(std::int32_t x, std::int32_t y);
  void straight(std::int32_t x, std::int32_t y);
  void curve(double cx, double cy, double x, double y, int depth);

  std::vector<Layer> m_layers;
  std::int32_t m_x = 0, m_y = 0;
  std::int32_t m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0;
  bool m_hasPoints = false;
};

// The outline approximation tolerance, in pixels, of a curve quality 0..2.
double curveTolerance(int curveQuality);

// The filled outline of a stroke (at least `minHalfWidth` thick), one layer
// per piece so that overlaps never cancel.
void addStroke(ShapeBuilder &shape, const TStroke &stroke, const Fill &fill, double tolerance,
               double minHalfWidth);

// A vector image as tglDraw shows it: region fills, then strokes in order.
// `fillOf` gives the fill of a style id and false for styles not drawn.
void addVectorImage(ShapeBuilder &shape, const TVectorImage &image, double tolerance,
                    const std::function<bool(int style, Fill &fill)> &fillOf);

// The frame of a raster image (centred on the origin, 100 / dpi units a
// pixel) with its bitmap `bitmapId` (rows stored top first).
void addRasterImage(ShapeBuilder &shape, const TRasterImage &image, int bitmapId);

// Bitmap tags of a premultiplied raster (rows bottom first in memory):
// DefineBitsLossless2 when quality is 100 or the raster has transparent
// pixels, else DefineBitsJPEG2. Returns the tag code; throws TException
// for sides over 65,535.
int encodeBitmap(const TRaster32P &raster, int id, int jpegQuality, std::vector<unsigned char> &body);

}  // namespace Swf

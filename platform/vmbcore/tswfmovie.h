#pragma once
// A Flash movie read from its bytes: the header, the definitions of shapes
// and bitmaps, and per frame the changes to the display list, the actions
// and the streamed sound. Enough to show what TFlash writes; other tags are
// kept by code only. Used by the "swf" level reader and by tests.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tgeometry.h"
#include "tpixel.h"
#include "traster.h"

namespace Swf {

struct ShapeFill {
  int type = 0;  // 0x00 solid, 0x40..0x43 bitmap; others are drawn in their colour
  TPixelRGBM32 color;  // straight
  int bitmapId = 0;
  TAffine matrix;  // bitmap pixels (or gradient square) to shape twips
};

struct ShapeEdge {
  int fill0 = 0, fill1 = 0;  // 1-based into the layer's fills, 0 none
  bool curve = false;
  double x0, y0, cx, cy, x1, y1;  // twips
};

struct ShapeLayer {
  std::vector<ShapeFill> fills;
  std::vector<ShapeEdge> edges;
};

struct Shape {
  std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // bounds in twips
  std::vector<ShapeLayer> layers;
};

struct Bitmap {
  int code = 0;  // the tag that defined it
  std::vector<unsigned char> data;  // the tag body after the id
};

// One change to the display list.
struct Place {
  bool remove = false;
  int depth = 0;
  int flags = 0;  // PlaceObject2 flags
  int id = 0;     // 0: the character stays
  TAffine matrix;  // in twips, y down
  bool hasMatrix = false;
  bool hasCx = false;
  int mult[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
  int clipDepth = 0;
};

struct Frame {
  std::vector<Place> places;
  std::vector<std::vector<unsigned char>> actions;  // bodies of DoAction tags
  int soundSamples = 0;  // 16-bit samples streamed in this frame
  std::vector<std::int16_t> sound;  // those samples, when uncompressed 16-bit
};

struct Button {
  std::vector<int> characters;
  std::vector<unsigned char> actions;  // condition actions, raw
};

struct Movie {
  bool compressed = false;
  int version = 0;
  std::uint32_t fileLength = 0;
  std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the frame in twips
  unsigned rate = 0;        // 8.8 fixed
  int headerFrames = 0;     // the count the header states
  TPixelRGBM32 background = TPixelRGBM32::White;
  int soundHead = -1;       // the stream format byte of SoundStreamHead(2), -1 none
  int soundPerFrame = 0;
  std::vector<std::pair<int, int>> definitions;  // (tag code, character id) in file order
  std::map<int, Shape> shapes;
  std::map<int, Bitmap> bitmaps;
  std::map<int, Button> buttons;
  std::vector<Frame> frames;  // one per ShowFrame
  std::vector<int> tags;      // every tag code of the main timeline, in order

  // Throws TException("Bad file format") for anything damaged, truncated,
  // or beyond the limits (256 MB of movie, nested sprites).
  static Movie parse(const unsigned char *data, size_t size);

  int lx() const { return (x1 - x0) / 20; }
  int ly() const { return (y1 - y0) / 20; }
  // Frame i (0-based) drawn at the frame's size in pixels (premultiplied,
  // row 0 at the bottom). Throws TException("Bad file format").
  TRaster32P render(int frame) const;
};

}  // namespace Swf

class TLevelReader;
class TFilePath;
namespace TSwfFile {
// The "swf" level reader: one frame per frame of the movie, drawn.
TLevelReader *makeReader(const TFilePath &path);
}  // namespace TSwfFile

#pragma once
// The working record of one raster to vector conversion: a working pixel
// for every source pixel, node heads only for the pixels that have nodes,
// and every contour node in one pool addressed by index.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "tgeometry.h"
#include "traster.h"
#include "tthickpoint.h"

class TStroke;

namespace Vectorizer {

constexpr int None = -1;
// Grey levels below this are ink.
constexpr int InkThreshold = 200;

// A node of a closed boundary contour, on the ink side of its pixel.
struct ContourNode {
  int nextInPixel = None;  // the next node of the same pixel
  int x = -1, y = -1;      // the pixel; x < 0 once merged away (dead)
  int prev = None, next = None;
  int junction = None;
  bool visited = false;

  bool live() const { return x >= 0; }
  // Nodes left without a neighbour by the linking start and take no trace.
  bool linked() const { return x >= 0 && prev != None && next != None; }
};

struct LineJunction;

// A traced centre line: thick points (x, y, half width) with the unit
// directions pointing out of the line at its two ends.
struct CentreLine {
  TPointD startDir, endDir;
  LineJunction *startJunction = nullptr, *endJunction = nullptr;
  std::vector<TThickPoint> points;
};

// Where walks stopped: the contour nodes there and the lines ending there
// (a line that starts and ends here is entered twice).
struct LineJunction {
  int id = None;  // index in the record's store
  TThickPoint position;
  std::vector<int> nodes;
  std::vector<CentreLine *> lines;
  bool marked = false;  // takes part in no join
  bool removed = false;
  bool merged = false;    // has taken others in
  std::size_t slot = 0;   // its place in the record's list
  std::size_t scanned = 0;  // nodes already looked around when merging
};

// The working pixel, one per source pixel in a raster of the source's size
// and row layout: its grey level (r + 2g + b) / 4 as it shows over white
// paper, and whether that is ink. Its column, row and running number in
// row order follow from its place in the raster (Work::pixelX, pixelY,
// pixelIndex), and its contour nodes are found by that number
// (Work::firstNode): two bytes a pixel keep a page of millions of pixels
// quick to build and to scan.
struct DataPixel {
  std::uint8_t value = 255;
  bool ink = false;
};

// Pixel index -> first node of the pixel, for pixels with nodes only.
class NodeHeads {
public:
  NodeHeads();
  int get(std::int64_t pixel) const;
  void set(std::int64_t pixel, int node);
  std::size_t size() const { return m_count; }

private:
  std::size_t slot(std::int64_t pixel) const;
  void grow();
  std::vector<std::int64_t> m_keys;  // pixel index + 1, 0 when free
  std::vector<int> m_values;
  std::size_t m_count = 0;
};

class Work {
public:
  // Grades the source over white paper; pixels outside (5, 5, lx - 6,
  // ly - 6) read as paper.
  explicit Work(const TRaster32P &source);

  int lx() const { return m_lx; }
  int ly() const { return m_ly; }
  const DataPixel &pixel(int x, int y) const { return m_data[std::size_t(y) * m_lx + x]; }
  std::int64_t pixelIndex(const DataPixel &p) const { return &p - m_data; }
  int pixelX(const DataPixel &p) const { return int(pixelIndex(p) % m_lx); }
  int pixelY(const DataPixel &p) const { return int(pixelIndex(p) / m_lx); }
  int grey(int x, int y) const { return pixel(x, y).value; }
  bool ink(int x, int y) const { return x >= 0 && y >= 0 && x < m_lx && y < m_ly && pixel(x, y).ink; }

  // Single pixels of a checkerboard dither (a scanned grey) become paper:
  // traced, every one would be a junction.
  void dropDither();

  // Contours (vectorizercontours.cpp).
  void linkContours();
  int firstNode(int x, int y) const { return m_heads.get(std::int64_t(y) * m_lx + x); }
  int firstLinkedNode(int x, int y) const;
  const std::vector<ContourNode> &nodes() const { return m_nodes; }

  // Centre lines (vectorizertrace.cpp).
  void traceAll();
  int findOpposite(int node) const;
  bool checkPair(int s, int r, double &width) const;

  // Junctions (vectorizerjunctions.cpp).
  void settleJunctions();
  void joinThroughJunctions(CentreLine &line);

  std::deque<CentreLine> &lines() { return m_lines; }
  const std::vector<LineJunction *> &junctions() const { return m_junctions; }

  // Squared distance between the pixels of two nodes.
  double dist2(int a, int b) const {
    const ContourNode &p = m_nodes[a], &q = m_nodes[b];
    const double dx = p.x - q.x, dy = p.y - q.y;
    return dx * dx + dy * dy;
  }

private:
  int newNode(int x, int y);
  void link(int px, int py, int ax, int ay, int bx, int by);
  bool nodeOn(int node, int x, int y) const;
  void traceFrom(int x, int y, bool onlyFacing);
  bool facing(int s, int r) const;
  int walk(int a, int b, std::vector<TThickPoint> &points, double width,
           double lower, double upper);
  TThickPoint between(int a, int b) const;
  LineJunction &newJunction();
  void dropEmptyJunctions();
  void mergeTouchingJunctions();
  void mergeBlobJunctions();
  void resolveJunction(LineJunction &junction);
  bool placeJunction(LineJunction &junction);
  bool isSpur(const CentreLine *line, const LineJunction *junction) const;
  void compactJunctions();

  int m_lx = 0, m_ly = 0;
  struct FreeBuffer {
    void operator()(DataPixel *p) const;
  };
  std::unique_ptr<DataPixel[], FreeBuffer> m_buffer;
  TRasterPT<DataPixel> m_pixels;  // over m_buffer, rows lx apart
  DataPixel *m_data = nullptr;
  NodeHeads m_heads;
  std::vector<ContourNode> m_nodes;
  std::deque<LineJunction> m_junctionStore;
  std::vector<LineJunction *> m_junctions;  // in order, removed ones dropped
  std::deque<CentreLine> m_lines;
};

// Steps of the making of strokes, shared with the tests.

// End directions and end thicknesses of a new line, from its point count.
void setLineEnds(CentreLine &line);
// Keeps the first point, then one of every four, and the last three.
std::vector<TThickPoint> thinPoints(const std::vector<TThickPoint> &points);
// The first point, the midpoints of consecutive pairs, the last point.
std::vector<TThickPoint> resamplePoints(const std::vector<TThickPoint> &points);
// Thickness averaged over five neighbours when there are more than five
// points.
void smoothThickness(std::vector<TThickPoint> &points);
// Inner positions averaged over five neighbours likewise: the traced points
// follow the half-pixel steps of the pixel edges, which the fit would
// otherwise follow with many short pieces.
void smoothPositions(std::vector<TThickPoint> &points);
// The pieces of a traced line split at its sharp corners (straight runs
// on both sides turning by more than 60 degrees), each ending where the
// runs' axes cross.
std::vector<std::vector<TThickPoint>> splitAtCorners(const std::vector<TThickPoint> &points);
// Ends of different strokes (or of one) closer than 0.01 meet at their
// mean position; each keeps its own thickness.
void weldEnds(const std::vector<TStroke *> &strokes);
// 1 - |u + v|^2: 1 when two outgoing directions continue each other.
inline double continuation(const TPointD &u, const TPointD &v) {
  const double x = u.x + v.x, y = u.y + v.y;
  return 1 - (x * x + y * y);
}

}  // namespace Vectorizer

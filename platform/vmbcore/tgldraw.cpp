// Drawing vector images with OpenGL.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "tcolorstyle.h"
#include "texception.h"
#include "tgl.h"
#include "tgledgecoverage.h"
#include "timagereader.h"
#include "trasterimage.h"
#include "tregion.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

TPixelRGBM32 TColorFaderRGB::operator()(const TPixelRGBM32 &c) const {
  auto fade = [&](int from, int to) {
    return int(std::lround(std::clamp(from + (to - from) * m_amount, 0.0, 255.0)));
  };
  return TPixelRGBM32(fade(c.r, m_color.r), fade(c.g, m_color.g), fade(c.b, m_color.b), c.m);
}

void tglColor(const TPixelRGBM32 &color) { glColor4ub(color.r, color.g, color.b, color.m); }

namespace {

struct Sample {
  TPointD point;
  double thick;
  TPointD tangent;
};

// Segments for a chunk: the chord error of its centre line and of its
// outline stays within about a quarter pixel.
int chunkSteps(const TThickQuadratic &q, double pixel) {
  TPointD bend = q.p0.point() - 2.0 * q.p1.point() + q.p2.point();
  double thick = std::max({q.p0.thick, q.p1.thick, q.p2.thick});
  double chord = norm(q.p2.point() - q.p0.point()) + 1e-12;
  double error = norm(bend) * (1.0 + thick / chord);
  // n steps leave a chord error of error / (4 n^2).
  return std::clamp(int(std::ceil(std::sqrt(error / pixel))), 1, 64);
}

std::vector<Sample> sampleStroke(const TStroke &stroke, double pixel) {
  std::vector<Sample> samples;
  const int chunks = stroke.getChunkCount();
  for (int c = 0; c < chunks; ++c) {
    TThickQuadratic q = stroke.getChunk(c);
    int steps = chunkSteps(q, pixel);
    for (int i = 0; i <= steps; ++i) {
      double t = double(i) / steps;
      TThickPoint p = q.getThickPoint(t);
      TPointD tangent = normalize(q.getTangent(t));
      // A chunk's start repeats the previous end: kept only at a corner,
      // where the outline turns to the new direction.
      if (i == 0 && !samples.empty() && dot(samples.back().tangent, tangent) > 0.9999) continue;
      samples.push_back({p.point(), std::max(p.thick, 0.0), tangent});
    }
  }
  return samples;
}

// Triangles with a colour per vertex, drawn in order with one call. A
// vertex also carries its offset from the centre of the shape's spine, the
// shape's half width and the spine's radius, in pixels (see
// tgledgecoverage.h).
struct Vertex {
  float x, y;
  unsigned char r, g, b, m;
  float u, v, halfWidth, radius;
};

class Mesh {
public:
  // The vertices from now on take this colour (a run of one colour).
  void setColor(const TPixelRGBM32 &c) {
    m_color = c;
    m_runs.push_back({unsigned(m_vertices.size()), c});
  }

  // A new vertex in the current colour; returns its index.
  unsigned vertex(const TPointD &p, double coverage = 1.0) {
    return vertex(p, coverage, TPointD(), kSolidHalfWidth);
  }
  // A vertex of an edge, `offset` pixels from the spine of a shape whose
  // half width there is `halfWidth` pixels.
  unsigned edgeVertex(const TPointD &p, const TPointD &offset, double halfWidth,
                      double radius = 0) {
    return vertex(p, 1.0, offset, halfWidth, radius);
  }
  unsigned vertex(const TPointD &p, double coverage, const TPointD &offset, double halfWidth,
                  double radius = 0) {
    unsigned char k = coverage >= 1.0 ? 255 : (unsigned char)std::lround(255 * coverage);
    m_vertices.push_back({float(p.x), float(p.y), m_color.r, m_color.g, m_color.b,
                          scale(m_color.m, k), float(offset.x), float(offset.y),
                          float(halfWidth), float(radius)});
    m_coverage.push_back(k);
    return unsigned(m_vertices.size() - 1);
  }
  // The next corner of a list of separate triangles.
  void corner(const TPointD &p) { m_indices.push_back(vertex(p)); }
  void triangle(unsigned a, unsigned b, unsigned c) { m_indices.insert(m_indices.end(), {a, b, c}); }
  // The quad between edges a0-a1 and b0-b1.
  void quad(unsigned a0, unsigned a1, unsigned b0, unsigned b1) {
    m_indices.insert(m_indices.end(), {a0, a1, b0, b0, a1, b1});
  }
  // A quad of separate vertices, coverage ca along a0-a1 and cb along b0-b1.
  void quad(const TPointD &a0, const TPointD &a1, const TPointD &b0, const TPointD &b1,
            double ca, double cb) {
    unsigned i = vertex(a0, ca), j = vertex(a1, ca);
    quad(i, j, vertex(b0, cb), vertex(b1, cb));
  }

  // Gives the runs these colours (one per run, in drawing order).
  void recolor(const std::vector<TPixelRGBM32> &colors) {
    if (m_parts.empty()) {
      for (size_t r = 0; r < m_runs.size() && r < colors.size(); ++r)
        recolorRun(r, r + 1 < m_runs.size() ? m_runs[r + 1].first : unsigned(m_vertices.size()), colors[r]);
      return;
    }
    size_t k = 0;
    for (const Part &part : m_parts)
      for (unsigned r = part.r0; r < part.r1 && k < colors.size(); ++r)
        recolorRun(r, r + 1 < part.r1 ? m_runs[r + 1].first : part.v1, colors[k++]);
  }

  // The triangles of the pieces one after the other.
  static Mesh join(std::vector<Mesh> &pieces) {
    if (pieces.size() == 1) return std::move(pieces[0]);
    Mesh mesh;
    size_t vertices = 0, indices = 0, runs = 0, parts = 0;
    for (const Mesh &piece : pieces)
      vertices += piece.m_vertices.size(), indices += piece.m_indices.size(),
          runs += piece.m_runs.size(), parts += piece.m_parts.size();
    // Room for later edits in place (see rearrange).
    mesh.m_parts.reserve(parts + parts / 8);
    mesh.m_vertices.reserve(vertices + vertices / 8);
    mesh.m_coverage.reserve(vertices + vertices / 8);
    mesh.m_indices.reserve(indices + indices / 8);
    mesh.m_runs.reserve(runs + runs / 8);
    for (const Mesh &piece : pieces) mesh.append(piece);
    return mesh;
  }

  // Adds the triangles of `other` after these.
  void append(const Mesh &other) {
    const unsigned offset = unsigned(m_vertices.size());
    m_vertices.insert(m_vertices.end(), other.m_vertices.begin(), other.m_vertices.end());
    m_coverage.insert(m_coverage.end(), other.m_coverage.begin(), other.m_coverage.end());
    const unsigned indexOffset = unsigned(m_indices.size()), runOffset = unsigned(m_runs.size());
    for (unsigned i : other.m_indices) m_indices.push_back(i + offset);
    for (const auto &run : other.m_runs) m_runs.push_back({run.first + offset, run.second});
    for (Part part : other.m_parts) {
      part.v0 += offset, part.v1 += offset;
      part.i0 += indexOffset, part.i1 += indexOffset;
      part.r0 += runOffset, part.r1 += runOffset;
      m_parts.push_back(part);
    }
    m_color = other.m_color;
  }

  // Parts: the triangles of one region's fill or one stroke, named by a
  // key of what they were made from, so that a rebuild after an edit
  // copies the parts that did not change.
  struct Part {
    uint64_t key;
    unsigned v0, v1, i0, i1, r0, r1;  // vertex, index and run ranges
  };
  void beginPart() {
    m_partStart = {0, unsigned(m_vertices.size()), 0, unsigned(m_indices.size()), 0, unsigned(m_runs.size()), 0};
  }
  void endPart(uint64_t key) {
    Part part = m_partStart;
    part.key = key;
    part.v1 = unsigned(m_vertices.size());
    part.i1 = unsigned(m_indices.size());
    part.r1 = unsigned(m_runs.size());
    m_parts.push_back(part);
  }
  const std::vector<Part> &parts() const { return m_parts; }
  // Adds a part of `other` after these triangles.
  void appendPart(const Mesh &other, const Part &part) { m_parts.push_back(appendData(other, part)); }

  // A part of this mesh or of another one.
  struct Source {
    const Mesh *mesh;
    const Part *part;
  };
  // Makes `order` the parts drawn, in that order: parts of this mesh stay
  // where they are stored, those of other meshes are stored after them.
  // What no part uses any more is dropped once it makes up a fifth of the
  // store. The new lists of parts are made in `parts` and `boxes`, which
  // are given the old ones.
  void rearrange(const std::vector<Source> &order, std::vector<Part> &parts,
                 std::vector<TRectD> &boxes) {
    parts.clear();
    boxes.clear();
    parts.reserve(order.size() + order.size() / 8);
    boxes.reserve(parts.capacity());
    const bool boxed = m_partBoxes.size() == m_parts.size();
    size_t used = 0;
    for (const Source &source : order) {
      if (source.mesh == this) {
        parts.push_back(*source.part);
        boxes.push_back(boxed ? m_partBoxes[size_t(source.part - m_parts.data())] : unknownBox());
      } else {
        parts.push_back(appendData(*source.mesh, *source.part));
        boxes.push_back(unknownBox());
      }
      used += parts.back().v1 - parts.back().v0;
    }
    m_parts.swap(parts);
    m_partBoxes.swap(boxes);
    m_inOrder = false;
    if (m_vertices.size() > used + used / 4 + 4096) compact();
  }
  // The parts stored one after the other in drawing order, nothing else.
  void compact() {
    Mesh mesh;
    size_t vertices = 0, indices = 0, runs = 0;
    for (const Part &part : m_parts)
      vertices += part.v1 - part.v0, indices += part.i1 - part.i0, runs += part.r1 - part.r0;
    mesh.m_parts.reserve(m_parts.size() + m_parts.size() / 8);
    mesh.m_vertices.reserve(vertices + vertices / 8);
    mesh.m_coverage.reserve(vertices + vertices / 8);
    mesh.m_indices.reserve(indices + indices / 8);
    mesh.m_runs.reserve(runs + runs / 8);
    for (const Part &part : m_parts) mesh.appendPart(*this, part);
    mesh.m_partBoxes = std::move(m_partBoxes);
    *this = std::move(mesh);
  }

  void reserveLike(const Mesh &other) {
    m_vertices.reserve(other.m_vertices.size() + 1024);
    m_coverage.reserve(other.m_coverage.size() + 1024);
    m_indices.reserve(other.m_indices.size() + 2048);
    m_runs.reserve(other.m_runs.size() + 16);
    m_parts.reserve(other.m_parts.size() + 16);
  }

  // Gives back spare room beyond a quarter of what is used, keeping an
  // eighth for edits in place.
  void shrink() {
    auto fit = [](auto &v) {
      if (v.capacity() <= v.size() + v.size() / 4) return;
      std::remove_reference_t<decltype(v)> kept;
      kept.reserve(v.size() + v.size() / 8);
      kept.assign(v.begin(), v.end());
      v.swap(kept);
    };
    fit(m_vertices);
    fit(m_indices);
    fit(m_coverage);
    fit(m_runs);
    fit(m_parts);
  }

  size_t bytes() const {
    return m_vertices.capacity() * sizeof(Vertex) + m_indices.capacity() * sizeof(unsigned) +
           m_coverage.capacity() + m_runs.capacity() * sizeof(m_runs[0]) + m_parts.capacity() * sizeof(Part);
  }

  void flush(bool colored, bool smooth, bool edges = true) {
    draw(colored, smooth, edges);
    m_vertices.clear();
    m_indices.clear();
    m_coverage.clear();
    m_runs.clear();
    m_parts.clear();
    m_partBoxes.clear();
    m_inOrder = true;
  }

  // Without colours the current colour is used. With `edges` the edge
  // program draws the shapes, smoothed or not; without, the fixed pipeline
  // draws the triangles whole (texture fills).
  void draw(bool colored, bool smooth, bool edges = true) const {
    if (m_indices.empty()) return;
    GLint previous = 0;
    const bool program = edges && tglBeginEdgeCoverage(smooth, previous);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &m_vertices[0].x);
    if (colored) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &m_vertices[0].r);
    }
    if (program) {
      glEnableVertexAttribArray(kEdgeAttribute);
      glVertexAttribPointer(kEdgeAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                            &m_vertices[0].u);
    }
    std::vector<Span> spans;
    if (!visibleSpans(spans)) {
      spans.clear();
      if (m_inOrder)
        spans = {{0, unsigned(m_vertices.size()), 0, unsigned(m_indices.size())}};
      else
        for (const Part &part : m_parts) addSpan(spans, part);
    }
    for (const Span &s : spans)
      glDrawRangeElements(GL_TRIANGLES, s.v0, s.v1 - 1, GLsizei(s.i1 - s.i0), GL_UNSIGNED_INT,
                          m_indices.data() + s.i0);
    if (program) {
      glDisableVertexAttribArray(kEdgeAttribute);
      tglEndEdgeCoverage(previous);
    }
    glPopClientAttrib();
  }

private:
  static unsigned char scale(unsigned char m, unsigned char k) { return (unsigned char)((m * k + 127) / 255); }

  void recolorRun(size_t r, size_t end, const TPixelRGBM32 &c) {
    if (m_runs[r].second == c) return;
    m_runs[r].second = c;
    for (size_t i = m_runs[r].first; i < end; ++i)
      m_vertices[i].r = c.r, m_vertices[i].g = c.g, m_vertices[i].b = c.b,
      m_vertices[i].m = scale(c.m, m_coverage[i]);
  }

  // Room for `extra` more elements, with an eighth to spare when it grows.
  template <class V>
  static void makeRoom(V &v, size_t extra) {
    if (v.size() + extra > v.capacity()) v.reserve(v.size() + extra + v.size() / 8);
  }

  // Stores the triangles of a part of `other` after these; the part stored.
  Part appendData(const Mesh &other, const Part &part) {
    const unsigned offset = unsigned(m_vertices.size()) - part.v0;
    beginPart();
    makeRoom(m_vertices, part.v1 - part.v0);
    makeRoom(m_coverage, part.v1 - part.v0);
    makeRoom(m_indices, part.i1 - part.i0);
    makeRoom(m_runs, part.r1 - part.r0);
    m_vertices.insert(m_vertices.end(), other.m_vertices.begin() + part.v0, other.m_vertices.begin() + part.v1);
    m_coverage.insert(m_coverage.end(), other.m_coverage.begin() + part.v0, other.m_coverage.begin() + part.v1);
    for (unsigned i = part.i0; i < part.i1; ++i) m_indices.push_back(other.m_indices[i] + offset);
    for (unsigned r = part.r0; r < part.r1; ++r)
      m_runs.push_back({other.m_runs[r].first + offset, other.m_runs[r].second});
    if (part.r1 > part.r0) m_color = other.m_runs[part.r1 - 1].second;
    Part stored = m_partStart;
    stored.key = part.key;
    stored.v1 = unsigned(m_vertices.size());
    stored.i1 = unsigned(m_indices.size());
    stored.r1 = unsigned(m_runs.size());
    return stored;
  }

  static TRectD unknownBox() { return TRectD(NAN, NAN, NAN, NAN); }

  // Vertex and index ranges of consecutive parts.
  struct Span {
    unsigned v0, v1, i0, i1;
  };

  // With the scissor box smaller than the viewport and a flat projection,
  // the runs of parts that reach into the box, in drawing order: parts
  // whose triangles all lie outside it would change no pixel. False when
  // every triangle is to be drawn.
  bool visibleSpans(std::vector<Span> &spans) const {
    if (m_parts.empty() || !glIsEnabled(GL_SCISSOR_TEST)) return false;
    GLint box[4], viewport[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (box[0] <= viewport[0] && box[1] <= viewport[1] && box[0] + box[2] >= viewport[0] + viewport[2] &&
        box[1] + box[3] >= viewport[1] + viewport[3])
      return false;
    GLdouble mv[16], pr[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    double m[16];  // pr * mv, column-major
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        double v = 0;
        for (int k = 0; k < 4; ++k) v += pr[k * 4 + r] * mv[c * 4 + k];
        m[c * 4 + r] = v;
      }
    if (m[3] != 0 || m[7] != 0 || m[15] != 1) return false;
    // Window x = ax * x + bx * y + cx, likewise y.
    const double hx = viewport[2] * 0.5, hy = viewport[3] * 0.5;
    const double ax = m[0] * hx, bx = m[4] * hx, cx = (m[12] + 1) * hx + viewport[0];
    const double ay = m[1] * hy, by = m[5] * hy, cy = (m[13] + 1) * hy + viewport[1];
    // A pixel of margin for rounding.
    const double x0 = box[0] - 1, y0 = box[1] - 1, x1 = box[0] + box[2] + 1, y1 = box[1] + box[3] + 1;
    if (!partBoxes()) return false;
    for (size_t i = 0; i < m_parts.size(); ++i) {
      const Part &part = m_parts[i];
      if (part.i1 == part.i0) continue;
      const TRectD &b = m_partBoxes[i];
      const double px[2] = {b.x0, b.x1}, py[2] = {b.y0, b.y1};
      double wx0 = 1e300, wx1 = -1e300, wy0 = 1e300, wy1 = -1e300;
      for (double x : px)
        for (double y : py) {
          const double wx = ax * x + bx * y + cx, wy = ay * x + by * y + cy;
          wx0 = std::min(wx0, wx), wx1 = std::max(wx1, wx);
          wy0 = std::min(wy0, wy), wy1 = std::max(wy1, wy);
        }
      if (!(wx1 >= x0 && wx0 <= x1 && wy1 >= y0 && wy0 <= y1)) continue;
      addSpan(spans, part);
    }
    if (!m_inOrder) return true;  // rearranged: only parts are drawn
    // Every triangle must belong to a part for the spans to stand in for them.
    size_t covered = 0;
    for (const Part &part : m_parts) covered += part.i1 - part.i0;
    return covered == m_indices.size();
  }

  // The part's triangles drawn after the spans, joined to the last span when
  // they follow it in store.
  static void addSpan(std::vector<Span> &spans, const Part &part) {
    if (part.i1 == part.i0) return;
    if (!spans.empty() && spans.back().i1 == part.i0 && spans.back().v1 == part.v0) {
      spans.back().v1 = part.v1;
      spans.back().i1 = part.i1;
    } else {
      spans.push_back({part.v0, part.v1, part.i0, part.i1});
    }
  }

  // The bounding box of each part's triangles, made once; false when a
  // part's triangles use vertices outside its own range.
  bool partBoxes() const {
    if (m_partBoxes.size() != m_parts.size()) m_partBoxes.assign(m_parts.size(), unknownBox());
    for (size_t k = 0; k < m_parts.size(); ++k) {
      if (!std::isnan(m_partBoxes[k].x0)) continue;
      const Part &part = m_parts[k];
      TRectD b(1e300, 1e300, -1e300, -1e300);
      for (unsigned i = part.i0; i < part.i1; ++i) {
        const unsigned v = m_indices[i];
        if (v < part.v0 || v >= part.v1) {
          b = TRectD(-1e300, -1e300, 1e300, 1e300);
          break;
        }
        const Vertex &p = m_vertices[v];
        b.x0 = std::min(b.x0, double(p.x)), b.x1 = std::max(b.x1, double(p.x));
        b.y0 = std::min(b.y0, double(p.y)), b.y1 = std::max(b.y1, double(p.y));
      }
      m_partBoxes[k] = b;
    }
    for (const TRectD &b : m_partBoxes)
      if (b.x0 == -1e300) return false;
    return true;
  }

  std::vector<Vertex> m_vertices;
  std::vector<unsigned> m_indices;
  std::vector<unsigned char> m_coverage;  // per vertex
  std::vector<std::pair<unsigned, TPixelRGBM32>> m_runs;  // first vertex, colour
  std::vector<Part> m_parts;  // in drawing order, when built by parts
  mutable std::vector<TRectD> m_partBoxes;  // of m_parts, made when first needed (NaN)
  // The parts are stored one after the other in drawing order and hold
  // every triangle (else only the parts are drawn).
  bool m_inOrder = true;
  Part m_partStart{};
  TPixelRGBM32 m_color;
};

// FNV-1a over 64-bit words.
struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void add(uint64_t v) { h = (h ^ v) * 1099511628211ull; }
};

// 64-bit keys to indices, in one array (linear probing): made for a known
// number of keys, then read.
class KeyTable {
public:
  static constexpr unsigned None = ~0u;
  explicit KeyTable(size_t count = 0) { reset(count); }
  // Empty, with room for `count` keys.
  void reset(size_t count) {
    size_t capacity = 16;
    while (capacity < 2 * count) capacity <<= 1;
    m_slots.assign(capacity, {0, None});
    m_mask = capacity - 1;
  }
  // Adds the pair unless the key is there already (the first one stays).
  void insert(uint64_t key, unsigned value) {
    for (size_t i = mix(key) & m_mask;; i = (i + 1) & m_mask) {
      if (m_slots[i].second == None) {
        m_slots[i] = {key, value};
        return;
      }
      if (m_slots[i].first == key) return;
    }
  }
  unsigned find(uint64_t key) const {
    for (size_t i = mix(key) & m_mask;; i = (i + 1) & m_mask) {
      if (m_slots[i].second == None || m_slots[i].first == key) return m_slots[i].second;
    }
  }

private:
  static size_t mix(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    return size_t(k ^ (k >> 33));
  }
  std::vector<std::pair<uint64_t, unsigned>> m_slots;
  size_t m_mask = 0;
};

// A part of a drawing to be drawn: a region's fill or a stroke, the work
// of making its triangles, and the key of its triangles (see Mesh::Part).
struct PartToDraw {
  const TRegion *region;
  const TStroke *stroke;
  size_t work;
  uint64_t key;
};

// The lists a paint of a drawing works with, kept from one paint to the
// next with their room: made anew, those of a large drawing (a few MB)
// would take fresh pages from the system at every edit.
struct BuildLists {
  std::vector<TPixelRGBM32> colors;      // of the runs drawn
  std::vector<const TRegion *> regions;  // regions still to walk
  std::vector<PartToDraw> parts;
  std::vector<const Mesh::Part *> kept;  // old part of each part
  std::vector<size_t> missing;           // parts to build
  std::vector<Mesh::Source> order;
  KeyTable table;                        // old parts by key
  std::vector<Mesh::Part> spareParts;    // see Mesh::rearrange
  std::vector<TRectD> spareBoxes;
};

// The triangles of recently drawn images, kept while the image, its
// strokes, its regions and the styles' kinds stay the same; colours are
// redone when they change. The least recently drawn go first when the
// kept triangles pass the cap, but never those drawn in the picture being
// painted (tglBeginPicture): a frame's drawings stay together, so that
// the frame repaints from kept triangles even when it alone passes the cap.
class MeshCache {
public:
  struct Key {
    const TVectorImage *image;
    double pixel;
    bool smooth, mask;
    bool operator==(const Key &) const = default;
  };
  struct Entry {
    Key key;
    uint64_t hash;
    std::shared_ptr<Mesh> mesh;
    uint64_t picture;  // the picture that last drew it
  };

  // Never destroyed: images destroyed at exit still tell it.
  static MeshCache &instance() {
    static MeshCache *cache = new MeshCache;
    return *cache;
  }

  // The kept mesh; when the image changed since, none, and the outdated
  // mesh (dropped from the cache) in `stale`.
  std::shared_ptr<Mesh> find(const Key &key, uint64_t hash, std::shared_ptr<Mesh> *stale = nullptr) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (it->key == key) {
        if (it->hash != hash) {
          m_bytes -= it->mesh->bytes();
          if (stale) *stale = std::move(it->mesh);
          m_entries.erase(it);
          return nullptr;
        }
        it->picture = m_picture;
        m_entries.splice(m_entries.begin(), m_entries, it);
        return it->mesh;
      }
    return nullptr;
  }

  void insert(const Key &key, uint64_t hash, std::shared_ptr<Mesh> mesh) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes += mesh->bytes();
    m_entries.push_front({key, hash, std::move(mesh), m_picture});
    // An image drawn at ever new scales (zooms, icons fitted to its bounds)
    // keeps only its most recent ones.
    int sameImage = 0;
    for (auto it = std::next(m_entries.begin()); it != m_entries.end();) {
      if (it->key.image == key.image && ++sameImage >= PerImage &&
          !(m_open > 0 && it->picture == m_picture)) {
        m_bytes -= it->mesh->bytes();
        it = m_entries.erase(it);
      } else {
        ++it;
      }
    }
    auto it = m_entries.end();
    while (m_bytes > m_maxBytes && it != m_entries.begin()) {
      --it;
      if (m_open > 0 && it->picture == m_picture) continue;  // drawn in this picture
      m_bytes -= it->mesh->bytes();
      it = m_entries.erase(it);
    }
  }

  // The triangles of an image being destroyed: never drawn again.
  void forget(const TVectorImage *image) {
    std::list<Entry> gone;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (auto it = m_entries.begin(); it != m_entries.end();) {
        auto next = std::next(it);
        if (it->key.image == image) {
          m_bytes -= it->mesh->bytes();
          gone.splice(gone.end(), m_entries, it);
        }
        it = next;
      }
    }
  }

  void beginPicture() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open++ == 0) ++m_picture;
  }
  void endPicture() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open > 0) --m_open;
  }

  void clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_bytes = 0;
    m_lists.reset();
  }

  // The build lists, lent to one paint at a time for as long as it lives;
  // a paint on another thread meanwhile has lists of its own.
  class LentLists {
  public:
    explicit LentLists(MeshCache &cache) : m_cache(cache) {
      std::lock_guard<std::mutex> lock(cache.m_mutex);
      m_lists = cache.m_lists ? std::move(cache.m_lists) : std::make_unique<BuildLists>();
    }
    ~LentLists() {
      std::lock_guard<std::mutex> lock(m_cache.m_mutex);
      if (!m_cache.m_lists) m_cache.m_lists = std::move(m_lists);
    }
    LentLists(const LentLists &) = delete;
    LentLists &operator=(const LentLists &) = delete;
    BuildLists &operator*() const { return *m_lists; }

  private:
    MeshCache &m_cache;
    std::unique_ptr<BuildLists> m_lists;
  };

  int count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_entries.size());
  }

  size_t bytes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
  }

  // Triangle sets kept of one image at most (scales, masks).
  static constexpr int PerImage = 8;

  // Held while a kept mesh is recoloured and drawn.
  std::mutex &drawMutex() { return m_drawMutex; }

private:
  std::mutex m_mutex, m_drawMutex;
  std::list<Entry> m_entries;  // most recent first
  size_t m_bytes = 0;
  // Ample for the drawings of a scene's viewer and strip; images deleted
  // stay until they are the least recently drawn.
  const size_t m_maxBytes = tglKeptTrianglesCap;
  uint64_t m_picture = 0;  // pictures begun so far
  int m_open = 0;          // nesting of the pictures being painted
  std::unique_ptr<BuildLists> m_lists;  // kept for the next paint
};

// Threads kept for building meshes: run(n, job) calls job(0) .. job(n - 1),
// job(0) on the calling thread, and returns when all have returned.
class Workers {
public:
  // Never destroyed: the threads wait on its members to the end. A child
  // made by fork has none of the threads: it makes its own set.
  static Workers &instance() {
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(nullptr, nullptr, [] { s_instance = nullptr; }); });
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (!s_instance) s_instance = new Workers();
    return *s_instance;
  }
  size_t size() const { return m_size; }

  void run(size_t n, const std::function<void(size_t)> &job) {
    std::lock_guard<std::mutex> one(m_runMutex);  // one batch at a time
    n = std::min(n, size());
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_job = &job;
      m_next = 1;
      m_count = n;
      m_pending = n - 1;
      ++m_batch;
    }
    m_wake.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending == 0; });
    m_job = nullptr;
  }

private:
  Workers() {
    const size_t n = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    for (m_size = 1; m_size < n; ++m_size) std::thread([this] { loop(); }).detach();
  }

  void loop() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return m_batch != seen && m_next < m_count; });
      while (m_next < m_count) {
        const size_t index = m_next++;
        const std::function<void(size_t)> *job = m_job;
        lock.unlock();
        (*job)(index);
        lock.lock();
        if (--m_pending == 0) m_done.notify_all();
      }
      seen = m_batch;
    }
  }

  static inline Workers *s_instance = nullptr;
  static inline std::mutex s_instanceMutex;
  std::mutex m_runMutex, m_mutex;
  std::condition_variable m_wake, m_done;
  size_t m_size = 1;  // the calling thread and the workers
  const std::function<void(size_t)> *m_job = nullptr;
  size_t m_next = 0, m_count = 0, m_pending = 0;
  uint64_t m_batch = 0;
};

// The disc sector around c of radius r from direction `from` turning
// counter-clockwise by `sweep` radians (up to a full turn): triangles of up
// to a quarter turn whose outer sides touch the circle, each enclosing its
// piece of the sector; the program leaves out what lies beyond the circle.
// Smoothed, the circle is half a pixel larger and its coverage falls across
// the edge.
void roundPiece(Mesh &mesh, const TPointD &c, double r, const TPointD &from, double sweep,
                double pixel, bool smooth) {
  const int n = std::max(1, int(std::ceil(sweep / (M_PI / 2) - 1e-9)));
  const double step = sweep / n, cs = std::cos(step), sn = std::sin(step);
  const double halfWidth = r / pixel;
  // To the ends of the tangent side, in pixels.
  const double reach = (halfWidth + (smooth ? 0.5 : 0.0)) / std::cos(step / 2);
  TPointD u = normalize(from);
  const unsigned centre = mesh.edgeVertex(c, TPointD(), halfWidth);
  unsigned rim = mesh.edgeVertex(c + (reach * pixel) * u, reach * u, halfWidth);
  for (int i = 0; i < n; ++i) {
    u = TPointD(cs * u.x - sn * u.y, sn * u.x + cs * u.y);
    unsigned next = mesh.edgeVertex(c + (reach * pixel) * u, reach * u, halfWidth);
    mesh.triangle(centre, rim, next);
    rim = next;
  }
}

// A piece of a stroke's centre line, drawn as a quadrilateral between the
// curve's normals at the piece's ends (so neighbouring pieces meet along
// one line), reaching beyond the band on both sides; the program cuts it to
// the band's width measured from the piece's spine, a straight line or a
// circular arc. Pieces that stray more than a tenth of a pixel from the
// chunk's curve, thicken unevenly, turn by more than a right angle, or bend
// too little for exact arithmetic are split first.
void strokePiece(Mesh &mesh, const TThickQuadratic &q, double pixel, bool smooth,
                 int depth = 0) {
  const double minHalfWidth = pixel * 0.5, extra = smooth ? 0.5 : 0.0;
  const TPointD a = q.p0.point(), c = q.p2.point(), m = q.getPoint(0.5);
  const double wa = std::max(q.p0.thick, minHalfWidth) / pixel,
               wc = std::max(q.p2.thick, minHalfWidth) / pixel,
               wm = std::max(q.getThickPoint(0.5).thick, minHalfWidth) / pixel;
  const double chord = norm(c - a);
  const double sag =
      chord > 0 ? std::abs(cross(c - a, m - a)) / chord / pixel : norm(m - a) / pixel;
  const double along = chord > 0 ? dot(m - a, c - a) / (chord * chord) : 0;
  bool split = std::abs(wm - 0.5 * (wa + wc)) > 0.2;
  // Straight: the middle lies on the chord, halfway (not a chunk that goes
  // out and comes back).
  const bool straight = chord > 0 && sag < 0.05 && along > 0.25 && along < 0.75;
  TPointD centre;
  double radius = 0;
  bool round = false;
  if (!straight) {
    // The circle through a, m and c.
    const TPointD ab = m - a, ac = c - a;
    const double d = 2 * cross(ab, ac);
    if (d != 0) {
      centre = a + (1 / d) * TPointD(ac.y * norm2(ab) - ab.y * norm2(ac),
                                     ab.x * norm2(ac) - ac.x * norm2(ab));
      radius = norm(a - centre);
      round = std::isfinite(radius) && radius > 0;
    }
    const double turn =
        round ? std::abs(std::atan2(cross(a - centre, c - centre), dot(a - centre, c - centre)))
              : 0;
    split = split || !round || turn > M_PI / 2 || radius / pixel > 2e4 ||
            std::abs(norm(q.getPoint(0.25) - centre) - radius) / pixel > 0.2 ||
            std::abs(norm(q.getPoint(0.75) - centre) - radius) / pixel > 0.2;
  }
  if (split && depth < 8) {
    TThickQuadratic first, second;
    q.split(0.5, first, second);
    strokePiece(mesh, first, pixel, smooth, depth + 1);
    strokePiece(mesh, second, pixel, smooth, depth + 1);
    return;
  }
  if (!straight && !round && !(chord > 0)) return;  // nothing left to split
  TPointD na = rotate90(normalize(q.getTangent(0))), nc = rotate90(normalize(q.getTangent(1)));
  if (straight || !round) {
    auto side = [&](const TPointD &p, const TPointD &n, double w, int sign) {
      return mesh.edgeVertex(p + (sign * (w + extra) * pixel) * n, TPointD(sign * (w + extra), 0),
                             w);
    };
    const unsigned a0 = side(a, na, wa, 1), a1 = side(a, na, wa, -1);
    mesh.quad(a0, side(c, nc, wc, 1), a1, side(c, nc, wc, -1));
    return;
  }
  // Normals turned away from the centre.
  if (dot(na, a - centre) < 0) na = -1 * na;
  if (dot(nc, c - centre) < 0) nc = -1 * nc;
  const double r = radius / pixel, reach = std::max(wa, wc) + extra;
  const double half = 0.5 * std::acos(std::clamp(dot(na, nc), -1.0, 1.0));
  // Out to the tangent beyond the band's outer edge; in to the band's inner
  // edge, or to where the two normals meet.
  const double out = (r + reach) / std::cos(half) - r;
  const double in = std::min(reach, 0.999 * r);
  auto corner = [&](const TPointD &p, const TPointD &n, double along, double w) {
    const TPointD at = p + (along * pixel) * n;
    return mesh.edgeVertex(at, (1 / pixel) * (at - centre), w, r);
  };
  mesh.quad(corner(a, na, -in, wa), corner(a, na, out, wa), corner(c, nc, -in, wc),
            corner(c, nc, out, wc));
}

// The stroke's outline as triangles: its pieces, round ends, and round
// joins at corners. Smoothed, every edge lies half a pixel further out and
// its coverage falls across it.
void outlineStroke(Mesh &mesh, const TStroke &stroke, double pixel, bool smooth) {
  const double minHalfWidth = pixel * 0.5;
  std::vector<TThickQuadratic> chunks;
  for (int c = 0; c < stroke.getChunkCount(); ++c) {
    TThickQuadratic q = stroke.getChunk(c);
    if (!q.isPoint()) chunks.push_back(q);
  }
  if (chunks.empty()) {
    if (stroke.getControlPointCount() > 0) {
      const TThickPoint p = stroke.getControlPoint(0);
      if (p.thick > minHalfWidth)
        roundPiece(mesh, p.point(), p.thick, TPointD(1, 0), 2 * M_PI, pixel, smooth);
    }
    return;
  }
  for (const TThickQuadratic &q : chunks) strokePiece(mesh, q, pixel, smooth);
  auto direction = [](const TThickQuadratic &q, double t) { return normalize(q.getTangent(t)); };
  if (!stroke.isSelfLoop()) {
    const TThickQuadratic &first = chunks.front(), &last = chunks.back();
    if (first.p0.thick > minHalfWidth)
      roundPiece(mesh, first.p0.point(), first.p0.thick, rotate90(direction(first, 0)), M_PI,
                 pixel, smooth);
    if (last.p2.thick > minHalfWidth)
      roundPiece(mesh, last.p2.point(), last.p2.thick, -1 * rotate90(direction(last, 1)), M_PI,
                 pixel, smooth);
  }
  // Where two chunks meet at an angle a wedge stays open on the outer side
  // (a closed stroke may turn where it closes); its join is as wide as the
  // band there, hairlines too.
  for (size_t i = 1; i <= chunks.size(); ++i) {
    if (i == chunks.size() && !stroke.isSelfLoop()) break;
    const TThickQuadratic &qa = chunks[i - 1], &qb = chunks[i % chunks.size()];
    const TPointD ta = direction(qa, 1), tb = direction(qb, 0);
    if (dot(ta, tb) > 0.9999) continue;
    const double r = std::max(qb.p0.thick, minHalfWidth);
    const double turn = std::atan2(cross(ta, tb), dot(ta, tb));
    if (turn > 0)  // turning left: open on the right
      roundPiece(mesh, qb.p0.point(), r, -1 * rotate90(ta), turn, pixel, smooth);
    else if (turn < 0)
      roundPiece(mesh, qb.p0.point(), r, rotate90(tb), -turn, pixel, smooth);
  }
}

// The closed polygon with the points dropped that lie within `tolerance` of
// the chord that skips them.
std::vector<TPointD> simplified(const std::vector<TPointD> &contour, double tolerance) {
  const size_t n = contour.size();
  if (n < 4) return contour;
  std::vector<TPointD> kept = {contour[0]};
  size_t anchor = 0;
  for (size_t next = 2; next <= n; ++next) {
    const TPointD &a = contour[anchor], &b = contour[next % n];
    const TPointD chord = b - a;
    const double length = norm(chord);
    bool fits = true;
    for (size_t i = anchor + 1; i < next && fits; ++i) {
      const TPointD d = contour[i] - a;
      const double off = length > 0 ? std::abs(cross(chord, d)) / length : norm(d);
      // Also within the chord's span, so spikes and turns back are kept.
      const double along = length > 0 ? dot(chord, d) / length : 0;
      fits = off <= tolerance && along >= -tolerance && along <= length + tolerance;
    }
    if (!fits) {
      anchor = next - 1;
      kept.push_back(contour[anchor]);
    }
  }
  return kept.size() >= 3 ? kept : contour;
}

// A band of falling coverage one pixel wide along the edges of a closed
// polygon, on its outer side (`inside` false) or its inner one.
void smoothContour(Mesh &mesh, const std::vector<TPointD> &contour, double pixel, bool inside) {
  const size_t n = contour.size();
  if (n < 3) return;
  double area = 0;
  for (size_t i = 0; i < n; ++i) area += cross(contour[i], contour[(i + 1) % n]);
  // Left of the edges is inside a counter-clockwise polygon.
  const double side = (area > 0) == inside ? 1.0 : -1.0;
  const unsigned first = mesh.vertex(contour[0]);
  unsigned a = first;
  for (size_t i = 0; i < n; ++i) {
    const TPointD &p = contour[i], &q = contour[(i + 1) % n];
    const unsigned b = i + 1 < n ? mesh.vertex(q) : first;
    TPointD d = q - p;
    double len = norm(d);
    if (len > 0) {
      TPointD off = (side * pixel / len) * rotate90(d);
      mesh.quad(a, b, mesh.vertex(p + off, 0), mesh.vertex(q + off, 0));
    }
    a = b;
  }
}

// GLU tessellation of a region minus the stroke groups nested in it, into
// triangles.
struct Tessellator {
  GLUtesselator *tess = gluNewTess();
  std::deque<std::array<GLdouble, 3>> extra;  // vertices made at crossings
  Mesh *mesh = nullptr;

  Tessellator() {
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(begin));
    // With an edge flag callback only separate triangles come out.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<_GLUfuncptr>(edgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(combine));
  }
  ~Tessellator() { gluDeleteTess(tess); }

  static void begin(GLenum) {}
  static void edgeFlag(GLboolean) {}
  static void vertex(void *data, void *self) {
    const GLdouble *v = static_cast<const GLdouble *>(data);
    static_cast<Tessellator *>(self)->mesh->corner(TPointD(v[0], v[1]));
  }
  static void combine(GLdouble coords[3], void *[4], GLfloat[4], void **out, void *self) {
    auto &store = static_cast<Tessellator *>(self)->extra;
    store.push_back({coords[0], coords[1], coords[2]});
    *out = store.back().data();
  }

  void fill(Mesh &target, const std::vector<const std::vector<TPointD> *> &contours) {
    mesh = &target;
    std::deque<std::array<GLdouble, 3>> vertices;
    gluTessBeginPolygon(tess, this);
    for (const auto *contour : contours) {
      if (contour->size() < 3) continue;
      gluTessBeginContour(tess);
      for (const TPointD &p : *contour) {
        vertices.push_back({p.x, p.y, 0});
        gluTessVertex(tess, vertices.back().data(), vertices.back().data());
      }
      gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    extra.clear();
  }
};

// The pictures of texture styles, read once per path; grey pictures are
// made opaque 32-bit ones. A file that cannot be read gives none (the fill
// then takes the style's main colour).
TRaster32P pictureOf(const TFilePath &path) {
  static std::map<TFilePath, TRaster32P> pictures;
  auto it = pictures.find(path);
  if (it != pictures.end()) return it->second;
  TRaster32P picture;
  try {
    TRasterP raster;
    TImageReader::load(path, raster);
    picture = raster;
    if (TRasterGR8P grey = raster) {
      picture = TRaster32P(grey->getLx(), grey->getLy());
      for (int y = 0; y < grey->getLy(); ++y)
        for (int x = 0; x < grey->getLx(); ++x) {
          int v = grey->pixels(y)[x].value;
          picture->pixels(y)[x] = TPixelRGBM32(v, v, v);
        }
    }
  } catch (const TException &) {
    picture = TRaster32P();
  }
  pictures[path] = picture;
  return picture;
}

class Renderer {
public:
  // A nested renderer (the copies of a pattern stroke) leaves the state to
  // the outer one: the driver keeps a block of a few MB for every level of
  // the attribute stack ever reached, in every context.
  Renderer(const TVectorRenderData &rd, bool mask, bool nested = false)
      : m_rd(rd), m_mask(mask), m_nested(nested) {
    if (!m_nested) glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const TAffine &a = rd.m_aff;
    GLdouble m[16] = {a.a11, a.a21, 0, 0, a.a12, a.a22, 0, 0, 0, 0, 1, 0, a.a13, a.a23, 0, 1};
    glMultMatrixd(m);
    m_pixel = std::sqrt(tglGetPixelSize2());
    if (!rd.m_clipRect.isEmpty()) {
      TRect clip = rd.m_clipRect;
      if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        clip *= TRect(box[0], box[1], box[0] + box[2] - 1, box[1] + box[3] - 1);
      }
      glEnable(GL_SCISSOR_TEST);
      if (clip.isEmpty())
        glScissor(0, 0, 0, 0);
      else
        glScissor(clip.x0, clip.y0, clip.getLx(), clip.getLy());
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Straight colours over premultiplied pixels; coverage adds to the matte.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  ~Renderer() {
    flush();
    for (auto &t : m_textures) glDeleteTextures(1, &t.second);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (!m_nested) glPopAttrib();
  }

  void drawImage(const TVectorImage &image) {
    MeshCache &cache = MeshCache::instance();
    const MeshCache::LentLists lent(cache);
    BuildLists &lists = *lent;
    std::vector<TPixelRGBM32> &colors = lists.colors;
    Hasher hasher;
    if (!plan(image, lists, hasher)) {
      drawParts(image);
      return;
    }
    const MeshCache::Key key{&image, m_pixel, smooth(), m_mask};
    std::shared_ptr<Mesh> stale;
    std::shared_ptr<Mesh> mesh = cache.find(key, hasher.h, &stale);
    if (!mesh) {
      // The parts of the outdated mesh that did not change are kept: in
      // place when nothing else holds it, else copied.
      const bool edit = stale && stale.use_count() == 1;
      mesh = std::make_shared<Mesh>(buildMesh(image, lists, stale.get(), edit));
      if (!edit) mesh->shrink();
      cache.insert(key, hasher.h, mesh);
    }
    std::lock_guard<std::mutex> lock(cache.drawMutex());
    if (!m_mask) mesh->recolor(colors);
    mesh->draw(!m_mask, smooth());
  }

  void drawStroke(const TStroke &stroke) {
    if (stroke.isSketch() && !m_rd.m_showSketches) return;
    if (!m_mask) {
      if (const StyleInfo &info = infoOf(stroke.getStyle()); info.pattern) {
        flush();
        drawPatternStroke(stroke, *static_cast<TImagePatternStrokeStyle *>(info.style));
        return;
      }
    }
    addStroke(m_mesh, stroke);
  }

private:
  // The stroke in its colour (none for masks).
  void addStroke(Mesh &mesh, const TStroke &stroke) const {
    if (!m_mask) mesh.setColor(colorOf(stroke.getStyle()));
    outlineStroke(mesh, stroke, m_pixel, smooth());
  }

  // The region filled in its colour (none for masks), without its
  // sub-regions' own fills; `contours` are its outline and its holes.
  void addFill(Mesh &mesh, Tessellator &tessellator, const TRegion &region,
               const std::vector<const std::vector<TPointD> *> &contours) const {
    if (!m_mask) mesh.setColor(colorOf(region.getStyle()));
    tessellator.fill(mesh, contours);
    if (smooth())
      for (size_t i = 0; i < contours.size(); ++i)  // the first is the outline
        if (!edgesCovered(i == 0 ? region : *region.getSubregion(int(i) - 1)))
          smoothContour(mesh, *contours[i], m_pixel, i > 0);
  }

  // Outlines are finer than drawing needs: a quarter pixel is kept.
  std::vector<std::vector<TPointD>> contoursOf(const TRegion &region) const {
    std::vector<std::vector<TPointD>> outlines = {simplified(region.getOutline(), m_pixel / 4)};
    for (int i = 0; i < region.getSubregionCount(); ++i)
      outlines.push_back(simplified(region.getSubregion(i)->getOutline(), m_pixel / 4));
    return outlines;
  }

  static std::vector<const std::vector<TPointD> *> pointers(
      const std::vector<std::vector<TPointD>> &outlines) {
    std::vector<const std::vector<TPointD> *> contours;
    for (const auto &outline : outlines) contours.push_back(&outline);
    return contours;
  }

  // The triangles of an image drawn in plain colours (see plan), in
  // drawing order: fills, outer regions before inner ones, then strokes.
  // Parts found in `old` (the image's mesh before its last change) are
  // copied from it; the others are built, in runs of about equal work
  // (outline points of fills, chunks of strokes) on several threads when
  // there are many. With `edit`, `old` is changed in place and given back:
  // the parts that stay are not copied.
  Mesh buildMesh(const TVectorImage &image, BuildLists &lists, Mesh *old = nullptr,
                 bool edit = false) const {
    std::vector<PartToDraw> &parts = lists.parts;
    parts.clear();
    std::vector<const TRegion *> &regions = lists.regions;  // depth first, as drawRegion goes
    regions.clear();
    for (int i = image.getRegionCount() - 1; i >= 0; --i) regions.push_back(image.getRegion(i));
    while (!regions.empty()) {
      const TRegion *region = regions.back();
      regions.pop_back();
      if (drawsRegion(region->getStyle())) {
        size_t points = region->getOutline().size();
        Hasher key;
        key.add(1);
        key.add(region->getSerial());
        if (smooth()) key.add(uint64_t(edgesCovered(*region)));
        for (int i = 0; i < region->getSubregionCount(); ++i) {
          const TRegion &sub = *region->getSubregion(i);
          points += sub.getOutline().size();
          key.add(sub.getSerial());
          if (smooth()) key.add(uint64_t(edgesCovered(sub)));
        }
        parts.push_back({region, nullptr, points, key.h});
      }
      for (int i = region->getSubregionCount() - 1; i >= 0; --i)
        regions.push_back(region->getSubregion(i));
    }
    for (int i = 0; i < image.getStrokeCount(); ++i) {
      const TStroke *stroke = image.getStroke(i);
      if (stroke->isSketch() && !m_rd.m_showSketches) continue;
      Hasher key;
      key.add(2);
      key.add(uint64_t(reinterpret_cast<uintptr_t>(stroke)));
      key.add(uint64_t(unsigned(stroke->getId())));
      key.add(stroke->getVersion());
      key.add(uint64_t(stroke->getControlPointCount()));
      parts.push_back({nullptr, stroke, 3 * size_t(stroke->getChunkCount()), key.h});
    }
    // The old part of each part, when there is one.
    std::vector<const Mesh::Part *> &kept = lists.kept;
    kept.assign(parts.size(), nullptr);
    if (old) matchParts(old->parts(), parts, kept, lists.table);
    std::vector<size_t> &missing = lists.missing;
    missing.clear();
    for (size_t i = 0; i < parts.size(); ++i)
      if (!kept[i]) missing.push_back(i);

    const size_t count = missing.size();
    const size_t workers = count < 512 ? 1 : Workers::instance().size();
    // Worker w builds missing parts [bounds[w], bounds[w + 1]).
    size_t total = 0;
    for (size_t i : missing) total += parts[i].work + 1;
    std::vector<size_t> bounds = {0};
    for (size_t i = 0, done = 0; i < count && bounds.size() < workers; ++i) {
      done += parts[missing[i]].work + 1;
      if (done * workers >= total * bounds.size()) bounds.push_back(i + 1);
    }
    while (bounds.size() <= workers) bounds.push_back(count);
    std::vector<Mesh> pieces(workers);
    std::vector<std::exception_ptr> failures(workers);
    auto build = [&](size_t w) {
      try {
        Tessellator tessellator;
        for (size_t k = bounds[w]; k < bounds[w + 1]; ++k) {
          const PartToDraw &part = parts[missing[k]];
          pieces[w].beginPart();
          if (part.region)
            addFill(pieces[w], tessellator, *part.region, pointers(contoursOf(*part.region)));
          else
            addStroke(pieces[w], *part.stroke);
          pieces[w].endPart(part.key);
        }
      } catch (...) {
        failures[w] = std::current_exception();
      }
    };
    Workers::instance().run(workers, build);
    for (const std::exception_ptr &failure : failures)
      if (failure) std::rethrow_exception(failure);
    if (count == parts.size()) return Mesh::join(pieces);

    // Old and new parts in drawing order: worker w built the missing parts
    // [bounds[w], bounds[w + 1]) in that order.
    std::vector<Mesh::Source> &order = lists.order;
    order.assign(parts.size(), Mesh::Source{old, nullptr});
    for (size_t i = 0; i < parts.size(); ++i) order[i].part = kept[i];
    for (size_t w = 0; w < workers; ++w)
      for (size_t k = bounds[w]; k < bounds[w + 1]; ++k)
        order[missing[k]] = {&pieces[w], &pieces[w].parts()[k - bounds[w]]};
    if (edit) {
      old->rearrange(order, lists.spareParts, lists.spareBoxes);
      return std::move(*old);
    }
    Mesh mesh;
    mesh.reserveLike(*old);
    for (const Mesh::Source &source : order) mesh.appendPart(*source.mesh, *source.part);
    return mesh;
  }

  // Finds the old part of each part by its key. Parts mostly come in the
  // old order, with some left out or put in: each is looked for where the
  // last one found was, then a little further; after many misses, by a
  // table of all the old keys.
  static void matchParts(const std::vector<Mesh::Part> &oldParts,
                         const std::vector<PartToDraw> &parts,
                         std::vector<const Mesh::Part *> &kept, KeyTable &table) {
    constexpr size_t Ahead = 64, MissesBeforeTable = 32;
    const size_t n = oldParts.size();
    bool tabled = false;
    size_t next = 0, misses = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      const uint64_t key = parts[i].key;
      size_t at = n;
      for (size_t k = next; k < std::min(n, next + Ahead); ++k)
        if (oldParts[k].key == key) {
          at = k;
          break;
        }
      if (at == n && (tabled || ++misses > MissesBeforeTable)) {
        if (!tabled) {
          table.reset(n);
          for (size_t k = 0; k < n; ++k) table.insert(oldParts[k].key, unsigned(k));
          tabled = true;
        }
        const unsigned found = table.find(key);
        if (found != KeyTable::None) at = found;
      }
      if (at == n) continue;
      kept[i] = &oldParts[at];
      next = at + 1;
    }
  }

  void drawParts(const TVectorImage &image) {
    for (int i = 0; i < image.getRegionCount(); ++i) drawRegion(*image.getRegion(i));
    for (int i = 0; i < image.getStrokeCount(); ++i) drawStroke(*image.getStroke(i));
    flush();
  }

  bool drawsRegion(int styleId) const { return styleId != 0 && infoOf(styleId).region; }

  // Walks what drawParts would draw: the colours of its runs (in
  // lists.colors), and a hash of the geometry (strokes by identity and version, regions by serial) and of
  // what is drawn. False when some part is drawn in
  // another way (textures, patterns).
  bool plan(const TVectorImage &image, BuildLists &lists, Hasher &hasher) const {
    std::vector<TPixelRGBM32> &colors = lists.colors;
    colors.clear();
    std::vector<const TRegion *> &regions = lists.regions;
    regions.clear();
    for (int i = image.getRegionCount() - 1; i >= 0; --i) regions.push_back(image.getRegion(i));
    while (!regions.empty()) {
      const TRegion &region = *regions.back();
      regions.pop_back();
      const int styleId = region.getStyle();
      const bool drawn = drawsRegion(styleId);
      hasher.add(uint64_t(drawn));
      if (drawn) {
        if (!m_mask && infoOf(styleId).texture) return false;
        colors.push_back(colorOf(styleId));
        hasher.add(region.getSerial());
      }
      hasher.add(uint64_t(region.getSubregionCount()));
      for (int i = region.getSubregionCount() - 1; i >= 0; --i) {
        const TRegion &sub = *region.getSubregion(i);
        if (drawn)
          hasher.add(sub.getSerial());
        regions.push_back(&sub);
      }
    }
    for (int i = 0; i < image.getStrokeCount(); ++i) {
      const TStroke &stroke = *image.getStroke(i);
      const bool drawn = !stroke.isSketch() || m_rd.m_showSketches;
      hasher.add(uint64_t(reinterpret_cast<uintptr_t>(&stroke)));
      hasher.add(uint64_t(stroke.getVersion()) << 1 | uint64_t(drawn));
      if (!drawn) continue;
      if (smooth()) hasher.add(uint64_t(coversFillEdges(stroke)));
      const StyleInfo &info = infoOf(stroke.getStyle());
      if (!m_mask && info.pattern) return false;
      colors.push_back(info.color);
    }
    return true;
  }

  bool smooth() const { return m_rd.m_antiAliasing && !m_mask; }

  // Whether the stroke hides the edges of the fills along it, so they need
  // no smoothing: drawn, opaque, in one colour, and at least 0.75 pixels
  // from its centre line to its edge (fill outlines keep within a quarter
  // pixel of the centre line, where the stroke's coverage is still full).
  bool coversFillEdges(const TStroke &stroke) const {
    if (stroke.isSketch() && !m_rd.m_showSketches) return false;
    const StyleInfo &info = infoOf(stroke.getStyle());
    if (info.pattern || info.color.m != 255) return false;
    return !(stroke.getMinThickness() < 0.75 * m_pixel);
  }

  bool edgesCovered(const TRegion &region) const {
    for (int i = 0; i < region.getEdgeCount(); ++i) {
      const TStroke *stroke = region.getEdge(i).stroke;
      if (!stroke || !coversFillEdges(*stroke)) return false;
    }
    return region.getEdgeCount() > 0;
  }
  void flush() { m_mesh.flush(!m_mask, smooth()); }

  // Copies of the style's pattern drawings one after the other along the
  // stroke, each as high as the stroke is wide there and turned along it,
  // `Distance` units apart, turned further by `Rotation` degrees; the
  // drawings cycle through the pattern's frames.
  void drawPatternStroke(const TStroke &stroke, const TImagePatternStrokeStyle &style) {
    const auto &patterns = style.getPatterns();
    const double length = stroke.getLength();
    const double space = style.getParamValue(0), rotation = style.getParamValue(1);
    double s = 0;
    for (size_t copy = 0; s < length && copy < 10000; ++copy) {
      const TVectorImage &pattern = *patterns[copy % patterns.size()];
      TRectD box = pattern.getBBox();
      double thick = std::max(stroke.getThickPoint(stroke.getParameterAtLength(s)).thick,
                              m_pixel * 0.5);
      if (box.isEmpty() || box.getLy() <= 0) {
        s += m_pixel;
        continue;
      }
      double scale = 2 * thick / box.getLy();
      double width = box.getLx() * scale;
      double w = stroke.getParameterAtLength(std::min(s + width / 2, length));
      TPointD speed = stroke.getSpeed(w);
      double angle = std::atan2(speed.y, speed.x) * 180 / M_PI + rotation;
      TPointD centre(0.5 * (box.x0 + box.x1), 0.5 * (box.y0 + box.y1));
      TAffine aff = TTranslation(stroke.getPoint(w)) * TRotation(angle) * TScale(scale) *
                    TTranslation(-centre);
      // The outer placement is already in the matrix.
      TVectorRenderData rd(m_rd.m_colorFunction,
                           pattern.getPalette() ? pattern.getPalette() : m_rd.m_palette, aff,
                           TRect(), m_rd.m_alphaChannel, m_rd.m_isIcon, true,
                           m_rd.m_antiAliasing);
      Renderer(rd, false, true).drawParts(pattern);
      s += std::max(width + space, m_pixel);
    }
  }

  TColorStyle *styleOf(int id) const {
    return m_rd.m_palette ? m_rd.m_palette->getStyle(id) : nullptr;
  }

  TPixelRGBM32 colorOf(int styleId) const { return infoOf(styleId).color; }

  // What drawing reads of a style, found once per style and paint. Plan
  // finds every style drawn: the threads building parts only read.
  struct StyleInfo {
    TColorStyle *style = nullptr;
    TPixelRGBM32 color;
    bool pattern = false;  // drawn as copies of its drawings along the stroke
    bool texture = false;
    bool region = true;    // fills regions
    bool known = false;
  };
  const StyleInfo &infoOf(int styleId) const {
    // The palette gives one style for every id out of its range.
    const int count = m_rd.m_palette ? m_rd.m_palette->getStyleCount() : 0;
    const size_t slot = styleId >= 0 && styleId < count ? size_t(styleId) : size_t(count);
    if (m_styles.size() <= slot) m_styles.resize(size_t(count) + 1);
    StyleInfo &info = m_styles[slot];
    if (info.known) return info;
    info.known = true;
    info.style = styleOf(styleId);
    const TPixelRGBM32 color = info.style ? info.style->getMainColor() : TPixelRGBM32::Black;
    info.color = m_rd.m_colorFunction ? (*m_rd.m_colorFunction)(color) : color;
    auto *pattern = dynamic_cast<TImagePatternStrokeStyle *>(info.style);
    info.pattern = pattern && !pattern->getPatterns().empty();
    info.texture = dynamic_cast<TTextureStyle *>(info.style) != nullptr;
    info.region = !info.style || info.style->isRegionStyle();
    return info;
  }

  // A texture of the style's picture, made once per drawing.
  GLuint textureOf(const TTextureStyle &style, TDimension &size) {
    TRaster32P raster = style.getTexture();
    if (!raster) raster = pictureOf(style.getPath());
    if (!raster || raster->getLx() <= 0 || raster->getLy() <= 0) return 0;
    size = raster->getSize();
    auto it = m_textures.find(raster.getPointer());
    if (it != m_textures.end()) return it->second;
    const GLuint id = tglMakeTexture(raster, GL_REPEAT, GL_LINEAR);
    m_textures[raster.getPointer()] = id;
    m_keep.push_back(raster);
    return id;
  }

  void drawRegion(const TRegion &region) {
    if (drawsRegion(region.getStyle())) {
      TColorStyle *style = styleOf(region.getStyle());
      const std::vector<std::vector<TPointD>> outlines = contoursOf(region);
      const std::vector<const std::vector<TPointD> *> contours = pointers(outlines);
      auto *texture = m_mask ? nullptr : dynamic_cast<TTextureStyle *>(style);
      TDimension size;
      GLuint id = texture ? textureOf(*texture, size) : 0;
      if (id) {
        flush();
        // Pixels are premultiplied: the texture replaces colour and matte.
        glBindTexture(GL_TEXTURE_2D, id);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        GLdouble s[4] = {1.0 / size.lx, 0, 0, 0}, t[4] = {0, 1.0 / size.ly, 0, 0};
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGendv(GL_S, GL_OBJECT_PLANE, s);
        glTexGendv(GL_T, GL_OBJECT_PLANE, t);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        m_tessellator.fill(m_mesh, contours);
        m_mesh.flush(false, false, false);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_2D);
      } else {
        addFill(m_mesh, m_tessellator, region, contours);
      }
    }
    for (int i = 0; i < region.getSubregionCount(); ++i) drawRegion(*region.getSubregion(i));
  }

  const TVectorRenderData &m_rd;
  bool m_mask, m_nested;
  double m_pixel = 1;
  Tessellator m_tessellator;
  Mesh m_mesh;
  std::map<const TRaster *, GLuint> m_textures;
  std::vector<TRaster32P> m_keep;
  mutable std::vector<StyleInfo> m_styles;  // by id, see infoOf
};

}  // namespace

void tglDraw(const TVectorRenderData &rd, const TVectorImage *image) {
  if (!image) return;
  Renderer(rd, false).drawImage(*image);
}

void tglDraw(const TVectorRenderData &rd, const TStroke *stroke) {
  if (!stroke) return;
  Renderer(rd, false).drawStroke(*stroke);
}

void tglBeginPicture() { MeshCache::instance().beginPicture(); }
void tglEndPicture() { MeshCache::instance().endPicture(); }
void tglReleaseKeptTriangles() { MeshCache::instance().clear(); }
void tglForgetKeptTriangles(const TVectorImage *image) { MeshCache::instance().forget(image); }
int tglKeptTriangleSets() { return MeshCache::instance().count(); }
size_t tglKeptTriangleBytes() { return MeshCache::instance().bytes(); }

void tglDrawMask(const TVectorRenderData &rd, const TVectorImage *image) {
  if (!image) return;
  Renderer(rd, true).drawImage(*image);
}

void drawStrokeCenterline(const TStroke &stroke, double pixelSize) {
  if (!(pixelSize > 0)) pixelSize = 1;
  glBegin(GL_LINE_STRIP);
  for (const Sample &s : sampleStroke(stroke, pixelSize)) glVertex2d(s.point.x, s.point.y);
  glEnd();
}

void drawStrokeCenterlines(const std::vector<const TStroke *> &strokes, double pixelSize, int passes,
                           const std::function<void(int)> &beforePass) {
  if (!(pixelSize > 0)) pixelSize = 1;
  std::vector<GLfloat> points;
  std::vector<GLint> firsts;
  std::vector<GLsizei> counts;
  for (const TStroke *stroke : strokes) {
    if (!stroke) continue;
    firsts.push_back(GLint(points.size() / 2));
    for (const Sample &s : sampleStroke(*stroke, pixelSize)) {
      points.push_back(GLfloat(s.point.x));
      points.push_back(GLfloat(s.point.y));
    }
    counts.push_back(GLsizei(points.size() / 2) - firsts.back());
  }
  if (firsts.empty()) return;
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, points.data());
  for (int pass = 0; pass < passes; ++pass) {
    if (beforePass) beforePass(pass);
    glMultiDrawArrays(GL_LINE_STRIP, firsts.data(), counts.data(), GLsizei(firsts.size()));
  }
  glPopClientAttrib();
}

void tglDraw(const TAffine &aff, const TRasterImage *image) {
  if (!image) return;
  TRaster32P raster = image->getRaster();
  if (!raster || raster->getLx() <= 0 || raster->getLy() <= 0) return;
  TRectD box = image->getBBox();
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  GLdouble m[16] = {aff.a11, aff.a21, 0, 0, aff.a12, aff.a22, 0, 0, 0, 0, 1, 0, aff.a13, aff.a23, 0, 1};
  glMultMatrixd(m);
  const GLuint id = tglMakeTexture(raster, GL_CLAMP_TO_EDGE, GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied pixels
  glBegin(GL_QUADS);
  glTexCoord2d(0, 0), glVertex2d(box.x0, box.y0);
  glTexCoord2d(1, 0), glVertex2d(box.x1, box.y0);
  glTexCoord2d(1, 1), glVertex2d(box.x1, box.y1);
  glTexCoord2d(0, 1), glVertex2d(box.x0, box.y1);
  glEnd();
  glDeleteTextures(1, &id);
  glPopMatrix();
  glPopAttrib();
}

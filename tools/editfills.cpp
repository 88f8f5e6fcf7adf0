#include "editfills.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "tregion.h"

namespace ToolUtils {

namespace {

struct Piece {
  int strokeId;
  double w0, w1;
  friend bool operator==(const Piece &a, const Piece &b) {
    return a.strokeId == b.strokeId && a.w0 == b.w0 && a.w1 == b.w1;
  }
  friend bool operator<(const Piece &a, const Piece &b) {
    if (a.strokeId != b.strokeId) return a.strokeId < b.strokeId;
    if (a.w0 != b.w0) return a.w0 < b.w0;
    return a.w1 < b.w1;
  }
};

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= h >> 31;
  return h * 0xbf58476d1ce4e5b9ULL;
}

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

}  // namespace

// Every region of one side, in the order saveAllRegionStyles lists them,
// with its boundary pieces (sorted) and whether it must be kept whatever
// the other side holds.
struct EditFills::Faces {
  struct Face {
    uint64_t hash = 0, serial = 0;
    int style = 0;
    size_t begin = 0, end = 0;  // its pieces in `pieces`
    bool keep = false;
  };
  RegionStyles styles;
  std::vector<Face> faces;
  std::vector<Piece> pieces;
  std::set<std::pair<int, double>> points;  // where pieces of no length lie

  void take(const TVectorImageP &image) {
    if (!image || !image->isComputedRegionAlmostOnce()) return;
    image->findRegions(false);
    for (int i = 0; i < image->getRegionCount(); ++i) add(image->getRegion(i));
  }

  void add(TRegion *region) {
    addRegionStyle(region, &styles);
    Face face;
    face.style = styles.back().m_style;
    face.serial = region->getSerial();
    face.begin = pieces.size();
    for (int i = 0; i < region->getEdgeCount(); ++i) {
      const TEdge &e = region->getEdge(i);
      pieces.push_back({e.strokeId, e.w0, e.w1});
      if (e.w0 == e.w1) face.keep = true, points.insert({e.strokeId, e.w0});
    }
    face.end = pieces.size();
    std::sort(pieces.begin() + face.begin, pieces.end());
    uint64_t h = mix(0, uint64_t(face.style));
    for (size_t k = face.begin; k < face.end; ++k)
      h = mix(mix(mix(h, uint64_t(uint32_t(pieces[k].strokeId))), bits(pieces[k].w0)), bits(pieces[k].w1));
    face.hash = h;
    faces.push_back(face);
    for (int i = 0; i < region->getSubregionCount(); ++i) add(region->getSubregion(i));
  }

  // Faces meeting a piece of no length of either side at an end of a piece.
  void markNearPoints(const std::set<std::pair<int, double>> &all) {
    if (all.empty()) return;
    for (Face &face : faces)
      for (size_t k = face.begin; k < face.end && !face.keep; ++k) {
        const Piece &p = pieces[k];
        face.keep = all.count({p.strokeId, p.w0}) || all.count({p.strokeId, p.w1});
      }
  }

  bool samePieces(const Face &a, const Faces &other, const Face &b) const {
    return a.end - a.begin == b.end - b.begin &&
           std::equal(pieces.begin() + a.begin, pieces.begin() + a.end, other.pieces.begin() + b.begin);
  }

  // For each face, whether the other side has it with the same fill: the
  // same region, or the same pieces with neither kept.
  std::vector<char> matchedIn(const Faces &other) const {
    std::vector<std::pair<uint64_t, size_t>> byHash;
    byHash.reserve(other.faces.size());
    for (size_t i = 0; i < other.faces.size(); ++i) byHash.push_back({other.faces[i].hash, i});
    std::sort(byHash.begin(), byHash.end());
    std::vector<std::pair<uint64_t, int>> serials;
    serials.reserve(other.faces.size());
    for (const Face &face : other.faces) serials.push_back({face.serial, face.style});
    std::sort(serials.begin(), serials.end());
    std::vector<char> matched(faces.size(), 0);
    for (size_t i = 0; i < faces.size(); ++i) {
      const Face &a = faces[i];
      if (std::binary_search(serials.begin(), serials.end(), std::make_pair(a.serial, a.style))) {
        matched[i] = 1;
        continue;
      }
      if (a.keep) continue;
      auto it = std::lower_bound(byHash.begin(), byHash.end(), std::make_pair(a.hash, size_t(0)));
      for (; it != byHash.end() && it->first == a.hash && !matched[i]; ++it) {
        const Face &b = other.faces[it->second];
        matched[i] = !b.keep && b.style == a.style && samePieces(a, other, b);
      }
    }
    return matched;
  }

  RegionStyles unmatched(const std::vector<char> &matched) const {
    size_t count = 0;
    for (char m : matched) count += !m;
    RegionStyles out;
    out.reserve(count);
    for (size_t i = 0; i < faces.size(); ++i)
      if (!matched[i]) out.push_back(styles[i]);
    return out;
  }
};

EditFills::EditFills() = default;

EditFills::EditFills(const TVectorImageP &image) : m_faces(std::make_unique<Faces>()) {
  m_faces->take(image);
  m_hadBefore = !m_faces->styles.empty();
}

EditFills::~EditFills() = default;
EditFills::EditFills(EditFills &&) noexcept = default;
EditFills &EditFills::operator=(EditFills &&) noexcept = default;

void EditFills::takeAfter(const TVectorImageP &image) {
  std::unique_ptr<Faces> before = std::move(m_faces);
  if (!before) before = std::make_unique<Faces>();
  Faces after;
  after.take(image);
  m_hadAfter = !after.styles.empty();
  std::set<std::pair<int, double>> points(before->points);
  points.insert(after.points.begin(), after.points.end());
  before->markNearPoints(points);
  after.markNearPoints(points);
  m_before = before->unmatched(before->matchedIn(after));
  m_after = after.unmatched(after.matchedIn(*before));
}

const RegionStyles &EditFills::before() const { return m_faces ? m_faces->styles : m_before; }

int EditFills::getSize() const {
  return int(sizeof(*this) + (m_before.capacity() + m_after.capacity()) * sizeof(RegionStyle));
}

}  // namespace ToolUtils

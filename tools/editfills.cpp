#include "editfills.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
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
// with its boundary pieces: those of every region before the edit (the
// regions the edit drops are gone once it is done), those of the regions
// the edit made after it. Regions are told apart by serial: the edit's
// region updates make regions of serials above those before it.
struct EditFills::Faces {
  struct Face {
    uint64_t serial = 0, hash = 0;
    int style = 0;
    size_t begin = 0, end = 0;  // its pieces in `pieces`, sorted once compared
    bool keep = false;          // kept on its side whatever the other holds
  };
  RegionStyles styles;
  std::vector<Face> faces;
  std::vector<Piece> pieces;
  std::vector<std::pair<int, double>> points;  // where pieces of no length lie
  uint64_t lastSerial = 0;

  // Regions of serials up to `oldSerial` were there before: their pieces
  // are not taken.
  void take(const TVectorImageP &image, uint64_t oldSerial) {
    if (!image || !image->isComputedRegionAlmostOnce()) return;
    image->findRegions(false);
    for (int i = 0; i < image->getRegionCount(); ++i) add(image->getRegion(i), oldSerial);
  }

  void add(TRegion *region, uint64_t oldSerial) {
    addRegionStyle(region, &styles);
    Face face;
    face.style = styles.back().m_style;
    face.serial = region->getSerial();
    lastSerial = std::max(lastSerial, face.serial);
    face.begin = pieces.size();
    const bool old = face.serial <= oldSerial;
    for (int i = 0; i < region->getEdgeCount(); ++i) {
      const TEdge &e = region->getEdge(i);
      if (e.w0 == e.w1) face.keep = true, points.push_back({e.strokeId, e.w0});
      if (!old) pieces.push_back({e.strokeId, e.w0, e.w1});
    }
    face.end = pieces.size();
    faces.push_back(face);
    for (int i = 0; i < region->getSubregionCount(); ++i) add(region->getSubregion(i), oldSerial);
  }

  // Sorts the face's pieces and hashes them with its fill; kept when it
  // meets a piece of no length (of `points`) at an end of a piece.
  void prepare(Face &face, const std::vector<std::pair<int, double>> &points) {
    std::sort(pieces.begin() + face.begin, pieces.begin() + face.end);
    uint64_t h = mix(0, uint64_t(face.style));
    for (size_t k = face.begin; k < face.end; ++k) {
      const Piece &p = pieces[k];
      h = mix(mix(mix(h, uint64_t(uint32_t(p.strokeId))), bits(p.w0)), bits(p.w1));
      for (double w : {p.w0, p.w1})
        face.keep = face.keep || std::binary_search(points.begin(), points.end(), std::make_pair(p.strokeId, w));
    }
    face.hash = h;
  }

  bool samePieces(const Face &a, const Faces &other, const Face &b) const {
    return a.end - a.begin == b.end - b.begin &&
           std::equal(pieces.begin() + a.begin, pieces.begin() + a.end, other.pieces.begin() + b.begin);
  }

  // The faces of each side the other has with the same fill: the regions
  // the edit kept, and the regions it dropped and made again from the same
  // pieces (neither kept whatever the other side holds). This side is the
  // one before.
  void match(Faces &after, std::vector<char> &matchedBefore, std::vector<char> &matchedAfter) {
    matchedBefore.assign(faces.size(), 0);
    matchedAfter.assign(after.faces.size(), 0);
    // The regions there before, and the faces the edit made by hash.
    std::vector<std::tuple<uint64_t, int, size_t>> kept;
    std::vector<std::pair<uint64_t, size_t>> made;
    std::vector<std::pair<int, double>> all(points);
    all.insert(all.end(), after.points.begin(), after.points.end());
    std::sort(all.begin(), all.end());
    for (size_t i = 0; i < after.faces.size(); ++i) {
      Face &b = after.faces[i];
      if (b.serial <= lastSerial) {
        kept.push_back({b.serial, b.style, i});
        continue;
      }
      after.prepare(b, all);
      if (!b.keep) made.push_back({b.hash, i});
    }
    std::sort(kept.begin(), kept.end());
    std::sort(made.begin(), made.end());
    for (size_t i = 0; i < faces.size(); ++i) {
      Face &a = faces[i];
      auto k = std::lower_bound(kept.begin(), kept.end(), std::make_tuple(a.serial, a.style, size_t(0)));
      if (k != kept.end() && std::get<0>(*k) == a.serial && std::get<1>(*k) == a.style) {
        matchedBefore[i] = matchedAfter[std::get<2>(*k)] = 1;
        continue;
      }
      prepare(a, all);
      if (a.keep) continue;
      auto m = std::lower_bound(made.begin(), made.end(), std::make_pair(a.hash, size_t(0)));
      for (; m != made.end() && m->first == a.hash; ++m) {
        const Face &b = after.faces[m->second];
        if (b.style == a.style && samePieces(a, after, b)) {
          matchedBefore[i] = matchedAfter[m->second] = 1;
          break;
        }
      }
    }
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
  m_faces->take(image, 0);
  m_hadBefore = !m_faces->styles.empty();
}

EditFills::~EditFills() = default;
EditFills::EditFills(EditFills &&) noexcept = default;
EditFills &EditFills::operator=(EditFills &&) noexcept = default;

void EditFills::takeAfter(const TVectorImageP &image) {
  std::unique_ptr<Faces> before = std::move(m_faces);
  if (!before) before = std::make_unique<Faces>();
  Faces after;
  after.take(image, before->lastSerial);
  m_hadAfter = !after.styles.empty();
  std::vector<char> matchedBefore, matchedAfter;
  before->match(after, matchedBefore, matchedAfter);
  m_before = before->unmatched(matchedBefore);
  m_after = after.unmatched(matchedAfter);
}

const RegionStyles &EditFills::before() const { return m_faces ? m_faces->styles : m_before; }

int EditFills::getSize() const {
  return int(sizeof(*this) + (m_before.capacity() + m_after.capacity()) * sizeof(RegionStyle));
}

}  // namespace ToolUtils

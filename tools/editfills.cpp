#include "editfills.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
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

// The regions of one side the edit changed, with their boundary pieces:
// before it, those its region updates dropped; after it, those they made.
// (Regions the updates kept have no piece on a stroke of these.)
struct EditFills::Faces {
  struct Face {
    uint64_t hash = 0;
    int style = 0;
    size_t begin = 0, end = 0;  // its pieces in `pieces`, sorted once compared
    bool keep = false;          // kept on its side whatever the other holds
  };
  RegionStyles styles;
  std::vector<Face> faces;
  std::vector<Piece> pieces;
  std::vector<std::pair<int, double>> points;  // where pieces of no length lie

  void add(const TRegion &region) {
    Face face;
    face.style = region.getStyle();
    styles.push_back({region.getId(), face.style});
    face.begin = pieces.size();
    for (int i = 0; i < region.getEdgeCount(); ++i) {
      const TEdge &e = region.getEdge(i);
      if (e.w0 == e.w1) face.keep = true, points.push_back({e.strokeId, e.w0});
      pieces.push_back({e.strokeId, e.w0, e.w1});
    }
    face.end = pieces.size();
    faces.push_back(face);
  }

  // Every region of the image, in the order saveAllRegionStyles lists them.
  void addAll(const TVectorImageP &image) {
    if (!image || !image->isComputedRegionAlmostOnce()) return;
    image->findRegions(false);
    std::vector<TRegion *> stack;
    for (int i = image->getRegionCount() - 1; i >= 0; --i) stack.push_back(image->getRegion(i));
    while (!stack.empty()) {
      TRegion *region = stack.back();
      stack.pop_back();
      add(*region);
      for (int i = region->getSubregionCount() - 1; i >= 0; --i) stack.push_back(region->getSubregion(i));
    }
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

  // The faces of each side the other has made from the same pieces with the
  // same fill (neither kept whatever the other side holds). This side is
  // the one before.
  void match(Faces &after, std::vector<char> &matchedBefore, std::vector<char> &matchedAfter) {
    matchedBefore.assign(faces.size(), 0);
    matchedAfter.assign(after.faces.size(), 0);
    std::vector<std::pair<int, double>> all(points);
    all.insert(all.end(), after.points.begin(), after.points.end());
    std::sort(all.begin(), all.end());
    // The faces made, by hash.
    std::vector<std::pair<uint64_t, size_t>> made;
    for (size_t i = 0; i < after.faces.size(); ++i) {
      Face &b = after.faces[i];
      after.prepare(b, all);
      if (!b.keep) made.push_back({b.hash, i});
    }
    std::sort(made.begin(), made.end());
    for (size_t i = 0; i < faces.size(); ++i) {
      Face &a = faces[i];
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

// What the image's region updates do while the edit runs: the regions that
// were there before and are dropped, taken as they go, and those made and
// not dropped again. A region's fill is given in the same update that
// makes it, so a region kept by every update has the same fill after.
struct EditFills::Watch final : TRegionWatcher {
  TVectorImageP image;
  Faces dropped;
  std::vector<TRegion *> made;                  // null once dropped again
  std::unordered_map<uint64_t, size_t> madeAt;  // by serial

  explicit Watch(const TVectorImageP &watched) : image(watched) { image->watchRegions(this); }
  ~Watch() override { image->unwatchRegions(this); }

  void regionDropped(const TRegion &region) override {
    auto at = madeAt.find(region.getSerial());
    if (at == madeAt.end()) {
      dropped.add(region);
      return;
    }
    made[at->second] = nullptr;
    madeAt.erase(at);
  }

  void regionMade(TRegion &region) override {
    madeAt[region.getSerial()] = made.size();
    made.push_back(&region);
  }
};

EditFills::EditFills() = default;

EditFills::EditFills(const TVectorImageP &image) {
  if (!image || !image->isComputedRegionAlmostOnce()) return;
  image->findRegions(false);
  m_hadBefore = image->getRegionCount() > 0;
  m_watch = std::make_unique<Watch>(image);
}

EditFills::~EditFills() = default;
EditFills::EditFills(EditFills &&) noexcept = default;
EditFills &EditFills::operator=(EditFills &&) noexcept = default;

void EditFills::takeAfter(const TVectorImageP &image) {
  const bool computed = image && image->isComputedRegionAlmostOnce();
  // The update still due is watched too.
  if (computed) image->findRegions(false);
  m_hadAfter = computed && image->getRegionCount() > 0;
  std::unique_ptr<Watch> watch = std::move(m_watch);
  Faces before, after;
  if (watch) before = std::move(watch->dropped);
  if (watch && watch->image == image) {
    for (TRegion *region : watch->made)
      if (region) after.add(*region);
  } else {
    after.addAll(image);
  }
  watch.reset();
  std::vector<char> matchedBefore, matchedAfter;
  before.match(after, matchedBefore, matchedAfter);
  m_before = before.unmatched(matchedBefore);
  m_after = after.unmatched(matchedAfter);
}

int EditFills::getSize() const {
  return int(sizeof(*this) + (m_before.capacity() + m_after.capacity()) * sizeof(RegionStyle));
}

}  // namespace ToolUtils

#include "tpli.h"

#include "tsafefile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <fstream>
#include <functional>
#include <numeric>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "texception.h"
#include "tregioncomputer.h"

namespace {
// As large as a stored text file may be.
constexpr long long kMaxFileSize = 1LL << 30;
const char kMagic[8] = {'K', 'O', 'V', 'P', 'L', 'I', '0', '1'};
const std::uint32_t kVersion = 1;
// Coordinates and thicknesses beyond this are refused (world units).
const double kMaxCoordinate = 1e7;

class Writer {
public:
  std::string out;
  void u8(std::uint8_t v) { out.push_back(char(v)); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
  }
  void i32(std::int32_t v) { u32(std::uint32_t(v)); }
  void f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) out.push_back(char((bits >> (8 * i)) & 0xff));
  }
  void str(const std::string &s) {
    u32(std::uint32_t(s.size()));
    out += s;
  }
};

class Reader {
public:
  explicit Reader(const std::string &data) : m_data(data) {}
  [[noreturn]] void fail(const std::string &what) const {
    throw TException("Damaged pli file: " + what + " at byte " + std::to_string(m_pos));
  }
  void need(size_t n) const {
    if (m_data.size() - m_pos < n) fail("unexpected end");
  }
  std::uint8_t u8() {
    need(1);
    return std::uint8_t(m_data[m_pos++]);
  }
  std::uint32_t u32() {
    need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(m_data[m_pos + i])) << (8 * i);
    m_pos += 4;
    return v;
  }
  std::int32_t i32() { return std::int32_t(u32()); }
  double f64() {
    need(8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= std::uint64_t(std::uint8_t(m_data[m_pos + i])) << (8 * i);
    m_pos += 8;
    double v;
    std::memcpy(&v, &bits, 8);
    if (!std::isfinite(v)) fail("a value that is not a number");
    return v;
  }
  std::string str() {
    std::uint32_t n = u32();
    need(n);
    std::string s = m_data.substr(m_pos, n);
    m_pos += n;
    return s;
  }
  // A count of items of at least `itemSize` bytes each: never more than the
  // data left can hold.
  std::uint32_t count(size_t itemSize) {
    std::uint32_t n = u32();
    if (itemSize && n > (m_data.size() - m_pos) / itemSize) fail("a count beyond the data");
    return n;
  }
  bool atEnd() const { return m_pos == m_data.size(); }
  void bytes(char *dst, size_t n) {
    need(n);
    std::memcpy(dst, m_data.data() + m_pos, n);
    m_pos += n;
  }

private:
  const std::string &m_data;
  size_t m_pos = 0;
};

void writeColor(Writer &w, const TPixelRGBM32 &c) {
  w.u8(c.r), w.u8(c.g), w.u8(c.b), w.u8(c.m);
}

TPixelRGBM32 readColor(Reader &r) {
  int red = r.u8(), green = r.u8(), blue = r.u8(), matte = r.u8();
  return TPixelRGBM32(red, green, blue, matte);
}

void writeStyle(Writer &w, const TColorStyle &s) {
  w.i32(s.getTagId());
  w.u32(std::uint32_t(s.getColorParamCount()));
  for (int i = 0; i < s.getColorParamCount(); ++i) writeColor(w, s.getColorParamValue(i));
  w.u32(std::uint32_t(s.getParamCount()));
  for (int i = 0; i < s.getParamCount(); ++i) w.f64(s.getParamValue(i));
  w.str(toUtf8String(s.getStringParam()));
}

TColorStyle *readStyle(Reader &r) {
  int tag = r.i32();
  if (!TColorStyle::isKnownTag(tag)) r.fail("an unknown style tag " + std::to_string(tag));
  std::unique_ptr<TColorStyle> s(TColorStyle::create(tag));
  std::uint32_t colors = r.count(4);
  for (std::uint32_t i = 0; i < colors; ++i) {
    TPixelRGBM32 c = readColor(r);
    if (int(i) < s->getColorParamCount()) s->setColorParamValue(int(i), c);
  }
  std::uint32_t params = r.count(8);
  for (std::uint32_t i = 0; i < params; ++i) {
    double v = r.f64();
    if (int(i) < s->getParamCount()) s->setParamValue(int(i), v);
  }
  std::string text = r.str();
  if (!text.empty()) s->setStoredStringParam(toWideString(text));
  return s.release();
}

// The regions of a drawing, each before its sub-regions, in classes: the
// regions a stroke closing on its own path by its thickness alone divides
// were one region when only ends within the snap distance closed strokes,
// and files written then name one fill for them all (docs/formats/pli.md).
struct ClosingClasses {
  std::vector<TRegion *> regions;
  std::vector<int> classOf;

  explicit ClosingClasses(const TVectorImage &img) {
    std::unordered_map<const TRegion *, int> index;
    std::vector<int> parent;
    std::vector<std::pair<TRegion *, int>> stack;
    for (int i = img.getRegionCount() - 1; i >= 0; --i) stack.push_back({img.getRegion(i), -1});
    while (!stack.empty()) {
      auto [r, up] = stack.back();
      stack.pop_back();
      const int at = int(regions.size());
      index[r] = at;
      regions.push_back(r);
      parent.push_back(up);
      for (int i = r->getSubregionCount() - 1; i >= 0; --i) stack.push_back({r->getSubregion(i), at});
    }
    classOf.resize(regions.size());
    std::iota(classOf.begin(), classOf.end(), 0);
    auto find = [&](int x) {
      while (classOf[x] != x) x = classOf[x] = classOf[classOf[x]];
      return x;
    };
    for (int k = 0; k < int(regions.size()); ++k)
      for (const TRegion *n : regions[k]->getClosingNeighbours()) {
        auto it = n ? index.find(n) : index.end();
        const int other = n ? (it == index.end() ? -1 : it->second) : parent[k];
        if (other >= 0) classOf[find(k)] = find(other);
      }
    for (int k = 0; k < int(regions.size()); ++k) classOf[k] = find(k);
  }
  // Whether the region at k takes its class's fill when no fill names it.
  bool inherits(int k) const { return !regions[k]->getClosingNeighbours().empty(); }
};

// The region beside a stroke at w, on the side a region's boundary running
// that way has it (left along the stroke, right against it), past the ink:
// for a piece no region holds now (a curve drawn twice counts once).
TRegion *besidePiece(const TVectorImage &img, int strokeId, double w, int direction) {
  const TStroke *s = img.getStrokeById(strokeId);
  if (!s || !(w >= 0 && w <= 1)) return nullptr;
  const TThickPoint p = s->getThickPoint(w);
  const TPointD v = s->getSpeed(w);
  const double length = norm(v);
  if (length <= 0) return nullptr;
  const TPointD left(-v.y / length, v.x / length);
  return img.getRegion(p.point() + (direction == 0 ? 1.0 : -1.0) * (p.thick + 0.05) * left);
}

// The fills to store, in the regions' order: every filled region, and every
// unfilled one that would take a fill of its class if not listed.
std::vector<std::pair<TRegion *, int>> collectFills(const TVectorImage &img) {
  ClosingClasses classes(img);
  std::vector<char> filled(classes.regions.size(), 0);
  for (int k = 0; k < int(classes.regions.size()); ++k)
    if (classes.regions[k]->getStyle() != 0) filled[classes.classOf[k]] = 1;
  std::vector<std::pair<TRegion *, int>> fills;
  for (int k = 0; k < int(classes.regions.size()); ++k) {
    TRegion *r = classes.regions[k];
    if (r->getStyle() != 0 || (classes.inherits(k) && filled[classes.classOf[k]])) fills.push_back({r, r->getStyle()});
  }
  return fills;
}

// Regions no fill names that a closing stroke divides from a filled region
// of their class take its fill (the first in the regions' order).
void inheritFills(const TVectorImage &img, const std::unordered_set<const TRegion *> &named) {
  ClosingClasses classes(img);
  std::vector<int> style(classes.regions.size(), 0);
  for (int k = 0; k < int(classes.regions.size()); ++k) {
    int &s = style[classes.classOf[k]];
    if (s == 0 && named.count(classes.regions[k])) s = classes.regions[k]->getStyle();
  }
  for (int k = 0; k < int(classes.regions.size()); ++k)
    if (classes.inherits(k) && !named.count(classes.regions[k]) && style[classes.classOf[k]] != 0)
      classes.regions[k]->setStyle(style[classes.classOf[k]]);
}

// Whether (stroke id, w, side) is the region's own id, the point a writer
// names it by.
bool isOwnId(const TRegion *region, int strokeId, double w, int direction) {
  return region && region->getId() == TRegionId(strokeId, float(w), direction) && region->getIdParameter() == w;
}

// The regions the drawing had when stroke ends closed their stroke only
// within the snap distance, worked out at the first need. A fill of a file
// of that time names one of them by its own id; where a closing by the
// thickness moved or removed the piece it names, the piece now bounds
// another region (a pull through an end takes the end's first crossing
// into its node, so the piece from the end to it went to the region
// across the path).
class FormerRegions {
public:
  explicit FormerRegions(const TVectorImage &img) : m_img(img) {}
  // Of `region` (holding the piece the fill names now) and the region
  // holding the middle of the region of then that the fill names by its
  // own id, the one nearer that region's area (a closing may have made a
  // new region about its middle); `region` when none of then has that id.
  // `gone` when that one is another region of then by its own id: a
  // closing took the region of then in.
  TRegion *named(TRegion *region, int strokeId, double w, int direction, bool &gone) {
    gone = false;
    if (!m_computed) {
      std::vector<TStroke *> strokes;
      for (int i = 0; i < m_img.getStrokeCount(); ++i) strokes.push_back(const_cast<TStroke *>(m_img.getStroke(i)));
      m_computer.setClosingsByThickness(false);
      m_computer.compute(strokes);
      m_computed = true;
    }
    const TRegion *then = m_computer.getRegion(strokeId, w, direction);
    if (!isOwnId(then, strokeId, w, direction)) return region;
    TRegion *middle = m_img.getRegion(then->getSamplePoint());
    if (!region || !middle) return middle ? middle : region;
    const double area = then->getArea();
    TRegion *nearer = std::fabs(middle->getArea() - area) < std::fabs(region->getArea() - area) ? middle : region;
    const TRegionId own = nearer->getId();
    const TRegion *was = m_computer.getRegion(own.strokeId, nearer->getIdParameter(), own.direction);
    gone = was != then && isOwnId(was, own.strokeId, nearer->getIdParameter(), own.direction);
    return nearer;
  }

private:
  const TVectorImage &m_img;
  TRegionComputer m_computer;
  bool m_computed = false;
};

// The fill each region takes of those landing on it. A fill naming a region
// by its own id is that region's. Files of versions that ordered or shaped
// pieces otherwise may name a region by a piece a neighbour holds now, or by
// a part of its own piece: then the one naming about its own piece (its
// middle within a tenth of the piece's length of the region's id), the
// nearest; else the last.
struct FillChoice {
  struct Found {
    int rank;    // 0 its own id, 1 about its own piece, 2 elsewhere
    double off;  // from its own id; minus the place in the file elsewhere
    int style;
  };
  std::unordered_map<TRegion *, Found> found;

  static bool nearOwnId(const TRegion &region, int strokeId, double w, int direction) {
    if (region.getId().strokeId != strokeId || region.getId().direction != direction) return false;
    const double at = region.getIdParameter();
    for (int i = 0; i < region.getEdgeCount(); ++i) {
      const TEdge &e = region.getEdge(i);
      const double lo = std::min(e.w0, e.w1), hi = std::max(e.w0, e.w1);
      if (e.strokeId == strokeId && (e.w0 <= e.w1 ? 0 : 1) == direction && lo <= at && at <= hi)
        return std::fabs(w - at) <= 0.1 * (hi - lo);
    }
    return false;
  }
  void offer(TRegion *region, int strokeId, double w, int direction, int style, std::uint32_t place) {
    Found f{2, -double(place), style};
    if (isOwnId(region, strokeId, w, direction)) f = {0, 0, style};
    else if (nearOwnId(*region, strokeId, w, direction)) f = {1, std::fabs(w - region->getIdParameter()), style};
    auto [at, fresh] = found.try_emplace(region, f);
    if (!fresh && std::tie(f.rank, f.off) < std::tie(at->second.rank, at->second.off)) at->second = f;
  }
};
}  // namespace

std::string TPli::encode(const TPliLevel &level) {
  Writer w;
  w.out.append(kMagic, 8);
  w.u32(kVersion);
  // Palette.
  const TVectorPalette *palette = level.palette.getPointer();
  w.u8(palette ? 1 : 0);
  if (palette) {
    w.u32(std::uint32_t(palette->getStyleCount()));
    for (int id = 0; id < palette->getStyleCount(); ++id) writeStyle(w, *palette->getStyle(id));
    w.u32(std::uint32_t(palette->getPageCount()));
    for (int p = 0; p < palette->getPageCount(); ++p) {
      w.str(palette->getPageName(p));
      w.u32(std::uint32_t(palette->getPageStyleCount(p)));
      for (int k = 0; k < palette->getPageStyleCount(p); ++k) w.i32(palette->getStyleId(p, k));
    }
  }
  // Frames.
  w.u32(std::uint32_t(level.frames.size()));
  for (auto &[fid, image] : level.frames) {
    w.i32(fid.getNumber());
    w.u8(std::uint8_t(fid.getLetter()));
    TVectorImage *img = image.getPointer();
    int strokes = img ? img->getStrokeCount() : 0;
    w.u32(std::uint32_t(strokes));
    for (int i = 0; i < strokes; ++i) {
      const TStroke *s = img->getStroke(i);
      w.i32(s->getId());
      w.i32(s->getStyle());
      w.u8(s->isSelfLoop() ? 1 : 0);
      w.u32(std::uint32_t(s->getControlPointCount()));
      for (const TThickPoint &p : s->getControlPoints()) w.f64(p.x), w.f64(p.y), w.f64(p.thick);
    }
    std::vector<std::pair<TRegion *, int>> fills;
    bool computed = img && img->isComputedRegionAlmostOnce();
    if (computed) fills = collectFills(*img);
    w.u8(computed ? 1 : 0);
    w.u32(std::uint32_t(fills.size()));
    for (auto &[region, style] : fills) {
      w.i32(region->getId().strokeId);
      w.f64(region->getIdParameter());
      w.u8(std::uint8_t(region->getId().direction));
      w.i32(style);
    }
  }
  return w.out;
}

TPliLevel TPli::decode(const std::string &bytes) {
  Reader r(bytes);
  char magic[8];
  r.bytes(magic, 8);
  if (std::memcmp(magic, kMagic, 8) != 0) throw TException("Not a pli file");
  std::uint32_t version = r.u32();
  if (version != kVersion) r.fail("an unknown version " + std::to_string(version));
  TPliLevel level;
  if (r.u8()) {
    TVectorPaletteP palette(new TVectorPalette());
    std::uint32_t styles = r.count(17);
    for (std::uint32_t id = 0; id < styles; ++id) palette->setStyle(int(id), readStyle(r));
    std::uint32_t pages = r.count(8);
    for (std::uint32_t p = 0; p < pages; ++p) {
      std::string name = r.str();
      int page = palette->addPage(name);
      (void)page;
      std::uint32_t ids = r.count(4);
      for (std::uint32_t k = 0; k < ids; ++k) {
        int id = r.i32();
        if (id < 0 || id >= palette->getStyleCount()) r.fail("a page style beyond the palette");
        palette->moveStyle(id, name, -1);
      }
    }
    level.palette = palette;
  }
  std::uint32_t frames = r.count(13);
  for (std::uint32_t f = 0; f < frames; ++f) {
    int number = r.i32();
    char letter = char(r.u8());
    TVectorImageP img(new TVectorImage());
    img->setPalette(level.palette.getPointer());
    std::uint32_t strokes = r.count(13);
    std::set<int> ids;
    for (std::uint32_t i = 0; i < strokes; ++i) {
      int id = r.i32(), style = r.i32();
      bool loop = r.u8() != 0;
      std::uint32_t cps = r.count(24);
      if (cps < 3 || cps % 2 == 0) r.fail("a stroke with a bad point count");
      std::vector<TThickPoint> pts(cps);
      for (TThickPoint &p : pts) {
        p.x = r.f64(), p.y = r.f64(), p.thick = r.f64();
        if (std::fabs(p.x) > kMaxCoordinate || std::fabs(p.y) > kMaxCoordinate || p.thick < 0 ||
            p.thick > kMaxCoordinate)
          r.fail("a point out of range");
      }
      if (!ids.insert(id).second) r.fail("two strokes with one id");
      if (loop && pts.front() != pts.back()) r.fail("an open self-loop stroke");
      TStroke *s = new TStroke(pts);
      s->setId(id);
      s->setStyle(style);
      if (loop) s->setSelfLoop(true);
      img->addStroke(s, false);
    }
    bool computed = r.u8() != 0;
    std::uint32_t fills = r.count(17);
    if (computed) img->findRegions();
    std::unordered_set<const TRegion *> named;
    FillChoice choice;
    std::unique_ptr<FormerRegions> former;
    for (std::uint32_t k = 0; k < fills; ++k) {
      int strokeId = r.i32();
      double w = r.f64();
      int direction = r.u8() ? 1 : 0;
      int style = r.i32();
      if (!computed) r.fail("fills without regions");
      TRegion *region = img->getRegion(strokeId, w, direction);
      if (!isOwnId(region, strokeId, w, direction)) {
        // Not the id of the region now holding the piece: a file of
        // another version's regions.
        if (!former) former = std::make_unique<FormerRegions>(*img);
        bool gone;
        region = former->named(region, strokeId, w, direction, gone);
        if (gone) continue;
      }
      if (!region) region = besidePiece(*img, strokeId, w, direction);
      if (region) choice.offer(region, strokeId, w, direction, style, k);
    }
    for (auto &[region, f] : choice.found) {
      region->setStyle(f.style);
      named.insert(region);
    }
    if (computed) inheritFills(*img, named);
    level.frames.push_back({TFrameId(number, letter), img});
  }
  if (!r.atEnd()) r.fail("data after the end");
  return level;
}

void TPli::save(const TFilePath &path, const TPliLevel &level) {
  std::string bytes = encode(level);
  TSaveFile::save(path, bytes.data(), bytes.size());
}

TPliLevel TPli::load(const TFilePath &path) {
  int fd = TSafeFile::openRegularFile(path);
  if (fd < 0) throw TException(L"Cannot read " + path.getWideString() + TSafeFile::reason(errno));
  std::unique_ptr<FILE, int (*)(FILE *)> file(fdopen(fd, "rb"), std::fclose);
  if (!file) {
    ::close(fd);
    throw TException(L"Cannot read " + path.getWideString());
  }
  // The magic first, and a bound on the size, before reading it all.
  char magic[8];
  if (std::fread(magic, 1, 8, file.get()) != 8 || std::memcmp(magic, kMagic, 8) != 0)
    throw TException(L"Not a pli file: " + path.getWideString());
  struct stat info;
  if (::fstat(fd, &info) != 0 || info.st_size > kMaxFileSize)
    throw TException(L"The file is too large: " + path.getWideString());
  std::string bytes(size_t(info.st_size), '\0');
  std::memcpy(&bytes[0], magic, 8);
  size_t got = 8 + std::fread(&bytes[8], 1, bytes.size() - 8, file.get());
  bytes.resize(got);
  return decode(bytes);
}

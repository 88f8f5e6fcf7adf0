/*
 * Reduces the inputs of a stage picture to a 64-bit number. A visitor walks either one level frame
 * or one xsheet row and feeds what it meets into a running hash; view, size and clip are then
 * mixed with that content hash in a second step. Images, strokes and palettes are identified
 * partly by address, so values compare only within one run of the program.
 */
#include "viewerfingerprint.h"

#include <cstring>
#include <set>

#include "stage.h"
#include "tcolorstyle.h"
#include "timage.h"
#include "tregion.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"

namespace {

// FNV-1a over 64-bit words.
class Hasher {
public:
  // The product wraps modulo 2^64, and each word is mixed into the result of those before it, so
  // the order of the calls counts.
  void add(std::uint64_t v) { m_h = (m_h ^ v) * 1099511628211ull; }
  // Hashes the bit pattern, so 0.0 and -0.0 differ although they compare equal.
  void add(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    add(bits);
  }
  void add(const void *p) { add(std::uint64_t(reinterpret_cast<std::uintptr_t>(p))); }
  void add(int v) { add(std::uint64_t(std::int64_t(v))); }
  void add(const TAffine &a) {
    for (double d : {a.a11, a.a12, a.a13, a.a21, a.a22, a.a23}) add(d);
  }
  void add(const TPixelRGBM32 &c) {
    // One byte per channel: r = 1, g = 2, b = 0, m = 0 packs to 1 + 2 * 256 = 513.
    add(std::uint64_t(c.r) | std::uint64_t(c.g) << 8 | std::uint64_t(c.b) << 16 |
        std::uint64_t(c.m) << 24);
  }
  std::uint64_t value() const { return m_h; }

private:
  std::uint64_t m_h = 1469598103934665603ull;
};

class FingerprintVisitor final : public Stage::Visitor {
public:
  explicit FingerprintVisitor(Hasher &h) : m_h(h) {}

  void onImage(const Stage::Player &p) override {
    m_h.add(std::uint64_t(1));
    m_h.add(static_cast<const void *>(p.m_image));
    m_h.add(p.m_placement);
    m_h.add(p.m_z);
    m_h.add(p.m_onionSkinDistance);
    m_h.add(p.m_fade);
    m_h.add(int(p.m_isCurrentColumn));
    // The length goes in before the entries, so that the end of the list is marked in the hash.
    m_h.add(int(p.m_masks.size()));
    for (int m : p.m_masks) m_h.add(m);
    if (p.m_image) addImage(*p.m_image);
  }
  void beginMask() override { m_h.add(std::uint64_t(2)); }
  void endMask() override { m_h.add(std::uint64_t(3)); }
  void enableMask() override { m_h.add(std::uint64_t(4)); }
  void disableMask() override { m_h.add(std::uint64_t(5)); }

private:
  void addImage(const TImage &image) {
    m_h.add(int(image.getType()));
    m_h.add(std::uint64_t(image.getContentVersion()));
    if (const auto *vi = dynamic_cast<const TVectorImage *>(&image)) addVector(*vi);
  }

  void addVector(const TVectorImage &vi) {
    TVectorPalette *palette = vi.getPalette();
    m_h.add(static_cast<const void *>(palette));
    // A palette shared by several images is walked only at its first appearance; later ones add
    // just its address.
    if (palette && m_palettes.insert(palette).second) addPalette(*palette);
    m_h.add(vi.getStrokeCount());
    for (int i = 0; i < vi.getStrokeCount(); ++i) {
      const TStroke *s = vi.getStroke(i);
      m_h.add(static_cast<const void *>(s));
      // The points are not read: an edit in place shows only through the version or the style.
      m_h.add(std::uint64_t(s->getVersion()));
      m_h.add(s->getStyle());
    }
    m_h.add(vi.getRegionCount());
    for (int i = 0; i < vi.getRegionCount(); ++i) addRegion(*vi.getRegion(i));
  }

  void addRegion(const TRegion &r) {
    m_h.add(r.getSerial());
    m_h.add(r.getStyle());
    // Counts fix the shape of the tree: a chain of three regions gives 1, 1, 0, a parent with two
    // children 2, 0, 0.
    m_h.add(r.getSubregionCount());
    for (int i = 0; i < r.getSubregionCount(); ++i) addRegion(*r.getSubregion(i));
  }

  void addPalette(const TVectorPalette &palette) {
    const int count = palette.getStyleCount();
    m_h.add(count);
    for (int id = 0; id < count; ++id) {
      const TColorStyle *style = palette.getStyle(id);
      m_h.add(static_cast<const void *>(style));
      if (!style) continue;
      const int params = style->getColorParamCount();
      m_h.add(params);
      for (int i = 0; i < params; ++i) m_h.add(style->getColorParamValue(i));
    }
  }

  Hasher &m_h;
  std::set<const TVectorPalette *> m_palettes;
};

}  // namespace

std::uint64_t stagePictureContent(const TStagePictureInputs &in) {
  Hasher h;
  h.add(in.background);
  h.add(int(in.showSketches));
  FingerprintVisitor visitor(h);
  // With a level set, the xsheet, row and current column stay out of the hash.
  if (in.level) {
    h.add(std::uint64_t(6));
    visitLevelFrame(visitor, in.level, in.levelFrame, in.mask);
  } else {
    h.add(std::uint64_t(7));
    visitStage(visitor, in.xsheet, in.row, in.currentColumn, in.mask, false);
  }
  return h.value();
}

// Taking the content hash as an argument lets a caller with an unchanged scene skip the walk when
// only the view moves.
std::uint64_t stagePictureFingerprint(const TStagePictureInputs &in, std::uint64_t content) {
  Hasher h;
  h.add(in.view);
  h.add(in.size.lx);
  h.add(in.size.ly);
  for (int v : {in.clip.x0, in.clip.y0, in.clip.x1, in.clip.y1}) h.add(v);
  h.add(content);
  return h.value();
}

std::uint64_t stagePictureFingerprint(const TStagePictureInputs &in) {
  return stagePictureFingerprint(in, stagePictureContent(in));
}

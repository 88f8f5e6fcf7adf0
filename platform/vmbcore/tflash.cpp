/*
 * Builds a Flash movie as a growing run of tags. Drawing an image writes its shape and bitmap
 * definitions at once and notes a placement for the open frame; ending the frame compares the
 * placements with the previous frame's and writes the differences, a sound block, any actions and
 * the frame mark. getMovie() puts the header, the movie-wide tags and the optional preloader in
 * front of those tags and may compress the result. A frame runs beginFrame, draws and masks, then
 * endFrame. Settings are read when needed, so they belong before the first frame.
 */
#include "tflash.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <zlib.h>

#include "tcolorstyle.h"
#include "texception.h"
#include "tflashshapes.h"
#include "timageexception.h"
#include "timagewriter.h"
#include "tiio_codecs.h"
#include "trasterimage.h"
#include "tsop.h"
#include "tswfbits.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

using namespace Swf;

namespace {

constexpr int kSoundRate = 11025;
constexpr int kPreloaderFrames = 2;
constexpr int kMaxFrames = 65535;
// The highest 16-bit depth, above the drawings; endFrame() refuses lists that would reach it.
constexpr int kButtonDepth = 65535;

// One entry of a frame's display list. Its index plus one is its depth, and the exact comparison
// lets endFrame() leave an unchanged depth alone.
struct Placed {
  int id = 0;
  TAffine matrix;  // in the file's terms
  bool hasCx = false;
  // Factors are in 256ths, so 256 leaves a channel as it is; the offsets are plain channel values.
  int mult[3] = {256, 256, 256}, add[3] = {0, 0, 0};
  int clipEnd = 0;  // a mask: the count of entries it clips up to (0: none)

  bool operator==(const Placed &o) const {
    return id == o.id && matrix.a11 == o.matrix.a11 && matrix.a12 == o.matrix.a12 &&
           matrix.a13 == o.matrix.a13 && matrix.a21 == o.matrix.a21 && matrix.a22 == o.matrix.a22 &&
           matrix.a23 == o.matrix.a23 && hasCx == o.hasCx && std::equal(mult, mult + 3, o.mult) &&
           std::equal(add, add + 3, o.add) && clipEnd == o.clipEnd;
  }
};

// Five bytes long, low byte of the frame first; the jump distances in getMovie() count on that
// length.
std::vector<unsigned char> actionGoto(int frame) {
  return {ActionGotoFrame, 2, 0, (unsigned char)frame, (unsigned char)(frame >> 8)};
}

void append(std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
  a.insert(a.end(), b.begin(), b.end());
}

}  // namespace

class TFlash::Imp {
public:
  int lx, ly;
  unsigned rate;  // 8.8 fixed point
  Properties props;
  std::vector<TAffine> stack;
  // The transform for the next draw, not to be confused with current_, the placements of the open
  // frame.
  TAffine current;
  bool backgroundSet = false;
  // The first colour set becomes the movie's own background; the latest one is painted as a
  // rectangle wherever it differs.
  TPixelRGBM32 movieBackground = TPixelRGBM32::White, clipBackground = TPixelRGBM32::White;
  std::vector<unsigned char> body;
  int nextId = 1;
  int frameCount = 0;
  // Keyed by address; the pointer stored beside the id keeps the image alive, so the address can't
  // pass to another image while the entry exists.
  std::map<const TImage *, std::pair<TImageP, int>> shapes;
  std::map<const TRaster *, std::pair<TRasterP, int>> bitmaps;
  std::map<std::uint32_t, int> backgroundRects;
  std::vector<Placed> current_, previous;
  std::vector<int> maskStarts;  // open masks: their first entry
  std::vector<std::pair<int, int>> masks;  // closed masks waiting for disableMask
  bool recordingMask = false;
  bool pause = false;
  bool buttonPlaced = false;
  bool anySound = false;
  std::vector<std::int16_t> sound;
  size_t soundPos = 0;
  int soundFrame = 0;

  Imp(int x, int y, double fps) : lx(std::max(x, 0)), ly(std::max(y, 0)) {
    double r = std::isfinite(fps) ? fps * 256 : 12 * 256;
    // 24 fps is stored as 6144, and a non-finite rate becomes 12 fps. The lower bound of 1 keeps
    // fps() above zero for the divisions in soundBlock() and getMovie().
    rate = unsigned(std::clamp(std::lround(r), 1L, 65535L));
  }
  double fps() const { return rate / 256.0; }

  // Shapes, bitmaps and the button share these 16-bit ids. Counting starts at 1, which leaves 0
  // free to mean "nothing to draw".
  int newId() {
    if (nextId > 65535) throw TException("Too many definitions for a Flash movie");
    return nextId++;
  }

  void tag(int code, const std::vector<unsigned char> &data, bool longForm = false) {
    putTag(body, code, data, longForm);
  }

  // Writes the bitmap's tag at once. This runs while a shape is still being built, so the bitmap
  // is defined in the body before the shape that refers to it.
  int bitmapFor(const TRaster32P &raster) {
    auto it = bitmaps.find(raster.getPointer());
    if (it != bitmaps.end()) return it->second.second;
    int id = newId();
    std::vector<unsigned char> data;
    int code = encodeBitmap(raster, id, props.jpegQuality, data);
    tag(code, data, true);
    bitmaps[raster.getPointer()] = {TRasterP(raster), id};
    return id;
  }

  // Returns false when there is nothing to paint: style 0 or a colour with zero alpha. A style the
  // palette lacks is painted black, and a texture with no usable raster falls back to its average
  // colour.
  bool fillOf(TVectorPalette *palette, int styleId, Fill &fill) {
    if (styleId == 0) return false;
    TColorStyle *style = palette ? palette->getStyle(styleId) : nullptr;
    if (!style) {
      fill.color = TPixelRGBM32::Black;
      return true;
    }
    if (auto *texture = dynamic_cast<TTextureStyle *>(style)) {
      TRaster32P raster = texture->getTexture();
      if (raster && raster->getLx() > 0 && raster->getLy() > 0 && raster->getLx() <= 65535 &&
          raster->getLy() <= 65535) {
        // The matrix shifts the texture up by its own height, so its bottom edge lies on y = 0: at
        // 20 twips a unit, a raster 64 rows high starts at -1280.
        fill.bitmapId = bitmapFor(raster);
        // One texel a unit, rows stored top first.
        fill.matrix = TAffine(kTwips, 0, 0, 0, kTwips, -double(kTwips) * raster->getLy());
        return true;
      }
      fill.color = texture->getAverageColor();
    } else {
      fill.color = style->getMainColor();
    }
    return fill.color.m != 0;
  }

  // The character of an image; 0 when it shows nothing.
  int shapeFor(const TImageP &image) {
    auto it = shapes.find(image.getPointer());
    if (it != shapes.end()) return it->second.second;
    ShapeBuilder shape;
    if (TVectorImageP vi = image) {
      TVectorPalette *palette = vi->getPalette();
      addVectorImage(shape, *vi, curveTolerance(props.curveQuality),
                     [&](int style, Fill &fill) { return fillOf(palette, style, fill); });
    } else if (TRasterImageP ri = image) {
      if (ri->getRaster() && ri->getRaster()->getLx() > 0 && ri->getRaster()->getLy() > 0) {
        TRaster32P raster = Tiio::detail::toRgbm32(*ri);
        addRasterImage(shape, *ri, bitmapFor(raster));
        // Keep the converted raster alive with the cache entry.
        bitmaps[raster.getPointer()].first = TRasterP(raster);
      }
    }
    int id = 0;
    if (!shape.isEmpty()) {
      id = newId();
      tag(DefineShape3, shape.encode(id), true);
    }
    // An id of 0 is remembered too, so an empty image isn't built again on each draw. A cached
    // image keeps its first shape even if its content changes later.
    shapes[image.getPointer()] = {image, id};
    return id;
  }

  int backgroundRect(const TPixelRGBM32 &color) {
    std::uint32_t key = (std::uint32_t(color.r) << 24) | (color.g << 16) | (color.b << 8) | color.m;
    auto it = backgroundRects.find(key);
    if (it != backgroundRects.end()) return it->second;
    ShapeBuilder shape;
    Fill fill;
    fill.color = color;
    shape.beginLayer(fill);
    // Points are given y up, so -ly is the bottom of the stage. The shape is already in corner
    // coordinates and is placed without stageMatrix().
    shape.polygon({TPointD(0, 0), TPointD(lx, 0), TPointD(lx, -ly), TPointD(0, -ly)});
    int id = newId();
    tag(DefineShape3, shape.encode(id), true);
    return backgroundRects[key] = id;
  }

  // Stage matrix of a placement: world units, origin at the centre, y up,
  // to twips with the origin at the top left, y down.
  TAffine stageMatrix(const TAffine &a) const {
    // Shapes are stored with y already flipped, hence the negated a12 and a21. On a 640 x 480
    // stage a move by (10, 20) gives 20 * (10 + 320) = 6600 and 20 * (240 - 20) = 4400 twips.
    return TAffine(a.a11, -a.a12, kTwips * (a.a13 + lx / 2.0), -a.a21, a.a22,
                   kTwips * (ly / 2.0 - a.a23));
  }

  void placeObject(int depth, const Placed &p, int clipDepth) {
    BitWriter w;
    // The flags announce a character and a matrix, then optionally a colour transform and a clip
    // depth; the fields must follow in that order. There is no "move" flag, so an occupied depth
    // has to be removed first, as endFrame() does.
    unsigned flags = 0x02 | 0x04 | (p.hasCx ? 0x08 : 0) | (clipDepth ? 0x40 : 0);
    w.u8(flags);
    w.u16(unsigned(depth));
    w.u16(unsigned(p.id));
    putMatrix(w, p.matrix);
    if (p.hasCx) {
      int n = 1;
      for (int i = 0; i < 3; ++i) n = std::max({n, signedBits(p.mult[i]), signedBits(p.add[i])});
      // One bit width serves all the terms, including the alpha factor of 256 written below.
      // draw() keeps factors within -256..256 and offsets within 0..255, so the width fits its
      // 4-bit field.
      n = std::max(n, signedBits(256));
      w.bits(1, 1), w.bits(1, 1), w.bits(n, 4);
      for (int i = 0; i < 3; ++i) w.sbits(p.mult[i], n);
      w.sbits(256, n);
      for (int i = 0; i < 3; ++i) w.sbits(p.add[i], n);
      w.sbits(0, n);
      w.align();
    }
    if (clipDepth) w.u16(unsigned(clipDepth));
    tag(PlaceObject2, w.bytes);
  }

  // Lays an unseen button over the whole stage that opens the URL. It is placed once and stays,
  // since endFrame() removes just the depths of its own lists.
  void placeButton() {
    ShapeBuilder shape;
    Fill fill;
    fill.color = TPixelRGBM32(255, 255, 255, 255);
    shape.beginLayer(fill);
    shape.polygon({TPointD(0, 0), TPointD(lx, 0), TPointD(lx, -ly), TPointD(0, -ly)});
    int hit = newId();
    tag(DefineShape3, shape.encode(hit), true);
    int id = newId();
    BitWriter w;
    w.u16(unsigned(id));
    w.u8(0);     // push button
    // The sum counts one byte for the identity matrix; another matrix or a further record would
    // need a new offset.
    w.u16(2 + 1 + 2 + 2 + 1 + 1 + 1);  // to the actions: this field, the record, its end
    w.u8(0x08);  // hit test state only: never seen
    w.u16(unsigned(hit));
    w.u16(1);
    putMatrix(w, TAffine());
    w.u8(0);  // colour transform: none
    w.u8(0);  // end of records
    w.u16(0);     // the last condition
    w.u8(0x08), w.u8(0);  // released over the button
    std::vector<unsigned char> action;
    BitWriter url;
    url.string(props.url);
    url.string("_blank");
    action.push_back(ActionGetURL);
    action.push_back((unsigned char)url.bytes.size()), action.push_back((unsigned char)(url.bytes.size() >> 8));
    append(action, url.bytes);
    action.push_back(ActionEnd);
    w.append(action);
    tag(DefineButton2, w.bytes);
    Placed p;
    p.id = id;
    placeObject(kButtonDepth, p, 0);
  }

  void soundBlock() {
    if (soundPos >= sound.size()) return;
    long long f = soundFrame++;
    // Taking the difference of two rounded-down totals keeps the sound in step over a long movie.
    // At 24 fps a frame needs 459.375 samples, so the first three blocks hold 459, 459 and 460.
    size_t n = size_t(std::floor((f + 1) * kSoundRate / fps()) - std::floor(f * kSoundRate / fps()));
    n = std::min(n, sound.size() - soundPos);
    if (n == 0) return;
    std::vector<unsigned char> data(n * 2);
    for (size_t i = 0; i < n; ++i) {
      std::uint16_t v = std::uint16_t(sound[soundPos + i]);
      data[2 * i] = (unsigned char)v, data[2 * i + 1] = (unsigned char)(v >> 8);
    }
    soundPos += n;
    tag(SoundStreamBlock, data, true);
  }
};

TFlash::TFlash(int lx, int ly, int, double frameRate) : m_imp(std::make_unique<Imp>(lx, ly, frameRate)) {}
TFlash::~TFlash() = default;

// The preloader setting must not change between the last endFrame() and getMovie(): the loop
// target is already written with or without its two-frame shift.
void TFlash::setProperties(const Properties &properties) {
  m_imp->props = properties;
  m_imp->props.jpegQuality = std::clamp(properties.jpegQuality, 0, 100);
  // Strings in the file end at a zero byte, so one inside the URL would cut it short and break the
  // action after it.
  m_imp->props.url.erase(std::remove(m_imp->props.url.begin(), m_imp->props.url.end(), '\0'),
                         m_imp->props.url.end());
}
const TFlash::Properties &TFlash::getProperties() const { return m_imp->props; }

// Definitions already written stay in the movie; an image drawn again later gets a new id and a
// second definition. Sound not yet written is dropped. Background rectangles are kept, as they
// hold no image.
void TFlash::cleanCachedImages() {
  m_imp->shapes.clear();
  m_imp->bitmaps.clear();
  m_imp->sound.clear();
  m_imp->soundPos = 0;
}

void TFlash::setBackgroundColor(const TPixelRGBM32 &color) {
  if (!m_imp->backgroundSet) m_imp->movieBackground = color, m_imp->backgroundSet = true;
  m_imp->clipBackground = color;
}

// Replaces whatever was still playing; the new track starts with the next endFrame(). A null or
// empty track just ends the sound, and anySound stays set because earlier blocks still need the
// stream head.
void TFlash::putSound(const TSoundTrackP &track) {
  m_imp->sound.clear();
  m_imp->soundPos = 0;
  m_imp->soundFrame = 0;
  if (!track || track->getSampleCount() <= 0) return;
  TSoundTrackP mono = TSop::convert(track, TSoundTrackFormat(kSoundRate, 16, 1, true));
  if (!mono) return;
  m_imp->sound.resize(size_t(mono->getSampleCount()));
  for (int i = 0; i < mono->getSampleCount(); ++i)
    m_imp->sound[size_t(i)] = std::int16_t(std::clamp(mono->getSample(i, 0), -32768, 32767));
  m_imp->anySound = true;
}

void TFlash::addPauseAtStart() { m_imp->pause = true; }

void TFlash::pushMatrix() { m_imp->stack.push_back(m_imp->current); }
void TFlash::multMatrix(const TAffine &aff) { m_imp->current = m_imp->current * aff; }
void TFlash::popMatrix() {
  // A pop without a matching push resets the transform instead of failing.
  if (m_imp->stack.empty()) {
    m_imp->current = TAffine();
    return;
  }
  m_imp->current = m_imp->stack.back();
  m_imp->stack.pop_back();
}

void TFlash::beginFrame(int) {
  // Room for the preloader is held back whether or not it is used: 65533 frames plus 2 fill the
  // 16-bit frame count. The matrix stack carries over from frame to frame.
  if (m_imp->frameCount >= kMaxFrames - kPreloaderFrames)
    throw TException("Too many frames for a Flash movie");
  m_imp->current_.clear();
  m_imp->maskStarts.clear();
  m_imp->masks.clear();
  m_imp->recordingMask = false;
}

void TFlash::draw(const TImageP &image, const TColorFunction *colorFunction) {
  if (!image) return;
  int id = m_imp->shapeFor(image);
  if (!id) return;
  Placed p;
  p.id = id;
  p.matrix = m_imp->stageMatrix(m_imp->current);
  if (colorFunction) {
    // The function is sampled at black and white and replaced by the straight line between them,
    // so a curve in between is lost. If black becomes 128 and white stays 255, the offset is 128
    // and the factor round(127 * 256 / 255) = 127. Alpha is not carried over.
    TPixelRGBM32 black = (*colorFunction)(TPixelRGBM32(0, 0, 0, 255));
    TPixelRGBM32 white = (*colorFunction)(TPixelRGBM32(255, 255, 255, 255));
    int b[3] = {black.r, black.g, black.b}, w[3] = {white.r, white.g, white.b};
    for (int i = 0; i < 3; ++i) {
      p.add[i] = b[i];
      p.mult[i] = int(std::lround((w[i] - b[i]) * 256.0 / 255.0));
      p.hasCx = p.hasCx || p.add[i] != 0 || p.mult[i] != 256;
    }
  }
  // Its own depth as clip end makes the entry a mask from the start; disableMask() later moves the
  // end.
  if (m_imp->recordingMask) p.clipEnd = int(m_imp->current_.size()) + 1;  // clips nothing yet
  m_imp->current_.push_back(p);
}

void TFlash::beginMask() {
  m_imp->maskStarts.push_back(int(m_imp->current_.size()));
  m_imp->recordingMask = true;
}

void TFlash::endMask() {
  if (m_imp->maskStarts.empty()) return;
  // The mask is the half-open range of entries drawn since the matching beginMask(). An inner mask
  // closes first, and recording goes on while an outer one is open.
  m_imp->masks.push_back({m_imp->maskStarts.back(), int(m_imp->current_.size())});
  m_imp->maskStarts.pop_back();
  m_imp->recordingMask = !m_imp->maskStarts.empty();
}

// Nothing to record: clipping starts right above the mask's entries, and disableMask() sets where
// it ends.
void TFlash::enableMask() {}

void TFlash::disableMask() {
  if (m_imp->masks.empty()) return;
  auto [begin, end] = m_imp->masks.back();
  m_imp->masks.pop_back();
  // Works on the mask closed last. With a mask at entry 0 and two drawings after it, the end
  // becomes 3, so depths 2 and 3 are clipped.
  for (int i = begin; i < end; ++i) m_imp->current_[size_t(i)].clipEnd = int(m_imp->current_.size());
}

int TFlash::endFrame(bool isLast, int loopTarget, bool isLastClip) {
  Imp &m = *m_imp;
  std::vector<Placed> list;
  int offset = 0;
  if (m.backgroundSet && m.clipBackground != m.movieBackground) {
    Placed bg;
    bg.id = m.backgroundRect(m.clipBackground);
    list.push_back(bg);
    offset = 1;
  }
  for (Placed p : m.current_) {
    // The background takes depth 1 and pushes the drawings up by one, so clip ends, being depths,
    // must move with them.
    if (p.clipEnd) p.clipEnd += offset;
    list.push_back(p);
  }
  if (list.size() >= size_t(kButtonDepth)) throw TException("Too many drawings in a frame");
  // If the last frame held A, B, C and this one holds A, D, depth 1 is left alone, depth 2 is
  // removed and placed anew, and depth 3 is removed.
  for (size_t d = 0; d < std::max(list.size(), m.previous.size()); ++d) {
    if (d < list.size() && d < m.previous.size() && list[d] == m.previous[d]) continue;
    if (d < m.previous.size()) {
      std::vector<unsigned char> r = {(unsigned char)(d + 1), (unsigned char)((d + 1) >> 8)};
      m.tag(RemoveObject2, r);
    }
    if (d < list.size()) m.placeObject(int(d + 1), list[d], list[d].clipEnd);
  }
  if (!m.buttonPlaced && !m.props.url.empty()) m.placeButton();
  // Set even without a URL, so one given after the first frame has no effect.
  m.buttonPlaced = true;
  m.soundBlock();
  std::vector<unsigned char> actions;
  if (m.frameCount == 0 && m.pause) actions.push_back(ActionStop);
  if (isLast && isLastClip) {
    if (m.props.looping) {
      int target = std::clamp(loopTarget, 0, kMaxFrames) + (m.props.preloader ? kPreloaderFrames : 0);
      // frameCount is still the zero-based index of this frame, so the target can't pass the
      // movie's end. In a ten-frame movie with preloader, target 0 becomes 2 and target 50 becomes
      // 11.
      append(actions, actionGoto(std::min(target, m.frameCount + (m.props.preloader ? kPreloaderFrames : 0))));
      actions.push_back(ActionPlay);
    } else if (actions.empty()) {
      actions.push_back(ActionStop);
    }
  }
  if (!actions.empty()) {
    actions.push_back(ActionEnd);
    m.tag(DoAction, actions);
  }
  m.tag(ShowFrame, {});
  // Kept as the state of the player's display list, against which the next frame is compared.
  m.previous = std::move(list);
  m.current_.clear();
  return ++m.frameCount;
}

// Leaves the collected tags untouched, so it can be called more than once.
std::vector<unsigned char> TFlash::getMovie() const {
  const Imp &m = *m_imp;
  std::vector<unsigned char> tags;
  putTag(tags, FileAttributes, {0, 0, 0, 0});
  putTag(tags, SetBackgroundColor, {m.movieBackground.r, m.movieBackground.g, m.movieBackground.b});
  if (m.anySound) {
    // An average per frame, 459 at 24 fps; the cap keeps very slow rates within 16 bits. The
    // format bytes below stand for 11025 Hz, 16-bit mono, and must match what putSound() converts
    // to.
    unsigned perFrame = unsigned(std::lround(std::min(kSoundRate / m.fps(), 65535.0)));
    putTag(tags, SoundStreamHead2,
           {0x06, 0x36, (unsigned char)perFrame, (unsigned char)(perFrame >> 8)});
  }
  int frames = m.frameCount;
  if (m.props.preloader) {
    frames += kPreloaderFrames;
    int last = frames - 1;
    // Frame 1 goes on to the movie once its last frame is in, else back to 0.
    std::vector<unsigned char> a = {ActionWaitForFrame, 3, 0, (unsigned char)last,
                                    (unsigned char)(last >> 8), 1};
    // Skipped by the wait action while the last frame is missing. Otherwise it leaps 11 bytes,
    // over goto (5), play (1) and the next jump (5), to the movie's start.
    append(a, {ActionJump, 2, 0, 11, 0});
    append(a, actionGoto(0));
    a.push_back(ActionPlay);
    // Leaps the 6 bytes of the second goto and play, so the waiting branch ends here.
    append(a, {ActionJump, 2, 0, 6, 0});
    append(a, actionGoto(kPreloaderFrames));
    a.push_back(ActionPlay);
    a.push_back(ActionEnd);
    putTag(tags, ShowFrame, {});
    putTag(tags, DoAction, a);
    putTag(tags, ShowFrame, {});
  }
  tags.insert(tags.end(), m.body.begin(), m.body.end());
  putTag(tags, End, {});

  BitWriter head;
  head.rect(0, std::int32_t(std::min<long long>(m.lx * 20LL, kMaxTwips)), 0,
            std::int32_t(std::min<long long>(m.ly * 20LL, kMaxTwips)));
  head.u16(m.rate);
  head.u16(unsigned(frames));
  std::vector<unsigned char> rest = std::move(head.bytes);
  rest.insert(rest.end(), tags.begin(), tags.end());

  // The length counts the 8-byte header and the uncompressed data, even when the movie is
  // compressed.
  std::uint32_t length = std::uint32_t(8 + rest.size());
  std::vector<unsigned char> out = {(unsigned char)(m.props.compressed ? 'C' : 'F'), 'W', 'S', 8};
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(length >> (8 * i)));
  if (!m.props.compressed) {
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  }
  uLongf packed = compressBound(uLong(rest.size()));
  out.resize(8 + packed);
  // The first 8 bytes stay uncompressed; the buffer has zlib's worst-case size and is cut to the
  // real one afterwards.
  if (compress2(&out[8], &packed, rest.data(), uLong(rest.size()), 6) != Z_OK)
    throw TException("Can't compress the movie");
  out.resize(8 + packed);
  return out;
}

void TFlash::writeMovie(std::FILE *file) const {
  // The movie is built in full first, so a failure there leaves the file unwritten. The file stays
  // open for the caller.
  std::vector<unsigned char> bytes = getMovie();
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    throw TException("Can't write file");
}

void TFlash::writeMovie(const TFilePath &path) const {
  std::vector<unsigned char> bytes;
  // Just the building is wrapped, to add the path to its error; exceptions from the write below
  // pass through unchanged.
  try {
    bytes = getMovie();
  } catch (const TException &e) {
    throw TImageException(path, e.getMessage());
  }
  TImageWriter::writeFile(path, bytes);
}

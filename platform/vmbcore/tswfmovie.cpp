/*
 * Turns the bytes of an SWF file into a Movie. The header is checked first and a compressed body
 * inflated in memory; then one loop cuts the body into tags and gives each its own bounded reader.
 * Definitions go into maps by id, while placements, removals, actions and sound collect in a
 * pending frame that ShowFrame moves into the movie. The helpers read fields strictly in stored
 * order, including those whose values are dropped, because nothing else marks where the next field
 * begins. Damage ends the parse with an exception.
 */
#include "tswfmovie.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "texception.h"
#include "tswfbits.h"

namespace Swf {

namespace {

// Limits the length stated in the header, for plain and compressed files alike, before it is used
// as the bound for inflating.
constexpr size_t kMaxMovieBytes = size_t(256) << 20;

[[noreturn]] void bad() { throw TException("Bad file format"); }

// Inflates at most `limit` bytes; more, or damaged data, is a bad file.
std::vector<unsigned char> inflateBounded(const unsigned char *data, size_t size, size_t limit,
                                          bool exact) {
  // Starts at 1 MiB at most and doubles on demand, so a large stated length costs no memory until
  // the data really comes.
  std::vector<unsigned char> out(std::min<size_t>(limit, size_t(1) << 20));
  z_stream z{};
  if (inflateInit(&z) != Z_OK) bad();
  z.next_in = const_cast<unsigned char *>(data);
  z.avail_in = uInt(std::min<size_t>(size, 0x7fffffff));
  size_t done = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (done == out.size()) {
      if (out.size() >= limit) break;
      out.resize(std::min(limit, out.size() * 2));
    }
    z.next_out = out.data() + done;
    z.avail_out = uInt(out.size() - done);
    rc = inflate(&z, Z_NO_FLUSH);
    done = out.size() - z.avail_out;
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // truncated: keep what came
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      inflateEnd(&z);
      bad();
    }
  }
  // Input left without a stream end means the output reached `limit` too early. A stream that
  // merely ran out of input passes, unless `exact` asks for the full length.
  bool more = rc != Z_STREAM_END && z.avail_in > 0;
  inflateEnd(&z);
  if (more || (exact && done != limit)) bad();
  out.resize(done);
  return out;
}

TAffine readMatrix(BitReader &r) {
  r.align();
  TAffine m;
  if (r.bits(1)) {
    int n = int(r.bits(5));
    // Factors are 16.16 fixed point: a stored 98304 gives 1.5. The translation further down stays
    // in the file's own units.
    m.a11 = r.sbits(n) / 65536.0, m.a22 = r.sbits(n) / 65536.0;
  }
  if (r.bits(1)) {
    int n = int(r.bits(5));
    m.a21 = r.sbits(n) / 65536.0, m.a12 = r.sbits(n) / 65536.0;
  }
  int n = int(r.bits(5));
  m.a13 = r.sbits(n), m.a23 = r.sbits(n);
  r.align();
  return m;
}

void readCx(BitReader &r, Place &p, bool withAlpha) {
  r.align();
  bool add = r.bits(1), mult = r.bits(1);
  int n = int(r.bits(4)), channels = withAlpha ? 4 : 3;
  // The add flag comes first but the multiply values do, so the order of these two loops must
  // stay.
  if (mult)
    for (int i = 0; i < channels; ++i) p.mult[i] = r.sbits(n);
  if (add)
    for (int i = 0; i < channels; ++i) p.add[i] = r.sbits(n);
  r.align();
  p.hasCx = add || mult;
}

TPixelRGBM32 readColor(BitReader &r, bool alpha) {
  int red = r.u8(), green = r.u8(), blue = r.u8();
  return TPixelRGBM32(red, green, blue, alpha ? int(r.u8()) : 255);
}

void readFills(BitReader &r, int code, std::vector<ShapeFill> &fills) {
  unsigned count = r.u8();
  // A count byte of 0xff announces a 16-bit count, except for code 2, where it simply means 255.
  if (count == 0xff && code != 2) count = r.u16();
  bool alpha = code >= 32;
  for (unsigned i = 0; i < count; ++i) {
    ShapeFill f;
    f.type = int(r.u8());
    if (f.type == 0x00) {
      f.color = readColor(r, alpha);
    } else if (f.type == 0x10 || f.type == 0x12 || f.type == 0x13) {
      f.matrix = readMatrix(r);
      r.align();
      unsigned n = r.bits(8) & 0x0f;
      for (unsigned g = 0; g < n; ++g) {
        // The byte ahead of each colour is dropped, but it has to be read to reach the colour.
        r.u8();
        TPixelRGBM32 c = readColor(r, alpha);
        if (g == 0) f.color = c;  // gradients show their first colour
      }
      if (f.type == 0x13) r.u16();
    } else if (f.type >= 0x40 && f.type <= 0x43) {
      f.bitmapId = int(r.u16());
      f.matrix = readMatrix(r);
    } else {
      // The size of an unknown fill is not known, so nothing after it could be located.
      bad();
    }
    fills.push_back(f);
  }
}

// Line styles are not kept; reading them only brings the reader to the data that follows.
void readLines(BitReader &r, int code) {
  unsigned count = r.u8();
  if (count == 0xff && code != 2) count = r.u16();
  for (unsigned i = 0; i < count; ++i) {
    r.u16();
    readColor(r, code >= 32);
  }
}

Shape readShape(BitReader &r, int code) {
  Shape s;
  r.rect(s.x0, s.x1, s.y0, s.y1);
  s.layers.emplace_back();
  readFills(r, code, s.layers.back().fills);
  readLines(r, code);
  r.align();
  int fillBits = int(r.bits(4)), lineBits = int(r.bits(4));
  // Fill indices count from 1 within the current layer's fills, and 0 means no fill on that side.
  int fill0 = 0, fill1 = 0;
  double x = 0, y = 0;
  while (true) {
    if (r.bits(1) == 0) {
      unsigned flags = r.bits(5);
      if (flags == 0) break;
      if (flags & 0x01) {
        int n = int(r.bits(5));
        // A move is absolute, while the edges below are relative to the current point.
        x = r.sbits(n), y = r.sbits(n);
      }
      if (flags & 0x02) fill0 = int(r.bits(fillBits));
      if (flags & 0x04) fill1 = int(r.bits(fillBits));
      if (flags & 0x08) r.bits(lineBits);
      if (flags & 0x10) {
        if (code == 2) bad();
        // New style tables open a new layer. The indices and their bit widths belong to the
        // tables, so both start afresh, but the current point carries on.
        s.layers.emplace_back();
        readFills(r, code, s.layers.back().fills);
        readLines(r, code);
        r.align();
        fillBits = int(r.bits(4)), lineBits = int(r.bits(4));
        fill0 = fill1 = 0;
      }
      continue;
    }
    ShapeEdge e;
    e.fill0 = fill0, e.fill1 = fill1;
    e.x0 = x, e.y0 = y;
    bool straight = r.bits(1);
    // The width is stored less 2, so a field of 0 means 2 bits.
    int n = int(r.bits(4)) + 2;
    if (straight) {
      double dx = 0, dy = 0;
      if (r.bits(1)) {
        dx = r.sbits(n), dy = r.sbits(n);
      } else if (r.bits(1)) {
        dy = r.sbits(n);
      } else {
        dx = r.sbits(n);
      }
      e.x1 = x + dx, e.y1 = y + dy;
      // The control point of a straight edge is its midpoint, so the edge can also be drawn as a
      // quadratic curve.
      e.cx = (e.x0 + e.x1) / 2, e.cy = (e.y0 + e.y1) / 2;
    } else {
      e.curve = true;
      // The control point is relative to the start and the end is relative to the control point:
      // from (0, 0), offsets (10, 0) and (0, 10) give control (10, 0) and end (10, 10).
      e.cx = x + r.sbits(n), e.cy = y + r.sbits(n);
      e.x1 = e.cx + r.sbits(n), e.y1 = e.cy + r.sbits(n);
    }
    x = e.x1, y = e.y1;
    int fc = int(s.layers.back().fills.size());
    // An index equal to the count is valid, being the last fill. Edges without a fill on either
    // side are dropped, after the current point has moved past them.
    if (e.fill0 > fc || e.fill1 > fc) bad();
    if (e.fill0 || e.fill1) s.layers.back().edges.push_back(e);
  }
  return s;
}

void readPlace2(BitReader &r, Frame &frame, int version) {
  Place p;
  p.flags = int(r.u8());
  p.depth = int(r.u16());
  if (p.flags & 0x02) p.id = int(r.u16());
  if (p.flags & 0x04) p.matrix = readMatrix(r), p.hasMatrix = true;
  if (p.flags & 0x08) readCx(r, p, true);
  // This value and the string after it are not kept, but clipDepth can be found only by reading
  // past them.
  if (p.flags & 0x10) r.u16();
  if (p.flags & 0x20) r.string();
  if (p.flags & 0x40) p.clipDepth = int(r.u16());
  (void)version;
  frame.places.push_back(p);
}

void readButton2(BitReader &r, Button &b) {
  r.u8();
  unsigned offset = r.u16();
  // The offset counts from its own field: with the field at position 3, an offset of 12 puts the
  // actions at 15. An offset of 0 means there are none.
  size_t start = r.pos() - 2;
  while (true) {
    unsigned flags = r.u8();
    if (flags == 0) break;
    if (flags & 0x30) return;  // filters or blend modes: not shown
    b.characters.push_back(int(r.u16()));
    r.u16();
    readMatrix(r);
    Place cx;
    readCx(r, cx, true);
  }
  if (offset) {
    // An offset pointing back into the records just read is damage; it would also make the
    // unsigned difference below wrap.
    if (start + offset < r.pos()) bad();
    r.skip(start + offset - r.pos());
    b.actions.assign(r.here(), r.here() + r.remaining());
  }
}

}  // namespace

Movie Movie::parse(const unsigned char *data, size_t size) {
  Movie m;
  if (size < 8 || data[1] != 'W' || data[2] != 'S' || (data[0] != 'F' && data[0] != 'C')) bad();
  m.compressed = data[0] == 'C';
  m.version = data[3];
  m.fileLength = std::uint32_t(data[4]) | (std::uint32_t(data[5]) << 8) |
                 (std::uint32_t(data[6]) << 16) | (std::uint32_t(data[7]) << 24);
  // The minimum test comes first, so subtracting 8 cannot wrap.
  if (m.fileLength < 8 + 5 || m.fileLength - 8 > kMaxMovieBytes) bad();
  std::vector<unsigned char> inflated;
  const unsigned char *body = data + 8;
  size_t bodySize = size - 8;
  if (m.compressed) {
    // A body shorter than stated is accepted, and the tags that arrived are parsed. The vector
    // must outlive the readers, which point into it.
    inflated = inflateBounded(body, bodySize, m.fileLength - 8, false);
    body = inflated.data(), bodySize = inflated.size();
  }
  BitReader r(body, bodySize);
  r.rect(m.x0, m.x1, m.y0, m.y1);
  m.rate = r.u16();
  m.headerFrames = int(r.u16());
  Frame frame;
  int spriteDepth = 0;
  (void)spriteDepth;
  while (r.remaining() > 0) {
    unsigned head = r.u16();
    // The upper 10 bits are the code and the lower 6 the length: 0x243 is code 9 with 3 bytes.
    int code = int(head >> 6);
    size_t length = head & 0x3f;
    if (length == 0x3f) length = r.u32();
    if (length > r.remaining()) bad();
    // The tag gets a reader confined to its body, and r moves on at once, so bytes a handler
    // leaves unread do no harm.
    BitReader t(r.here(), length);
    r.skip(length);
    m.tags.push_back(code);
    if (code == End) break;
    switch (code) {
    case ShowFrame:
      // Whatever is collected after the last ShowFrame is not kept.
      m.frames.push_back(std::move(frame));
      frame = Frame();
      break;
    case SetBackgroundColor:
      m.background = readColor(t, false);
      break;
    case 2:
    case 22:
    case DefineShape3: {
      int id = int(t.u16());
      m.definitions.push_back({code, id});
      // A repeated id replaces the earlier shape, while `definitions` lists both.
      m.shapes[id] = readShape(t, code);
      break;
    }
    case 20:
    case DefineBitsJPEG2:
    case DefineBitsJPEG3:
    case DefineBitsLossless2: {
      int id = int(t.u16());
      m.definitions.push_back({code, id});
      Bitmap &b = m.bitmaps[id];
      b.code = code;
      // The data is stored undecoded; `code` tells which kind it is.
      b.data.assign(t.here(), t.here() + t.remaining());
      break;
    }
    case DefineButton2: {
      int id = int(t.u16());
      m.definitions.push_back({code, id});
      readButton2(t, m.buttons[id]);
      break;
    }
    case DefineSprite: {
      int id = int(t.u16());
      m.definitions.push_back({code, id});
      // The sprite's own tags are walked only to check their lengths and nesting; none of them
      // reaches the movie.
      t.u16();
      // A sprite holds control tags only: another sprite inside is damage.
      while (t.remaining() > 0) {
        unsigned h = t.u16();
        size_t n = h & 0x3f;
        if (n == 0x3f) n = t.u32();
        if (n > t.remaining()) bad();
        if ((h >> 6) == DefineSprite) bad();
        t.skip(n);
        if ((h >> 6) == End) break;
      }
      break;
    }
    case 4: {
      Place p;
      p.id = int(t.u16());
      p.depth = int(t.u16());
      // Sets the same bits that readPlace2 tests for an id and a matrix, as this older tag has
      // both without flags.
      p.flags = 0x06;
      p.matrix = readMatrix(t), p.hasMatrix = true;
      if (t.remaining()) readCx(t, p, false);
      frame.places.push_back(p);
      break;
    }
    case PlaceObject2:
      readPlace2(t, frame, m.version);
      break;
    case 5:
    case RemoveObject2: {
      Place p;
      p.remove = true;
      // Code 5 has an id ahead of the depth; the removal is recorded by depth alone, in the same
      // list as placements so that their order is kept.
      if (code == 5) t.u16();
      p.depth = int(t.u16());
      frame.places.push_back(p);
      break;
    }
    case DoAction:
      frame.actions.emplace_back(t.here(), t.here() + t.remaining());
      break;
    case 18:
    case SoundStreamHead2:
      t.u8();
      m.soundHead = int(t.u8());
      m.soundPerFrame = int(t.u16());
      break;
    case SoundStreamBlock: {
      int channels = (m.soundHead & 1) ? 2 : 1, format = m.soundHead >> 4;
      // Only uncompressed 16-bit sound is taken: a head of 0x33 means format 3, 16 bits, stereo.
      bool pcm16 = m.soundHead >= 0 && (format == 0 || format == 3) && (m.soundHead & 2);
      if (pcm16) {
        // Counts one sample per channel group, dropping an incomplete last one: 10 bytes of stereo
        // give 2 samples and 4 interleaved values.
        size_t n = length / (2 * channels);
        frame.soundSamples += int(n);
        for (size_t i = 0; i < n * channels; ++i)
          frame.sound.push_back(std::int16_t(t.here()[2 * i] | (t.here()[2 * i + 1] << 8)));
      }
      break;
    }
    default:
      break;
    }
  }
  return m;
}

}  // namespace Swf

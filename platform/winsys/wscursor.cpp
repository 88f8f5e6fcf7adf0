/*
 * Turns cursor files and stock shapes into X cursors and shows the current one on windows.
 * loadCursorFile passes the bytes to parseCursorFile, which picks one directory entry and has
 * parseDib decode it into pixels, and makeCursor then loads these into the display. setCursor
 * stores its handle even with no display open, and a handle of 0 is turned into the arrow only
 * when it is shown. The class cursor is merely held here.
 */
#include "wscursor.h"

#include "wsstate.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace ws {

namespace {

CursorHandle g_current = 0;
CursorHandle g_classCursor = 0;

// Little-endian, with no bounds check: callers make sure that the bytes exist. The bytes 0x20 0x01
// give 0x0120, or 288.
uint32_t read16(const std::vector<uint8_t> &b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t read32(const std::vector<uint8_t> &b, size_t at) { return read16(b, at) | read16(b, at + 2) << 16; }

bool parseDib(const std::vector<uint8_t> &b, size_t offset, size_t size, CursorImage &image) {
  // Subtracting from b.size(), rather than adding offset and size, keeps the test clear of
  // overflow; 40 bytes cover the header fields read below.
  if (offset > b.size() || size > b.size() - offset || size < 40) return false;
  uint32_t headerSize = read32(b, offset);
  if (headerSize < 40 || headerSize > size) return false;
  int32_t width = int32_t(read32(b, offset + 4));
  int32_t doubledHeight = int32_t(read32(b, offset + 8));
  unsigned bits = read16(b, offset + 14);
  uint32_t compression = read32(b, offset + 16);
  uint32_t colorsUsed = read32(b, offset + 32);
  if (compression != 0 || width <= 0 || width > 256 || doubledHeight <= 0 || doubledHeight > 512)
    return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  // The header's height counts the colour rows and the mask rows together, so 64 means an image of
  // 32 rows.
  int height = doubledHeight / 2;
  if (height <= 0) return false;
  size_t paletteCount = bits <= 8 ? (colorsUsed ? colorsUsed : (1u << bits)) : 0;
  if (paletteCount > 256) return false;
  size_t paletteAt = offset + headerSize;
  // Rows are padded to whole 32-bit words: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
  size_t colorRow = ((size_t(width) * bits + 31) / 32) * 4;
  size_t maskRow = ((size_t(width) + 31) / 32) * 4;
  size_t colorAt = paletteAt + paletteCount * 4;
  size_t maskAt = colorAt + colorRow * size_t(height);
  size_t end = maskAt + maskRow * size_t(height);
  // This one test covers the palette, colour and mask reads in the loops, which index b unchecked.
  if (end > offset + size || end > b.size()) return false;
  image.width = width;
  image.height = height;
  image.argb.assign(size_t(width) * size_t(height), 0);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    size_t row = colorAt + size_t(height - 1 - y) * colorRow;  // bottom-up
    size_t mrow = maskAt + size_t(height - 1 - y) * maskRow;
    for (int x = 0; x < width; ++x) {
      uint32_t r = 0, g = 0, bl = 0, a = 255;
      if (bits == 32) {
        const uint8_t *p = &b[row + size_t(x) * 4];
        bl = p[0], g = p[1], r = p[2], a = p[3];
        if (a) anyAlpha = true;
      } else if (bits == 24) {
        const uint8_t *p = &b[row + size_t(x) * 3];
        bl = p[0], g = p[1], r = p[2];
      } else {
        size_t bit = size_t(x) * bits;
        // The leftmost pixel has the highest bits: at 4 bits, x = 3 starts at bit 12, so byte 1 is
        // shifted by 0 and its low half taken.
        unsigned index = (b[row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // With a palette shorter than the bit depth allows, an index can lie past its end; such
        // pixels take entry 0.
        if (index >= paletteCount) index = 0;
        const uint8_t *p = &b[paletteAt + size_t(index) * 4];
        bl = p[0], g = p[1], r = p[2];
      }
      bool transparent = (b[mrow + size_t(x) / 8] >> (7 - x % 8)) & 1;
      if (bits != 32 || !anyAlpha) a = transparent ? 0 : 255;
      // An inverting pixel (mask set, colour not black) is shown black.
      if (transparent && bits != 32 && (r | g | bl)) r = g = bl = 0, a = 255;
      // Xcursor expects premultiplied colour: r = 200 with a = 128 is stored as 100.
      image.argb[size_t(y) * size_t(width) + size_t(x)] =
          a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (bl * a / 255);
    }
  }
  if (bits == 32 && !anyAlpha) {  // no alpha channel: the mask decides
    for (int y = 0; y < height; ++y) {
      size_t mrow = maskAt + size_t(height - 1 - y) * maskRow;
      for (int x = 0; x < width; ++x) {
        uint32_t &pixel = image.argb[size_t(y) * size_t(width) + size_t(x)];
        bool transparent = (b[mrow + size_t(x) / 8] >> (7 - x % 8)) & 1;
        pixel = transparent ? 0 : (pixel | 0xFF000000u);
      }
    }
  }
  return true;
}

CursorHandle makeCursor(const CursorImage &image) {
  if (!open()) return 0;
  XcursorImage *x = XcursorImageCreate(image.width, image.height);
  if (!x) return 0;
  // A hotspot past the image is pulled back to its last column or row: 40 in an image 32 wide
  // becomes 31.
  x->xhot = unsigned(std::min(image.hotX, image.width - 1));
  x->yhot = unsigned(std::min(image.hotY, image.height - 1));
  for (size_t i = 0; i < image.argb.size(); ++i) x->pixels[i] = image.argb[i];
  CursorHandle cursor = XcursorImageLoadCursor(state().display, x);
  XcursorImageDestroy(x);
  return cursor;
}

void showOnPointerWindow() {
  State &s = state();
  CursorHandle c = g_current ? g_current : stockCursor(CursorArrow);
  // The window with the capture can differ from the one under the pointer, so both get the cursor.
  for (WinId window : {s.pointerWindow, s.capture})
    if (WindowData *w = findWindow(window)) XDefineCursor(s.display, w->xid, c);
  XFlush(s.display);
}

}  // namespace

void showCurrentCursorOn(WinId window) {
  WindowData *w = findWindow(window);
  if (!w) return;
  CursorHandle c = g_current ? g_current : stockCursor(CursorArrow);
  XDefineCursor(state().display, w->xid, c);
}

CursorHandle stockCursor(StockCursor which) {
  static CursorHandle cursors[5] = {};
  if (!open()) return 0;
  // A failed load leaves 0 in the slot, so the next call tries again.
  if (cursors[which]) return cursors[which];
  // Both tables follow the order of StockCursor, which indexes them; the cursor font serves when
  // the theme lacks the name.
  static const char *names[5] = {"left_ptr", "hand2", "watch", "crossed_circle", "question_arrow"};
  static const unsigned shapes[5] = {XC_left_ptr, XC_hand2, XC_watch, XC_X_cursor, XC_question_arrow};
  Display *d = state().display;
  CursorHandle c = XcursorLibraryLoadCursor(d, names[which]);
  if (!c) c = XCreateFontCursor(d, shapes[which]);
  cursors[which] = c;
  return c;
}

bool parseCursorFile(const std::vector<uint8_t> &b, CursorImage &image) {
  if (b.size() < 6 || read16(b, 0) != 0 || read16(b, 2) != 2) return false;
  unsigned count = read16(b, 4);
  if (count == 0 || b.size() < 6 + size_t(count) * 16) return false;
  int best = -1, bestScore = 0;
  for (unsigned i = 0; i < count; ++i) {
    size_t e = 6 + size_t(i) * 16;
    // A size byte of 0 stands for 256.
    int w = b[e] ? b[e] : 256, h = b[e + 1] ? b[e + 1] : 256;
    int score = std::abs(w - 32) + std::abs(h - 32);
    // The strict comparison keeps the earlier of equals: 16 x 16 and 48 x 48 both score 32.
    if (best < 0 || score < bestScore) best = int(i), bestScore = score;
  }
  size_t e = 6 + size_t(best) * 16;
  // Decoded aside, so that the caller's image stays untouched on failure.
  CursorImage result;
  if (!parseDib(b, read32(b, e + 12), read32(b, e + 8), result)) return false;
  result.hotX = int(read16(b, e + 4));
  result.hotY = int(read16(b, e + 6));
  image = std::move(result);
  return true;
}

CursorHandle loadCursorFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > (1u << 24)) return 0;
  CursorImage image;
  if (!parseCursorFile(bytes, image)) return 0;
  return makeCursor(image);
}

void setCursor(CursorHandle cursor) {
  g_current = cursor;
  if (isOpen()) showOnPointerWindow();
}

CursorHandle getCursor() { return g_current; }

void setClassCursor(CursorHandle cursor) { g_classCursor = cursor; }
CursorHandle getClassCursor() { return g_classCursor; }

}  // namespace ws

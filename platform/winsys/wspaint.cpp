/*
 * Draws on a window through Cairo and Pango and manages the window's paint cycle. beginPaint takes
 * the update rectangle out of the WindowData, clips a Cairo context to it and lends out the
 * window's PaintContext; endPaint flushes and takes the context back. In between, fills of one
 * colour collect in the current path, and drawing of another kind first flushes that path. Fonts,
 * shaped labels and the blit image sit in function-local statics shared by the windows.
 * scrollWindow moves pixels on the server and invalidates what the move cannot supply.
 */
#include "wsstate.h"

#include <cairo-xlib.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace ws {

// The description already carries the em size that createFont worked out, while height keeps the
// cell height that was asked for. Layouts ignore escapement; textOut applies it as a rotation.
class Font {
public:
  PangoFontDescription *description = nullptr;
  int height = 0;
  int escapement = 0;
};

namespace {

// Takes each wchar_t as one whole code point. Surrogates and values past 0x10FFFF become U+FFFD,
// because Pango wants valid UTF-8. For example, 0x20AC gives the bytes E2 82 AC.
std::string toUtf8(const std::wstring &text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    uint32_t c = uint32_t(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void setColor(cairo_t *cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// One shared set of options. Hinted metrics round advances and heights to whole pixels, so that
// measured sizes agree with what is drawn.
cairo_font_options_t *fontOptions() {
  static cairo_font_options_t *options = [] {
    cairo_font_options_t *o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    return o;
  }();
  return options;
}

// A context for measuring text without a window.
cairo_t *memoryContext() {
  // Made once and kept. One pixel is enough, as this context serves to shape and measure text and
  // receives no drawing.
  static cairo_t *cr = [] {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    return cairo_create(surface);
  }();
  return cr;
}

// The caller owns the returned layout and must unref it, or keep it as label does. A null font
// leaves Pango's default description in place.
PangoLayout *makeLayout(cairo_t *cr, Font *font, const std::wstring &text) {
  PangoLayout *layout = pango_cairo_create_layout(cr);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), fontOptions());
  // A layout does not notice changes to its context by itself; without this call it could keep
  // results made with the old options.
  pango_layout_context_changed(layout);
  if (font) pango_layout_set_font_description(layout, font->description);
  std::string utf8 = toUtf8(text);
  pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
  return layout;
}

// Adds the pixels of a line from p to q, q excluded, to the path
// (Bresenham); every `step`-th pixel only.
void addLinePixels(cairo_t *cr, Point p, Point q, int step) {
  int dx = std::abs(q.x - p.x), dy = -std::abs(q.y - p.y);
  if (dx == 0 && dy == 0) return;
  // A solid horizontal or vertical line becomes one rectangle instead of one per pixel. From x 2
  // to x 6 it covers 2 to 5; from 6 to 2 it covers 3 to 6, so the end pixel stays out in both
  // directions.
  if (step == 1 && (dx == 0 || dy == 0)) {
    int x0 = std::min(p.x, q.x), y0 = std::min(p.y, q.y);
    int x1 = std::max(p.x, q.x), y1 = std::max(p.y, q.y);
    // The whole segment but its end pixel q.
    if (dy == 0) {
      if (q.x > p.x) x1 -= 1; else x0 += 1;
    } else {
      if (q.y > p.y) y1 -= 1; else y0 += 1;
    }
    cairo_rectangle(cr, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    return;
  }
  int sx = p.x < q.x ? 1 : -1, sy = p.y < q.y ? 1 : -1;
  // dy is negative here, so error holds the balance between the two axes. One pass may step in x,
  // in y or in both, and the loop stops on reaching q before drawing it.
  int error = dx + dy;
  int x = p.x, y = p.y;
  for (int i = 0; !(x == q.x && y == q.y); ++i) {
    // i counts pixels along the line, not coordinates: with step 2, a line from x 0 to x 5 draws
    // 0, 2 and 4.
    if (i % step == 0) cairo_rectangle(cr, x, y, 1, 1);
    int e2 = 2 * error;
    if (e2 >= dy) error += dy, x += sx;
    if (e2 <= dx) error += dx, y += sy;
  }
}

}  // namespace

// The same face, height and escapement give the same pointer, and the map owns the font. Callers
// must not delete it; the label cache relies on the address staying valid.
Font *createFont(const std::string &faceName, int height, int escapement) {
  if (faceName.empty() || height <= 0) return nullptr;
  static std::map<std::tuple<std::string, int, int>, std::unique_ptr<Font>> fonts;
  auto key = std::make_tuple(faceName, height, escapement);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second.get();
  auto font = std::make_unique<Font>();
  font->height = height;
  font->escapement = escapement;
  font->description = pango_font_description_from_string(faceName.c_str());
  // The height is the character cell's (ascent plus descent): scale the em
  // size so the cell of this face has that height.
  pango_font_description_set_absolute_size(font->description, double(height) * PANGO_SCALE);
  PangoLayout *layout = makeLayout(memoryContext(), font.get(), L"Xg");
  PangoFontMetrics *metrics = pango_context_get_metrics(pango_layout_get_context(layout),
                                                        font->description, nullptr);
  double cell = double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
                PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  // The first size used height as the em size and gave a cell of `cell` pixels, so the em size
  // wanted is height * height / cell. With height 13 and a measured cell of 15, 169 / 15 is
  // rounded down to 11.
  if (cell > 0)
    pango_font_description_set_absolute_size(font->description,
                                             std::floor(height * height / cell) * PANGO_SCALE);
  Font *result = font.get();
  fonts.emplace(key, std::move(font));
  return result;
}

Font *systemFont() {
  static Font *font = createFont("Sans", 13, 0);
  return font;
}

// Uses the logical extents, which include advances and line height rather than just inked pixels,
// so trailing spaces count. The escapement does not enter into the result.
TextSize measureText(Font *font, const std::wstring &text) {
  if (!font) font = systemFont();
  PangoLayout *layout = makeLayout(memoryContext(), font, text);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return {logical.width, logical.height};
}

Font *PaintContext::selectFont(Font *font) {
  Font *old = m_font;
  m_font = font;
  return old;
}

// cairo_fill also clears the path, so the next gathered fill starts from an empty one.
void PaintContext::flush() {
  if (m_pending && m_cairo) cairo_fill(m_cairo);
  m_pending = false;
}

// Must run before the caller adds to the path: on a colour change it fills the old path while the
// old source is still set, and then sets the new one.
void PaintContext::gather(uint32_t rgb) {
  if (m_pending && m_pendingColor == rgb) return;
  flush();
  setColor(m_cairo, rgb);
  m_pending = true;
  m_pendingColor = rgb;
}

void PaintContext::fillRect(const Rect &rect, uint32_t rgb) {
  if (!m_cairo || rect.isEmpty()) return;
  gather(rgb);
  // Gathered rectangles have positive width and height, so they wind the same way, and overlaps
  // stay filled under Cairo's default winding rule.
  cairo_rectangle(m_cairo, rect.left, rect.top, rect.width(), rect.height());
}

void PaintContext::polyline(const Point *points, int count, uint32_t rgb) {
  if (!m_cairo || count < 2) return;
  gather(rgb);
  for (int i = 0; i + 1 < count; ++i) addLinePixels(m_cairo, points[i], points[i + 1], 1);
}

void PaintContext::dottedLine(Point from, Point to, uint32_t rgb) {
  if (!m_cairo) return;
  gather(rgb);
  addLinePixels(m_cairo, from, to, 2);
}

void PaintContext::polygon(const Point *points, int count, uint32_t fill, uint32_t outline) {
  if (!m_cairo || count < 2) return;
  flush();
  setColor(m_cairo, fill);
  // The half-pixel offset puts the corners at pixel centres, where the outline's pixels lie.
  cairo_move_to(m_cairo, points[0].x + 0.5, points[0].y + 0.5);
  for (int i = 1; i < count; ++i) cairo_line_to(m_cairo, points[i].x + 0.5, points[i].y + 0.5);
  cairo_close_path(m_cairo);
  cairo_fill(m_cairo);
  // Repeating the first point adds the closing segment. It also draws the last vertex, which the
  // segment ending there leaves out. The outline comes after the fill and so covers its edge.
  std::vector<Point> closed(points, points + count);
  closed.push_back(points[0]);
  polyline(closed.data(), int(closed.size()), outline);
}

namespace {

// Labels laid out once: widgets draw the same short texts on every paint.
struct Label {
  PangoLayout *layout = nullptr;
  double baseline = 0;
};

// The reference stays valid until a later call clears the cache, so use it before asking for
// another label. The key holds the font's address, which works because fonts are not freed.
const Label &label(Font *font, const std::wstring &text) {
  static std::map<std::pair<Font *, std::wstring>, Label> labels;
  auto key = std::make_pair(font, text);
  auto it = labels.find(key);
  if (it != labels.end()) return it->second;
  // A full cache is emptied as a whole, which bounds its memory when texts keep changing, such as
  // running numbers. The layouts are plain pointers and need their unref before the map forgets
  // them.
  if (labels.size() >= 4096) {
    for (auto &entry : labels) g_object_unref(entry.second.layout);
    labels.clear();
  }
  Label made;
  made.layout = makeLayout(memoryContext(), font, text);
  made.baseline = double(pango_layout_get_baseline(made.layout)) / PANGO_SCALE;
  return labels.emplace(key, made).first->second;
}

}  // namespace

void PaintContext::textOut(int x, int y, const std::wstring &text) {
  if (!m_cairo || text.empty()) return;
  flush();
  Font *font = m_font ? m_font : systemFont();
  const Label &shaped = label(font, text);
  PangoLayout *layout = shaped.layout;
  double baseline = shaped.baseline;
  cairo_save(m_cairo);
  // With the origin moved to (x, y), the rotation turns about the start of the baseline.
  cairo_translate(m_cairo, x, y);
  // Tenths of a degree become radians. The minus sign is there because positive angles turn
  // clockwise with y down: an escapement of 900 gives a quarter turn counter-clockwise, and the
  // text runs upwards.
  if (font->escapement) cairo_rotate(m_cairo, -font->escapement * M_PI / 1800.0);
  // Pango draws from the layout's top left corner, so the start moves up by the baseline's rounded
  // distance to put the baseline itself at the origin.
  cairo_move_to(m_cairo, 0, -std::round(baseline));
  setColor(m_cairo, m_textColor);
  pango_cairo_show_layout(m_cairo, layout);
  cairo_restore(m_cairo);
}

void PaintContext::drawTextBottomEllipsis(const Rect &rect, const std::wstring &text) {
  if (!m_cairo || text.empty() || rect.isEmpty()) return;
  flush();
  // Not taken from the label cache, since width, height and wrapping depend on the rectangle; it
  // is released at the end.
  PangoLayout *layout = makeLayout(m_cairo, m_font ? m_font : systemFont(), text);
  pango_layout_set_width(layout, rect.width() * PANGO_SCALE);
  // A positive height makes Pango stop at the lines that fit and put the ellipsis on the last of
  // them, but it keeps at least one line even in a lower rectangle.
  pango_layout_set_height(layout, rect.height() * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  cairo_save(m_cairo);
  // With bottom 100 and a text 30 pixels high, the first line starts at y 70. A text higher than
  // the rectangle starts above its top.
  cairo_move_to(m_cairo, rect.left, rect.bottom - logical.height);
  setColor(m_cairo, m_textColor);
  pango_cairo_show_layout(m_cairo, layout);
  cairo_restore(m_cairo);
  g_object_unref(layout);
}

namespace {

// One image surface reused by every blit, grown as needed.
cairo_surface_t *scratchImage(int width, int height) {
  static cairo_surface_t *image = nullptr;
  if (image && cairo_image_surface_get_width(image) >= width &&
      cairo_image_surface_get_height(image) >= height)
    return image;
  int w = width, h = height;
  if (image) {
    // Neither side shrinks, so alternating shapes settle on one image: 100 by 50 followed by 50 by
    // 100 gives 100 by 100.
    w = std::max(w, cairo_image_surface_get_width(image));
    h = std::max(h, cairo_image_surface_get_height(image));
    cairo_surface_destroy(image);
  }
  image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  return image;
}

}  // namespace

// bottomRow points at the first byte of the lowest row, and each row must provide width * 4 bytes;
// bytesPerRow may be larger when rows are padded.
void PaintContext::blitBottomUp(int x, int y, int width, int height, const uint8_t *bottomRow,
                                int bytesPerRow) {
  if (!m_cairo || width <= 0 || height <= 0 || !bottomRow) return;
  flush();
  cairo_surface_t *image = scratchImage(width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return;
  // Cairo requires a flush before direct writes to the pixels and the mark_dirty call after them.
  cairo_surface_flush(image);
  unsigned char *data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  for (int row = 0; row < height; ++row) {
    // Image row 0 is the top one, stored last in the source: with height 3 it reads from 2 *
    // bytesPerRow.
    const uint8_t *source = bottomRow + ptrdiff_t(height - 1 - row) * bytesPerRow;
    std::memcpy(data + ptrdiff_t(row) * stride, source, size_t(width) * 4);
  }
  cairo_surface_mark_dirty_rectangle(image, 0, 0, width, height);
  cairo_save(m_cairo);
  cairo_set_operator(m_cairo, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(m_cairo, image, x, y);
  // The scratch image may be larger than this blit; the rectangle keeps leftover pixels of earlier
  // ones out.
  cairo_rectangle(m_cairo, x, y, width, height);
  cairo_fill(m_cairo);
  cairo_restore(m_cairo);
}

// Returns null for an unknown window or one already being painted, with update left empty. Any
// other result needs a matching endPaint, or later calls for that window keep returning null.
PaintContext *beginPaint(WinId window, Rect &update) {
  WindowData *w = findWindow(window);
  update = Rect();
  if (!w || w->painting) return nullptr;
  State &s = state();
  update = w->update;
  // Emptied before the painting starts, so that an invalidation made during it is kept for the
  // next paint.
  w->update = Rect();
  w->painting = true;
  // The surface lives as long as the window: making one per paint costs
  // its server-side picture and shared-memory image every time.
  if (!w->surface) {
    w->surface = cairo_xlib_surface_create(s.display, w->xid, s.visual, w->width, w->height);
  } else if (w->surfaceWidth != w->width || w->surfaceHeight != w->height) {
    // Cairo does not follow the size of an X window by itself and would go on clipping to the old
    // one.
    cairo_xlib_surface_set_size(w->surface, w->width, w->height);
  }
  w->surfaceWidth = w->width, w->surfaceHeight = w->height;
  cairo_t *cr = cairo_create(w->surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Drawing outside the update rectangle has no effect; an empty rectangle clips everything away.
  cairo_rectangle(cr, update.left, update.top, update.width(), update.height());
  cairo_clip(cr);
  w->context.setCairo(cr);
  return &w->context;
}

void endPaint(WinId window) {
  WindowData *w = findWindow(window);
  if (!w || !w->painting) return;
  // Gathered fills live in the context's path and would be lost with it. The surface flush below
  // then hands the drawing on to X.
  w->context.flush();
  if (cairo_t *cr = w->context.cairo()) cairo_destroy(cr);
  w->context.setCairo(nullptr);
  cairo_surface_flush(w->surface);
  w->painting = false;
}

void scrollWindow(WinId window, int dx, int dy) {
  WindowData *w = findWindow(window);
  if (!w || (dx == 0 && dy == 0)) return;
  int width = w->width, height = w->height;
  // During a paint, when hidden, or when the move is as large as the window, there are no pixels
  // worth copying, so the whole window is repainted.
  if (w->painting || !isVisible(window) || std::abs(dx) >= width || std::abs(dy) >= height) {
    invalidateRect(window, nullptr);
    return;
  }
  State &s = state();
  // Exposures already received name places before the move.
  XEvent event;
  // This takes the events off the queue. Read after the copy, they would mark the old places while
  // the damaged pixels had already moved on.
  while (XCheckTypedWindowEvent(s.display, w->xid, Expose, &event)) {
    const XExposeEvent &e = event.xexpose;
    Rect r{e.x, e.y, e.x + e.width, e.y + e.height};
    invalidateRect(window, &r);
  }
  // What still waits to be painted moves with the pixels.
  if (!w->update.isEmpty()) {
    Rect moved{w->update.left + dx, w->update.top + dy, w->update.right + dx, w->update.bottom + dy};
    invalidateRect(window, &moved);
  }
  XGCValues values;
  // Asks the server to report the parts of the source it could not copy, such as those covered by
  // another window.
  values.graphics_exposures = True;
  GC gc = XCreateGC(s.display, w->xid, GCGraphicsExposures, &values);
  // With width 100 and dx 10, 90 columns go from x 0 to x 10 and the strip 0 to 10 is uncovered.
  // With dx -10 they go from x 10 to x 0 and the strip is 90 to 100.
  XCopyArea(s.display, w->xid, w->xid, gc, std::max(0, -dx), std::max(0, -dy), unsigned(width - std::abs(dx)),
            unsigned(height - std::abs(dy)), std::max(0, dx), std::max(0, dy));
  XFreeGC(s.display, gc);
  // The strips the move uncovers.
  Rect columns = dx > 0 ? Rect{0, 0, dx, height} : Rect{width + dx, 0, width, height};
  Rect rows = dy > 0 ? Rect{0, 0, width, dy} : Rect{0, height + dy, width, height};
  if (dx != 0) invalidateRect(window, &columns);
  if (dy != 0) invalidateRect(window, &rows);
}

// Finishing makes Cairo let go of the X drawable at once, whoever else still holds a reference.
// The null pointer makes a second call harmless and lets beginPaint create a new surface.
void releasePaintSurface(WindowData &w) {
  if (!w.surface) return;
  cairo_surface_finish(w.surface);
  cairo_surface_destroy(w.surface);
  w.surface = nullptr;
}

}  // namespace ws

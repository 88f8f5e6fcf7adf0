// The drawing primitives of TWidget: toolkit coordinates (y up, content
// offset applied) turned into native ones (y down) on the paint context.
#include <algorithm>

#include "texception.h"
#include "traster.h"
#include "tqeskstate.h"
#include "tstringtable.h"
#include "twidget.h"
#include "twidgetimp.h"
#include "wspaint.h"

namespace {

// Copies the widget's height and content offset when it is built, so an instance fits one drawing
// call and goes stale once the widget is resized or its content offset changes.
struct Native {
  const TWidget *widget;
  int ly, ox, oy;
  explicit Native(const TWidget *w)
      : widget(w), ly(w->getLy()), ox(w->getContentOffset().x), oy(w->getContentOffset().y) {}
  // Toolkit row 0 is the bottom row: with a height of 100 and no offset, y 0 becomes 99 and y 99
  // becomes 0. A vertical offset of 5 moves y 0 up to native row 94.
  ws::Point point(int x, int y) const { return {x + ox, ly - 1 - y - oy}; }
  ws::Point point(const TPoint &p) const { return point(p.x, p.y); }
  // The normalised rectangle with both ends included.
  ws::Rect rect(int x0, int y0, int x1, int y1) const {
    // The corners may come in any order. At height 100 without an offset, (0, 0) to (9, 9) gives
    // left 0, top 90, right 10, bottom 100: the native right and bottom are excluded, so 1 is
    // added to each to keep all ten pixels.
    int left = std::min(x0, x1), right = std::max(x0, x1);
    int bottom = std::min(y0, y1), top = std::max(y0, y1);
    ws::Point a = point(left, top);
    return {a.x, a.y, right + ox + 1, ly - 1 - bottom - oy + 1};
  }
};

// Gives null unless paint() is running for this widget, which turns the primitives that ask here
// into no-ops outside a repaint.
ws::PaintContext *context(const TWidget *w) {
  TWidgetImp *imp = w->getImp();
  return imp && imp->m_painting ? imp->m_paintContext : nullptr;
}

// 8-bit texts are UTF-8.
std::wstring widen(const std::string &text) { return toWideString(text); }

}  // namespace

namespace qesk {

// The font a widget's settings select: its own face and size, else the
// string table's default font, else the system font (null).
ws::Font *fontFor(const std::string &name, int size, int escapement) {
  // Face and size count as a pair: a face with size 0, or a size without a face, gives way to both
  // values of the default font.
  std::string face = name;
  int height = size;
  if (face.empty() || height == 0) {
    TStringTable::Font font = TStringTable::instance()->getDefaultFont();
    face = font.m_name, height = font.m_size;
    if (face.empty() || height == 0) return nullptr;
  }
  return ws::createFont(face, height, escapement);
}

}  // namespace qesk

void TWidget::clear(const TRect &r) {
  ws::PaintContext *pc = context(this);
  if (!pc) return;
  Native n(this);
  pc->fillRect(n.rect(r.x0, r.y0, r.x1, r.y1), m_backgroundColor.toNative());
}

void TWidget::clear() {
  // Native adds the content offset, so it is subtracted here to cover the whole window: at height
  // 100 with a vertical offset of 20, rows -20 to 79 become native rows 99 to 0.
  int ox = m_contentOffset.x, oy = m_contentOffset.y;
  clear(TRect(-ox, -oy, getLx() - 1 - ox, getLy() - 1 - oy));
}

void TWidget::fillRect(int x0, int y0, int x1, int y1) {
  if (ws::PaintContext *pc = context(this))
    pc->fillRect(Native(this).rect(x0, y0, x1, y1), m_foregroundColor.toNative());
}

void TWidget::fillRect(const TRect &r) { fillRect(r.x0, r.y0, r.x1, r.y1); }

void TWidget::drawRect(int x0, int y0, int x1, int y1) {
  ws::PaintContext *pc = context(this);
  if (!pc) return;
  Native n(this);
  // The first corner is repeated to close the outline. Swapped corners need no sorting, since the
  // same four sides result.
  ws::Point points[] = {n.point(x0, y0), n.point(x1, y0), n.point(x1, y1), n.point(x0, y1),
                        n.point(x0, y0)};
  pc->polyline(points, 5, m_foregroundColor.toNative());
}

void TWidget::drawRect(const TRect &r) { drawRect(r.x0, r.y0, r.x1, r.y1); }

void TWidget::drawLine(const TPoint &p, const TPoint &q) {
  ws::PaintContext *pc = context(this);
  if (!pc) return;
  Native n(this);
  ws::Point end = n.point(q);
  // The path runs on one pixel right and down past q, whatever the line's direction, so q is an
  // inner point of the polyline and not its last one.
  ws::Point points[] = {n.point(p), end, {end.x + 1, end.y + 1}};
  pc->polyline(points, 3, m_foregroundColor.toNative());
}

// The length counts both end pixels: 10 from y 5 ends at y 14.
void TWidget::drawVLine(const TPoint &p, int length) { drawLine(p, TPoint(p.x, p.y + length - 1)); }
void TWidget::drawHLine(const TPoint &p, int length) { drawLine(p, TPoint(p.x + length - 1, p.y)); }

void TWidget::drawDottedLine(const TPoint &p, const TPoint &q) {
  if (ws::PaintContext *pc = context(this)) {
    Native n(this);
    pc->dottedLine(n.point(p), n.point(q), m_foregroundColor.toNative());
  }
}

void TWidget::draw3DRect(const TRect &rect, bool, int) { drawRect(rect); }

void TWidget::fill3DRect(const TRect &rect, bool raised, int width) {
  fillRect(rect);
  width = std::clamp(width, 1, 3);
  draw3DRect(rect, raised, width);
  // A rectangle too narrow for the inset has no inner part: columns 0 to 3 with a width of 2 would
  // run from 2 to 1. The whole rectangle is filled then.
  TRect inner(rect.x0 + width, rect.y0 + width, rect.x1 - width, rect.y1 - width);
  fillRect(inner.isEmpty() ? rect : inner);
}

void TWidget::fillPolygon(const TGuiColor &fillColor, const TGuiColor &outlineColor,
                          const TPoint *points, int count) {
  ws::PaintContext *pc = context(this);
  // Two points are the least that is drawn; a null array or a smaller count is ignored.
  if (!pc || !points || count < 2) return;
  Native n(this);
  std::vector<ws::Point> native;
  for (int i = 0; i < count; ++i) native.push_back(n.point(points[i]));
  pc->polygon(native.data(), count, fillColor.toNative(), outlineColor.toNative());
}

void TWidget::drawImage(const TRasterPT<TPixelRGBM32> &, const TPoint &) {}

void TWidget::setColor(const TGuiColor &color, int shade) {
  if (shade == 0) {
    m_foregroundColor = color;
  } else {
    unsigned short r, g, b;
    color.computeShade(shade, r, g, b);
    m_foregroundColor = TGuiColor(r, g, b);
  }
  // The fill and line primitives pass the foreground colour with each call, but textOut takes
  // none, so a change during a repaint has to reach the context here.
  if (ws::PaintContext *pc = context(this)) pc->setTextColor(m_foregroundColor.toNative());
}

void TWidget::setBackgroundColor(const TGuiColor &color) { m_backgroundColor = color; }

void TWidget::drawText(const TPoint &pos, const std::wstring &text) {
  if (ws::PaintContext *pc = context(this)) {
    ws::Point p = Native(this).point(pos);
    pc->textOut(p.x, p.y, text);
  }
}

void TWidget::drawText(const TPoint &pos, const std::string &text) { drawText(pos, widen(text)); }

// Places the text by its measured size. For columns 0 to 99 and a text 30 wide, Right starts at 70
// and ends on column 99, while centring starts at 35. A text larger than the rectangle is not
// clipped here: centred, it begins before x0.
void TWidget::drawText(const TRect &rect, const std::wstring &text, Alignment alignment) {
  TDimension size = getTextSize(text);
  int y = rect.y0 + (rect.getLy() - size.ly) / 2;
  int x;
  if (alignment == Left)
    x = rect.x0;
  else if (alignment == Right)
    x = rect.x1 >= rect.x0 ? rect.x1 + 1 - size.lx : rect.x0 - size.lx;
  else
    x = rect.x0 + (rect.getLx() - size.lx) / 2;
  drawText(TPoint(x, y), text);
}

void TWidget::drawText(const TRect &rect, const std::string &text, Alignment alignment) {
  drawText(rect, widen(text), alignment);
}

void TWidget::drawMultiLineText(const TRect &rect, const std::wstring &text) {
  ws::PaintContext *pc = context(this);
  if (!pc || text.empty()) return;
  pc->drawTextBottomEllipsis(Native(this).rect(rect.x0, rect.y0, rect.x1, rect.y1), text);
}

void TWidget::drawMultiLineText(const TRect &rect, const std::string &text) {
  drawMultiLineText(rect, widen(text));
}

TDimension TWidget::getTextSize(const std::wstring &, const std::string &, int) {
  return TDimension(30, 30);
}

TDimension TWidget::getTextSize(const std::string &, const std::string &, int) {
  return TDimension(0, 0);
}

TDimension TWidget::getTextSize(const std::wstring &text) {
  // Needs no paint context and no window: until the widget has a native font, one is made from its
  // settings. A null font stands for the system font.
  ws::Font *font = m_imp && m_imp->m_font ? m_imp->m_font
                                          : qesk::fontFor(m_fontName, m_fontSize, m_fontEscapement);
  ws::TextSize size = ws::measureText(font, text);
  return TDimension(size.width, size.height);
}

TDimension TWidget::getTextSize(const std::string &text) { return getTextSize(widen(text)); }

void TWidget::rectwrite(const TRasterPT<TPixelRGBM32> &raster, const TPoint &pos) {
  ws::PaintContext *pc = context(this);
  if (!pc || !raster) return;
  // The offset is added by hand because clipping happens in the widget's own y-up coordinates. A
  // raster 50 wide placed at x -10 covers -10 to 39; the visible part is 0 to 39, which is 10 to
  // 49 in the raster.
  TPoint dest = pos + m_contentOffset;
  TRect placed = raster->getBounds() + dest;
  TRect inter = placed * getBounds();
  if (inter.isEmpty()) return;
  TRect source = inter - dest;
  // Only the columns of the intersection are copied; rows stay wrap apart.
  const uint8_t *bottomRow = reinterpret_cast<const uint8_t *>(raster->pixels(source.y0) + source.x0);
  // The raster's rows run upwards, so the blit gets the lowest visible row together with the
  // native top of the area: at height 100, a part reaching up to y 39 starts at native row 60. The
  // wrap counts pixels and is turned into bytes.
  pc->blitBottomUp(inter.x0, getLy() - 1 - inter.y1, inter.getLx(), inter.getLy(), bottomRow,
                   raster->getWrap() * int(sizeof(TPixelRGBM32)));
}

void TWidget::setFontSize(int size) { setFont(m_fontName, size, m_fontEscapement); }

void TWidget::setFont(const std::string &name, int size, int escapement) {
  bool same = name == m_fontName && size == m_fontSize && escapement == m_fontEscapement;
  // An unchanged request still goes on while the native font is missing, so that it gets created.
  if (same && (!m_imp || m_imp->m_font)) return;
  if (!m_imp) return;
  m_fontName = name, m_fontSize = size, m_fontEscapement = escapement;
  m_imp->m_font = qesk::fontFor(name, size, escapement);
  // During a repaint the new font must be selected at once; otherwise paint() selects m_font when
  // the next repaint begins.
  if (m_imp->m_painting && m_imp->m_paintContext) m_imp->m_paintContext->selectFont(m_imp->m_font);
}

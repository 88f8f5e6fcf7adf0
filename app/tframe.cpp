/*
 * Registers pane classes by id, creates frames from that registry, and lays out and paints a
 * frame's border, title bar, grip band and corner marks. Declarations enter a shared table as they
 * are constructed, and create looks the id up there. Layout and painting are separate paths that
 * use the same pixel offsets, so a change to the height of the title bar or the width of the band
 * has to be made in both.
 */
#include "tframe.h"

#include "qkconsts.h"
#include "tstringtable.h"
#include "twidgetimp.h"

TFrame::Declaration::Declaration(const std::string &paneId) : m_id(paneId) {
  getTable()[paneId] = this;
}

TFrame::Declaration::~Declaration() {
  auto &table = getTable();
  auto it = table.find(m_id);
  // A later declaration may have taken over the id; its entry must survive the end of this one.
  if (it != table.end() && it->second == this) table.erase(it);
}

std::map<std::string, TFrame::Declaration *> &TFrame::Declaration::getTable() {
  // A local static exists as soon as the first declaration asks for it, whatever order source
  // files are initialised in, and it outlives static declarations because it is complete before
  // their constructors end.
  static std::map<std::string, Declaration *> table;
  return table;
}

TFrame::TFrame(TWidget *parent, const std::string &paneId, int flags)
    : TWidget(parent, paneId), m_flags(flags), m_title(TStringTable::translate(paneId)) {
  TRect g = getGeometry();
  setGeometry(TRect(g.x0, g.y0, g.x0, g.y0));
}

TFrame::~TFrame() = default;

TFrame *TFrame::create(TWidget *parent, const std::string &paneId, int flags) {
  if (paneId.empty()) return new TFrame(parent, " ", flags);
  auto &table = Declaration::getTable();
  auto it = table.find(paneId);
  return it == table.end() ? nullptr : it->second->create(parent, flags);
}

void TFrame::setTitle(const std::wstring &title) {
  m_title = title;
  // Without an implementation object there is nothing to redraw, and the title is only stored.
  if (getImp()) invalidate(TRect(5, getLy() - 25, 500, getLy() - 2));
}

TRect TFrame::getClientRect() const {
  int lx = getLx(), ly = getLy();
  return (m_flags & NoTitleBar) ? TRect(1, 1, lx - 2, ly - 5) : TRect(1, 1, lx - 2, ly - 17);
}

void TFrame::setContentGeometry(const TRect &rect) {
  if (m_content) m_content->setGeometry(rect);
}

void TFrame::configureNotify(const TDimension &size) {
  int w = size.lx, h = size.ly;
  int x = w - 2;
  for (const TitleButton &b : m_titleButtons) {
    int bw = b.widget->getLx(), bh = b.widget->getLy();
    // Buttons run leftwards from the right edge, keeping their size. With a width of 200, a
    // 14-pixel button with gap 0 starts at 198 - 4 - 14 = 180.
    x = x - 4 - bw - b.gap;
    // Centres the button in the 16-pixel bar: for a height of 100 and a button of 14, y0 is 100 -
    // 1 - 14 = 85 and the top row 98.
    int y0 = h - (16 - bh) / 2 - bh;
    b.widget->setGeometry(TRect(x, y0, x + bw - 1, y0 + bh - 1));
  }
  if (!m_content) return;
  // SideGrip is tested first here and in draw, so it wins over NoTitleBar. The content then spans
  // 5 to w - 17, between the white strip at 1 to 4 and the band that starts at w - 16.
  if (m_flags & SideGrip)
    setContentGeometry(TRect(5, 1, w - 17, h - 2));
  else if (m_flags & NoTitleBar)
    setContentGeometry(getClientRect());
  else
    setContentGeometry(TRect(1, 5, w - 2, h - 17));
}

void TFrame::repaint() {
  TRect clip;
  getClipRect(clip);
  clear(clip);
  draw();
}

void TFrame::draw() {
  int lx = getLx(), ly = getLy();
  drawFrameBorder(this);
  if (m_flags & SideGrip) {
    for (int x = lx - 16; x <= lx - 2; x += 2) {
      setColor(QkConsts::KovKelmColors[2]);
      drawLine(TPoint(x, 1), TPoint(x, ly - 2));
    }
    setColor(QkConsts::Gray240);
    // These lines fill the odd offsets between the coloured ones: at a width of 200, 185 to 197
    // between 184 to 198.
    for (int x = lx - 15; x <= lx - 3; x += 2) drawLine(TPoint(x, 1), TPoint(x, ly - 2));
    setColor(TWidget::White);
    fillRect(1, 0, 4, ly - 1);
  } else if (!(m_flags & NoTitleBar)) {
    drawFrameTitle(this);
  }
  if (m_flags & BottomMarks) {
    drawFrameGrip(this, 0, 0, 1, 1);
    drawFrameGrip(this, lx - 1, 0, -1, 1);
  }
  // Drawn last, because the fills and lines above would cover the marks.
  drawFrameGrip(this, 0, ly - 1, 1, -1);
  drawFrameGrip(this, lx - 1, ly - 1, -1, -1);
}

void drawFrameBorder(TWidget *w) {
  w->setColor(TWidget::Black);
  w->drawRect(0, 0, w->getLx() - 1, w->getLy() - 1);
}

void drawFrameTitle(TFrame *frame) {
  int lx = frame->getLx(), ly = frame->getLy();
  frame->setColor(QkConsts::VembaBgColor);
  // The 14 filled rows, the line below them and the border row above make up the 16 pixels of the
  // bar.
  frame->fillRect(1, ly - 15, lx - 2, ly - 2);
  frame->setColor(QkConsts::Gray150);
  frame->drawLine(TPoint(1, ly - 16), TPoint(lx - 2, ly - 16));
  if (frame->getFlags() & TFrame::TitleText) {
    frame->setColor(TWidget::Black);
    frame->drawText(TPoint(10, ly - 13), frame->getTitle());
  }
}

// The signs of dx and dy mirror one pattern into each corner; it reaches 4 pixels from the corner
// pixel.
void drawFrameGrip(TWidget *w, int x, int y, int dx, int dy) {
  w->setColor(TWidget::White);
  w->drawLine(TPoint(x, y), TPoint(x + 3 * dx, y));
  w->drawLine(TPoint(x, y + dy), TPoint(x, y + 3 * dy));
  w->drawLine(TPoint(x + dx, y + dy), TPoint(x + dx, y + dy));
  w->setColor(TWidget::Black);
  w->drawLine(TPoint(x + 2 * dx, y + 2 * dy), TPoint(x + 2 * dx, y + 2 * dy));
  w->drawLine(TPoint(x + 2 * dx, y + dy), TPoint(x + 4 * dx, y + dy));
  w->drawLine(TPoint(x + dx, y + 2 * dy), TPoint(x + dx, y + 4 * dy));
}

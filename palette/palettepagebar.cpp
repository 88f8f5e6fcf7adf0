/*
 * Draws the page tabs and passes the chosen page on to the chip panel. A click becomes a page
 * number, and selectPage hands the palette and page name to the panel, has it laid out again and
 * resets its scrolling. The panel and the scrollbar are optional: each is checked before use.
 */
#include "palettepagebar.h"

#include "imageutils.h"
#include "pageicons.h"
#include "palettechips.h"
#include "qkconsts.h"
#include "tscrollbar.h"
#include "tstringtable.h"

TPltViewer::TabArea::TabArea(TWidget *parent) : TWidget(parent, "unnamed") {
  setBackgroundColor(QkConsts::KovKelmColors[1]);
}

TPltViewer::TabArea::~TabArea() = default;

int TPltViewer::TabArea::getPageCount() const { return m_palette ? m_palette->getPageCount() : 0; }

std::string TPltViewer::TabArea::getPageName(int i) const {
  return m_palette ? m_palette->getPageName(i) : std::string();
}

void TPltViewer::TabArea::setPalette(TVectorPalette *palette) {
  if (palette == m_palette.getPointer()) return;
  m_palette = palette;
  if (palette) {
    if (m_chipPanel) m_chipPanel->setPalette(palette, getPageName(0));
    // selectPage ignores the page that is already current, so the panel was given the first page
    // directly above; this call is for coming back from another page.
    if (getPageCount() > 0 && m_currentPage != 0) selectPage(0);
  } else {
    if (m_chipPanel) m_chipPanel->setPalette(nullptr, "none");
    selectPage(0);
  }
  invalidate();
}

void TPltViewer::TabArea::selectPage(int i) {
  if (i < 0 || i >= getPageCount() || i == m_currentPage) return;
  m_currentPage = i;
  invalidate();
  if (!m_chipPanel) return;
  m_chipPanel->setPalette(m_palette.getPointer(), getPageName(i));
  // Runs the panel's layout again at its present size, which also sets the scrollbar's range for
  // the new page.
  m_chipPanel->configureNotify(m_chipPanel->getSize());
  m_chipPanel->invalidate();
  if (m_scrollbar) {
    m_scrollbar->invalidate();
    m_chipPanel->doScrollTo(m_chipPanel->getScrollPosition().x, 0);
    m_chipPanel->updateScrollbar();
  }
}

void TPltViewer::TabArea::repaint() {
  const int lx = getLx(), ly = getLy();
  const int pages = getPageCount();
  setColor(QkConsts::KovKelmColors[1]);
  fillRect(0, 3, lx - 1, ly - 1);
  setColor(QkConsts::KovKelmColors[2]);
  fillRect(0, 0, lx - 1, 2);
  // Right to left, so that each tab is drawn over the edge column it shares with its right
  // neighbour.
  for (int i = pages - 1; i >= 0; --i) {
    const int x = FirstButtonX + ButtonWidth * i;
    const TPoint outline[] = {{x, 3},      {x, 19},      {x + 2, 22},  {x + 5, 24},
                              {x + 44, 24}, {x + 47, 22}, {x + 49, 19}, {x + 49, 3}};
    const bool current = i == m_currentPage;
    const TGuiColor &fill = current ? QkConsts::KovKelmColors[2] : QkConsts::KovKelmColors[1];
    fillPolygon(fill, TWidget::Black, outline, 8);
    if (current) {
      // The chip panel's background colour replaces the bottom line, so the current tab looks open
      // towards the chips.
      setColor(QkConsts::VembaBgColor);
      drawLine(TPoint(x, 3), TPoint(x + 49, 3));
    }
    const TRaster32P &icon = i == 0 ? getFirstPageIcon() : getOtherPageIcon();
    // Centres the icon: the first one, 23 x 16 on a button at x = 10, lands at (10 + 13, 1 + 5) =
    // (23, 6).
    const TPoint at(x + (ButtonWidth - icon->getLx()) / 2, (ButtonHeight - icon->getLy()) / 2 + 5);
    rectwriteTinted(this, icon, at, true, fill.getColor());
  }
  setColor(TWidget::Black);
  drawLine(TPoint(0, 3), TPoint(FirstButtonX - 1, 3));
  // With two pages the line starts at 108, the last tab's right edge, or at 109 when that tab is
  // current, which keeps its open bottom free.
  const int end = FirstButtonX + ButtonWidth * pages + (m_currentPage == pages - 1 ? 1 : 0);
  drawLine(TPoint(end, 3), TPoint(lx - 1, 3));
  drawLine(TPoint(0, 0), TPoint(lx - 1, 0));
}

void TPltViewer::TabArea::leftButtonDown(const TMouseEvent &event) {
  selectPage((event.m_pos.x - FirstButtonX) / ButtonWidth);
}

std::string TPltViewer::TabArea::helpKey(const TPoint &pos) const {
  const int i = (pos.x - FirstButtonX) / ButtonWidth;
  if (i < 0 || i >= getPageCount()) return "";
  const std::string name = getPageName(i);
  if (name == "colors") return "W_Palette_Styles";
  if (name == "sketches") return "W_Palette_Sketches";
  return "";
}

std::string TPltViewer::TabArea::getContextHelpReference(const TPoint &pos) { return helpKey(pos); }

std::wstring TPltViewer::TabArea::getTooltipString(const TPoint &pos) {
  const std::string key = helpKey(pos);
  return key.empty() ? std::wstring() : TStringTable::translate(key);
}

/*
 * Stacks widgets as pages and shows one, chosen from a header strip drawn along the top. The list
 * of pages and the current index in Imp drive it all: addPanel fills the list, repaint draws a
 * header for each entry, and leftButtonDown changes the index and swaps which widget is shown.
 */
#include "ttabbedwindow.h"

#include <vector>

#include "qkconsts.h"
#include "tstringtable.h"

namespace {
const int HeaderWidth = 100, StripHeight = 21, LeftMargin = 10;
}

struct TTabbedWindow::Imp {
  struct Page {
    TWidget *widget;
    std::string name;
    std::wstring title;
  };
  std::vector<Page> pages;
  int current = 0;
};

TTabbedWindow::TTabbedWindow(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_imp(std::make_unique<Imp>()) {}

TTabbedWindow::~TTabbedWindow() = default;

void TTabbedWindow::addPanel(TWidget *page) {
  if (!m_imp->pages.empty()) page->hide();
  const TStringTable *table = TStringTable::instance();
  const StringTableItem *item = table ? table->getItem(page->getName()) : nullptr;
  // The string table's text is the title when there is an item for the page's name; otherwise the
  // translation of the name is used.
  std::wstring title = item ? item->m_text : TStringTable::translate(page->getName());
  m_imp->pages.push_back({page, page->getName(), title});
}

int TTabbedWindow::getTabCount() const { return int(m_imp->pages.size()); }

std::string TTabbedWindow::getTabName(int index) const {
  return index >= 0 && index < getTabCount() ? m_imp->pages[index].widget->getName() : std::string();
}

std::wstring TTabbedWindow::getTabTitle(int index) const {
  return index >= 0 && index < getTabCount() ? m_imp->pages[index].title : std::wstring();
}

TWidget *TTabbedWindow::getCurrentPanel() const {
  int i = m_imp->current;
  return i >= 0 && i < getTabCount() ? m_imp->pages[i].widget : nullptr;
}

int TTabbedWindow::headerAt(int x) const {
  // With x 215 the result is 205 / 100 = 2, the third header; x from 0 to 9, in the left margin,
  // gives 0 and so the first.
  int n = (x - LeftMargin) / HeaderWidth;  // truncated toward zero
  return n >= 0 && n < getTabCount() ? n : -1;
}

void TTabbedWindow::repaint() {
  int w = getLx(), h = getLy(), c = h - StripHeight, d = c + 3;
  setColor(QkConsts::Gray210);
  fillRect(0, d, w - 1, h - 1);
  setColor(QkConsts::VembaBgColor);
  fillRect(0, 0, w - 1, c + 2);
  // Neighbours share a column, since x2 + 1 is the next header's x; going from last to first, the
  // left one's edge is drawn on top.
  for (int n = getTabCount() - 1; n >= 0; --n) {
    int x = LeftMargin + HeaderWidth * n, x2 = x + HeaderWidth - 1;
    bool current = n == m_imp->current;
    TPoint header[] = {TPoint(x, d),          TPoint(x, c + 15),      TPoint(x + 2, c + 18),
                       TPoint(x + 5, c + 20), TPoint(x2 - 5, c + 20), TPoint(x2 - 2, c + 18),
                       TPoint(x2 + 1, c + 15), TPoint(x2 + 1, d),     TPoint(x, d)};
    fillPolygon(current ? QkConsts::VembaBgColor : QkConsts::Gray210, TWidget::Black, header, 9);
    if (current) {
      setColor(QkConsts::VembaBgColor);
      drawLine(TPoint(x, d), TPoint(x2, d));
    }
    setColor(TWidget::Black);
    drawText(TPoint(x + 8, c + 5), m_imp->pages[n].title);
  }
  setColor(TWidget::Black);
  drawLine(TPoint(0, d), TPoint(9, d));
  drawLine(TPoint(LeftMargin + HeaderWidth * getTabCount(), d), TPoint(w - 1, d));
  drawLine(TPoint(0, c), TPoint(w - 1, c));
}

void TTabbedWindow::configureNotify(const TDimension &size) {
  // Only the current page is resized, so leftButtonDown calls this after a switch to give the new
  // page the present size.
  if (TWidget *page = getCurrentPanel()) page->setGeometry(TRect(1, 1, size.lx - 2, size.ly - 23));
  invalidate();
}

void TTabbedWindow::leftButtonDown(const TMouseEvent &event) {
  int n = headerAt(event.m_pos.x);
  if (n < 0) return;
  // Done before the index changes, since getCurrentPanel reads it.
  if (TWidget *page = getCurrentPanel()) page->hide();
  m_imp->current = n;
  m_imp->pages[n].widget->show();
  configureNotify(getSize());
}

/*
 * Joins the page bar, the chip panel and the scrollbar into one pane and keeps them in step with
 * the scene's palette and the current style. activate attaches the pane to the observer registry
 * and catches up on changes; from then on the onChange handlers do so until deactivate or the
 * destructor detaches it. The handlers that may meet another palette call syncPalette before using
 * the page bar's.
 */
#include "pltviewer.h"

#include "palettechips.h"
#include "palettepagebar.h"
#include "qkconsts.h"
#include "tapplication.h"
#include "tscenemodel.h"
#include "tscrollbar.h"

namespace {
TFrameDeclaration<TPltViewer> g_declaration("P_PltView");

TVectorPalette *scenePalette() { return TApplication::instance()->getScene().getPalette(); }
}  // namespace

TPltViewer::TPltViewer(TWidget *parent, const std::string &paneId, int flags)
    : TFrame(parent, paneId, flags | NoTitleBar) {
  setBackgroundColor(QkConsts::KovKelmColors[2]);
  m_scrollbar = new TScrollbar(this, "scrollbar");
  m_pageBar = new TabArea(this);
  m_chipPanel = new Panel(this);
  m_scrollbar->setValue(0, 0, 200, 10);
  m_chipPanel->setScrollbar(m_scrollbar);
  m_pageBar->setScrollbar(m_scrollbar);
  m_pageBar->setChipPanel(m_chipPanel);
  // Comes last, because setting the palette already passes the first page on to the chip panel and
  // its scrollbar.
  m_pageBar->setPalette(scenePalette());
}

TPltViewer::~TPltViewer() {
  if (m_attached) TObserverRegistry::instance()->detach(this);
}

void TPltViewer::draw() {
  const int lx = getLx(), ly = getLy();
  setColor(getBackgroundColor());
  fillRect(0, 0, 4, ly - 1);
  setColor(QkConsts::KovKelmColors[1]);
  fillRect(0, ly - 10, lx - 1, ly - 1);
  drawFrameBorder(this);
  drawFrameGrip(this, 0, 0, 1, 1);
  drawFrameGrip(this, lx - 1, 0, -1, 1);
  drawFrameGrip(this, 0, ly - 1, 1, -1);
  drawFrameGrip(this, lx - 1, ly - 1, -1, -1);
}

void TPltViewer::configureNotify(const TDimension &size) {
  TFrame::configureNotify(size);
  const TRect r = getClientRect();
  // The page bar takes the top 25 rows of the client area; the scrollbar takes the 13 columns at
  // the right, and the chips end just before both.
  m_pageBar->setGeometry(TRect(r.x0, r.y1 - 24, r.x1, r.y1));
  m_scrollbar->setGeometry(TRect(r.x1 - 12, r.y0 + 4, r.x1, r.y1 - 25));
  m_chipPanel->setGeometry(TRect(r.x0 + 4, r.y0, r.x1 - 13, r.y1 - 25));
  m_pageBar->invalidate();
  m_scrollbar->invalidate();
  m_chipPanel->invalidate();
  // Completes an activation that came before the pane had a real size.
  if (m_attachPending && size.lx > 1 && size.ly > 1) activate();
}

void TPltViewer::activate() {
  if (getLx() <= 1 || getLy() <= 1) {
    m_attachPending = true;
    return;
  }
  m_attachPending = false;
  // Attached once, however often the room is shown.
  if (!m_attached) {
    m_attached = true;
    TObserverRegistry::instance()->attach(this);
  }
  syncPalette();
  // Changes made while the room was hidden reached nobody here.
  m_chipPanel->setCurrentStyleId(TApplication::instance()->getCurrentStyleIndex());
  m_chipPanel->updateScrollbar();
  m_pageBar->invalidate();
  m_chipPanel->invalidate();
}

void TPltViewer::deactivate() {
  m_attachPending = false;
  if (!m_attached) return;
  m_attached = false;
  TObserverRegistry::instance()->detach(this);
}

void TPltViewer::syncPalette() {
  TVectorPalette *palette = scenePalette();
  if (m_pageBar->getPalette() == palette) return;
  m_pageBar->setPalette(palette);
  m_pageBar->selectPage(0);
}

void TPltViewer::onChange(const TGlobalChange &) {
  syncPalette();
  m_pageBar->invalidate();
  m_chipPanel->invalidate();
  // Brings the view back to the top, since the first row's upper edge lies at the panel's height;
  // updateScrollbar then puts the bar in line with it.
  m_chipPanel->ensureVisible(0);
  m_chipPanel->updateScrollbar();
}

void TPltViewer::onChange(const TPaletteChange &) {
  syncPalette();
  m_pageBar->invalidate();
  m_chipPanel->invalidate();
}

void TPltViewer::onChange(const TColorStyleChange &) {
  const int id = TApplication::instance()->getCurrentStyleIndex();
  // The panel stores the id of a chip clicked in it beforehand, so its own change stops here and
  // the view does not jump.
  if (id == m_chipPanel->getCurrentStyleId()) return;
  syncPalette();
  TVectorPalette *palette = m_pageBar->getPalette();
  const int page = palette ? palette->getStylePage(id) : -1;
  if (page >= 0) {
    const std::string name = palette->getPageName(page);
    for (int i = 0; i < m_pageBar->getPageCount(); ++i)
      if (m_pageBar->getPageName(i) == name) {
        // Must come before ensureVisible: a change of page scrolls to the top, and the chip's
        // index only fits the page shown.
        m_pageBar->selectPage(i);
        break;
      }
    for (int k = 0; k < palette->getPageStyleCount(page); ++k)
      if (palette->getStyleId(page, k) == id) {
        m_chipPanel->ensureVisible(k);
        break;
      }
  }
  // Also stored when the style is on no page, so the same id is not searched for again.
  m_chipPanel->setCurrentStyleId(id);
  m_chipPanel->invalidate();
}

void TPltViewer::onChange(const TPatternStrokeStylesChange &) { m_chipPanel->invalidate(); }

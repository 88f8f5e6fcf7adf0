/*
 * Hosts the frame strip panel and its scroll bar in a titled pane that follows the application's
 * current level. Between activate and deactivate it observes the change registry: global and level
 * changes run refresh, which hands over the level and title, while a frame change at most repaints
 * the panel.
 */
#include "filmstripview.h"

#include "filmstrippanel.h"
#include "qkconsts.h"
#include "tapplication.h"
#include "tscrollbar.h"

namespace {
TFrameDeclaration<TFilmStripView> g_declaration("P_FilmStripView");
TObserverRegistry *registry() { return TObserverRegistry::instance(); }
}  // namespace

TFilmStripView::TFilmStripView(TWidget *parent, const std::string &paneId, int flags)
    : TFrame(parent, paneId, flags) {
  setBackgroundColor(QkConsts::Gray210);
  setContextHelpReference("W_Level_Strip");
  m_panel = new FilmStripPanel(this, "filmstripPanel");
  m_scrollbar = new TScrollbar(this, "scrollbar");
  m_panel->setScrollbars(nullptr, m_scrollbar);
  setContent(m_panel);
}

TFilmStripView::~TFilmStripView() {
  // Still attached here, the registry would keep a pointer to a destroyed observer.
  if (m_attached) registry()->detach(this);
}

void TFilmStripView::activate() {
  if (!m_attached) {
    m_attached = true;
    registry()->attach(this);
  }
  // Clearing the level first means refresh sets it anew, even when it is the same one.
  m_panel->setLevel(nullptr);
  m_panel->scrollTo(TPoint(0, 0));
  refresh();
}

void TFilmStripView::deactivate() {
  if (!m_attached) return;
  m_attached = false;
  registry()->detach(this);
}

void TFilmStripView::refresh() {
  TXshLevel *level = TApplication::instance()->getCurrentLevel();
  m_panel->setLevel(level);
  setTitle(level ? level->getName() : std::wstring());
}

void TFilmStripView::onChange(const TFrameChange &) {
  if (m_panel->isPainted()) m_panel->invalidate();
}

void TFilmStripView::configureNotify(const TDimension &size) {
  TFrame::configureNotify(size);
  TRect r = getClientRect();
  // With x1 = 200 the bar spans 187 to 200 and the panel ends at 186, so they never overlap.
  m_scrollbar->setGeometry(TRect(r.x1 - 13, r.y0 + 4, r.x1, r.y1));
  m_panel->setGeometry(TRect(r.x0, r.y0, r.x1 - 14, r.y1));
  // Icons of the new width.
  if (m_attached) refresh();
  m_panel->invalidate();
  m_scrollbar->invalidate();
}

void TFilmStripView::draw() {
  int lx = getLx(), ly = getLy();
  setColor(TWidget::White);
  fillRect(0, 0, 4, ly - 1);
  drawFrameBorder(this);
  drawFrameTitle(this);
  // The last two arguments are signs pointing inwards from each corner.
  drawFrameGrip(this, 0, 0, 1, 1);
  drawFrameGrip(this, lx - 1, 0, -1, 1);
  drawFrameGrip(this, 0, ly - 1, 1, -1);
  drawFrameGrip(this, lx - 1, ly - 1, -1, -1);
}

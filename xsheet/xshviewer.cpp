/*
 * Builds the exposure-sheet pane, keeps its areas and bars on one scroll position, and repaints
 * parts of it when changes are reported. Bar moves and showFrame end in scrollTo, which limits the
 * position, moves the areas and then sets the bars. No separate copy of the position is kept: it
 * is read back from the areas, so they must be moved together. The pane is attached to the
 * observer registry from activate until deactivate or destruction.
 */
#include "xshviewer.h"

#include <algorithm>

#include "qkconsts.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tscenemodel.h"
#include "tscrollbar.h"
#include "txsheet.h"
#include "xshcellarea.h"
#include "xshcolumnarea.h"
#include "xshrowarea.h"

namespace {
TFrameDeclaration<TXshViewer> g_declaration("P_XshView");
// The horizontal bar's value for scroll position 0: the bar has its maximum
// at the left end, so positions to the right are smaller values.
constexpr int Bias = 100000;

TObserverRegistry *registry() { return TObserverRegistry::instance(); }

// Sets a bar, repainting it only when it changes.
void setBar(TScrollbar *bar, int value, int minimum, int maximum, int page) {
  // The bar is compared with itself before and after, so what counts is what it really holds, not
  // the arguments passed.
  int before[] = {bar->getValue(), bar->getMinimum(), bar->getMaximum(), bar->getPage()};
  bar->setValue(value, minimum, maximum, page);
  int after[] = {bar->getValue(), bar->getMinimum(), bar->getMaximum(), bar->getPage()};
  if (!std::equal(before, before + 4, after)) bar->invalidate();
}
}  // namespace

struct TXshViewer::Imp final : public TXshScrollManager {
  TXshViewer *m_pane;
  TXshCellViewer11 *m_corner;
  TXshCellViewer12 *m_columns;
  TXshCellViewer21 *m_rows;
  TXshCellViewer22 *m_cells;
  TScrollbar *m_hsb;
  TScrollbar *m_vsb;

  // The pane's m_imp is not set until this constructor returns, so the pane's getters must not be
  // used in here; the areas get the manager through setScrollManager.
  explicit Imp(TXshViewer *pane) : m_pane(pane) {
    m_corner = new TXshCellViewer11(pane, "11");
    m_columns = new TXshCellViewer12(pane, "12");
    m_rows = new TXshCellViewer21(pane, "21");
    m_cells = new TXshCellViewer22(pane, "22");
    for (TXshCellViewer *area : {static_cast<TXshCellViewer *>(m_corner), static_cast<TXshCellViewer *>(m_columns),
                                 static_cast<TXshCellViewer *>(m_rows), static_cast<TXshCellViewer *>(m_cells)})
      area->setScrollManager(this);
    m_hsb = new TScrollbar(pane, "hsc1");
    m_vsb = new TScrollbar(pane, "vsc");
    m_hsb->setButtonIncrement(20);
    m_vsb->setButtonIncrement(10);
    // The right-hand button of the horizontal bar lowers its value past the
    // minimum (scrolling beyond the last column); the lower button of the
    // vertical bar raises its value past the maximum (beyond the last row).
    m_hsb->enableButtonOverflow(false, true);
    m_vsb->enableButtonOverflow(true, false);
    m_vsb->setValue(0, 0, 0, 0);
    m_hsb->setValue(Bias, Bias, Bias, 0);
    m_hsb->setAction(new TScrollbarAction<Imp>(this, &Imp::onHorizontalScroll));
    m_vsb->setAction(new TScrollbarAction<Imp>(this, &Imp::onVerticalScroll));
  }

  // The headers always have y 0 and the frame numbers x 0, so each coordinate kept must come from
  // the area that scrolls in that direction.
  void scrollToX(int x) override { scrollTo(TPoint(x, m_rows->getScrollPosition().y)); }
  void scrollToY(int y) override { scrollTo(TPoint(m_columns->getScrollPosition().x, y)); }

  // The areas move their pixels and repaint what comes into view.
  void scrollTo(const TPoint &p) override {
    // Only the near ends are limited, so (30, -5) becomes (0, 0). There is no far limit, which
    // lets the pane scroll beyond the last row or column.
    int x = p.x < 0 ? p.x : 0, y = p.y > 0 ? p.y : 0;
    m_columns->moveContentTo(TPoint(x, 0));
    m_rows->moveContentTo(TPoint(0, y));
    m_cells->moveContentTo(TPoint(x, y));
    // This must follow the moves, because the bar values are read from the cells' scroll position.
    updateScrollbars();
  }

  // A positive dy goes back towards row 0: from 40, a dy of 60 stops at 0.
  void scrollBy(int dy) override { scrollToY(std::max(0, m_rows->getScrollPosition().y - dy)); }

  void updateScrollbars() override {
    int lx = m_cells->getLx(), ly = m_cells->getLy();
    if (lx == 1 || ly == 1) {
      m_vsb->setValue(0, 0, 0, 0);
      m_hsb->setValue(0, 0, 0, 0);
      return;
    }
    TXsheet *sheet = getCurrentXsheet();
    int frames = sheet ? sheet->getFrameCount() : 0, columns = sheet ? sheet->getColumnCount() : 0;
    const TPoint &s = m_cells->getScrollPosition();
    // The range grows to take in a position beyond the last row. With 2000 pixels of rows and a
    // height of 500 the maximum is 1500, but at position 1800 it is 1800, and it shrinks again on
    // scrolling back.
    int m = std::max(TXshCellViewer::rowHeight * frames - ly, s.y);
    if (m > 0)
      setBar(m_vsb, s.y, 0, m, ly);
    else
      setBar(m_vsb, 0, 0, 0, 0);
    int v = Bias + s.x;
    // The minimum is the far right end. With a width of 600 and 1000 pixels of origin and columns
    // it is 99600; position -300 gives the value 99700. At position -700 the value 99300 becomes
    // the minimum too.
    int hm = std::min(Bias + lx - TXshCellViewer::columnWidth * columns - TXshCellViewer::columnOrigin, v);
    if (hm >= Bias)
      setBar(m_hsb, Bias, Bias, Bias, 0);
    else
      setBar(m_hsb, v, hm, Bias, lx);
  }

  void showFrame(int row) override {
    const int h = TXshCellViewer::rowHeight;
    int ly = m_rows->getLy(), s = m_rows->getScrollPosition().y;
    // Distances are measured upwards from the bottom of the area: a negative bottom means the row
    // ends below the view, and a top above ly means it starts above the view.
    int bottom = ly - h * (row + 1) + s, top = ly - h * row + s;
    if (bottom < 0) {
      while (s < h * (row + 1) - ly) s += h + 1;
    } else if (top > ly) {
      while (s > h * row) s -= h + 1;
      // The steps are h + 1 pixels and may pass the target. If rows were 20 high, going from 230
      // to row 0 would end at -1.
      if (s < 0) s = 0;
    } else {
      // A row wholly in view causes no scrolling.
      return;
    }
    scrollToY(s);
  }

  // Undoes the Bias + s.x of updateScrollbars: 99700 gives -300.
  void onHorizontalScroll(int value) { scrollToX(value - Bias); }
  void onVerticalScroll(int value) { scrollToY(std::max(0, value)); }
};

TXshViewer::TXshViewer(TWidget *parent, const std::string &paneId, int flags)
    : TFrame(parent, paneId, flags), m_imp(std::make_unique<Imp>(this)) {
  setBackgroundColor(QkConsts::Gray210);
  setContextHelpReference("W_Scene_Editor");
}

// A pane destroyed while still active must leave the registry, which would otherwise keep a
// pointer to it; after deactivate there is nothing left to detach.
TXshViewer::~TXshViewer() {
  if (m_attached) registry()->detach(this);
}

TXshScrollManager *TXshViewer::getScrollManager() const { return m_imp.get(); }
TXshCellViewer11 *TXshViewer::getCorner() const { return m_imp->m_corner; }
TXshCellViewer12 *TXshViewer::getColumnArea() const { return m_imp->m_columns; }
TXshCellViewer21 *TXshViewer::getRowArea() const { return m_imp->m_rows; }
TXshCellViewer22 *TXshViewer::getCellArea() const { return m_imp->m_cells; }
TScrollbar *TXshViewer::getHorizontalBar() const { return m_imp->m_hsb; }
TScrollbar *TXshViewer::getVerticalBar() const { return m_imp->m_vsb; }

// y grows upwards, so the headers hang from r.y1 and the horizontal bar lies at r.y0. The cells
// must share their x limits with the headers and their y limits with the frame numbers, or columns
// and rows would not line up. The gaps left between the areas hold the lines that draw paints.
void TXshViewer::configureNotify(const TDimension &size) {
  TFrame::configureNotify(size);
  TRect r = getClientRect();
  m_imp->m_corner->setGeometry(TRect(r.x0, r.y1 - 83, r.x0 + 40, r.y1));
  m_imp->m_columns->setGeometry(TRect(r.x0 + 45, r.y1 - 83, r.x1 - 15, r.y1));
  m_imp->m_rows->setGeometry(TRect(r.x0, r.y0 + 15, r.x0 + 40, r.y1 - 88));
  m_imp->m_cells->setGeometry(TRect(r.x0 + 45, r.y0 + 15, r.x1 - 15, r.y1 - 88));
  m_imp->m_vsb->setGeometry(TRect(r.x1 - 14, r.y0 + 15, r.x1, r.y1 - 88));
  m_imp->m_hsb->setGeometry(TRect(r.x0 + 45, r.y0, r.x1 - 15, r.y0 + 14));
  m_imp->m_vsb->invalidate();
  m_imp->m_hsb->invalidate();
}

void TXshViewer::draw() {
  int lx = getLx(), ly = getLy();
  drawFrameBorder(this);
  drawFrameTitle(this);
  drawFrameGrip(this, lx - 1, 0, -1, 1);
  drawFrameGrip(this, 0, ly - 1, 1, -1);
  drawFrameGrip(this, lx - 1, ly - 1, -1, -1);
  // The separator lines are placed from the areas' actual geometry, so they follow a change of
  // layout.
  const TRect &a21 = m_imp->m_rows->getGeometry();
  const TRect &a22 = m_imp->m_cells->getGeometry();
  const TRect &a12 = m_imp->m_columns->getGeometry();
  setColor(QkConsts::Gray150);
  drawLine(TPoint(a21.x1 + 1, a21.y0), TPoint(a21.x1 + 1, a21.y1));
  drawLine(TPoint(a21.x0, a21.y1 + 1), TPoint(a21.x1 + 1, a21.y1 + 1));
  drawLine(TPoint(a22.x0 - 1, a22.y0), TPoint(a22.x0 - 1, a22.y1));
  drawLine(TPoint(a22.x0 - 1, a22.y1 + 1), TPoint(a22.x1, a22.y1 + 1));
  drawLine(TPoint(a12.x0 - 1, a12.y0), TPoint(a12.x0 - 1, a12.y1));
  drawLine(TPoint(a12.x0 - 1, a12.y0 - 1), TPoint(a12.x1, a12.y0 - 1));
  TRect r = getClientRect();
  const TRect &h = m_imp->m_hsb->getGeometry();
  const TRect &v = m_imp->m_vsb->getGeometry();
  setColor(QkConsts::Gray210);
  fillRect(r.x0, r.y0, h.x0 - 1, h.y1);
  fillRect(v.x0, v.y1 + 1, v.x1, r.y1);
  // Drawn after the fills, since the first of them covers the lower left corner.
  drawFrameGrip(this, 0, 0, 1, 1);
}

// Repeated calls attach only once, but the title and the bars are refreshed each time, as changes
// made while detached were not reported here.
void TXshViewer::activate() {
  if (!m_attached) {
    m_attached = true;
    registry()->attach(this);
  }
  updateTitle();
  m_imp->updateScrollbars();
}

void TXshViewer::deactivate() {
  if (!m_attached) return;
  m_attached = false;
  registry()->detach(this);
}

void TXshViewer::updateTitle() {
  TSceneModel &scene = TApplication::instance()->getScene();
  std::wstring name = scene.getProperties()->getScenePath().getWideName();
  setTitle((scene.getChildDepth() != 0 ? L"SubScene: " : L"Scene: ") + name);
}

// The frame numbers are repainted even when the row is in view and showFrame does nothing.
void TXshViewer::onChange(const TFrameChange &) {
  m_imp->m_rows->invalidate();
  m_imp->showFrame(TApplication::instance()->getCurrentRow());
}

void TXshViewer::onChange(const TGlobalChange &change) {
  m_imp->m_columns->invalidate();
  m_imp->m_rows->invalidate();
  m_imp->m_cells->invalidate();
  m_imp->updateScrollbars();
  // Another scene starts at the top left, while other global changes keep the scroll position.
  if (change.m_sceneChanged) {
    m_imp->scrollTo(TPoint(0, 0));
    invalidate();
  }
  // A child sheet opened or closed retitles at once.
  updateTitle();
}

void TXshViewer::onChange(const TSceneNameChange &) { updateTitle(); }

// A negative column stands for all the headers.
void TXshViewer::onChange(const TColumnHeadChange &change) {
  if (change.m_column < 0)
    m_imp->m_columns->invalidate();
  else
    m_imp->m_columns->invalidateColumn(change.m_column);
}

void TXshViewer::onChange(const TDrawingChange &) { m_imp->m_columns->invalidate(); }

// An edit can change the number of frames or columns, and the bar ranges depend on both.
void TXshViewer::onChange(const TXsheetChange &) {
  m_imp->m_columns->invalidate();
  m_imp->m_cells->invalidate();
  m_imp->updateScrollbars();
}

void TXshViewer::onChange(const TKeyFrameChange &) { m_imp->m_cells->invalidate(); }

void TXshViewer::onChange(const TStageObjectChange &) {}

void TXshViewer::onChange(const TLevelChange &) { m_imp->m_columns->invalidate(); }

void TXshViewer::onChange(const TStageChange &) { m_imp->m_columns->invalidate(); }

#include "ttool.h"

#include "createdframes.h"
#include "tapplication.h"
#include "ticonbutton.h"
#include "tmouseevent.h"
#include "tobserverregistry.h"
#include "tstroke.h"
#include "ttoolmanager.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshcolumn.h"

namespace {

// The first row of a level column whose cell shows the image; -1 if none.
int rowShowing(TXsheet *sheet, int column, const TImageP &image) {
  TXshColumn *cells = sheet->getColumn(column);
  int r0 = 0, r1 = -1;
  if (!cells || !cells->getLevelColumn() || cells->getRange(r0, r1) <= 0) return -1;
  for (int r = r0; r <= r1; ++r)
    if (sheet->getCell(r, column).getImage() == image) return r;
  return -1;
}

}  // namespace

TImageP TTool::getCurrentImage() { return TApplication::instance()->getCurrentImage(); }
TImageP TTool::getOrCreateCurrentImage() {
  TApplication *app = TApplication::instance();
  if (TImageP image = app->getCurrentImage()) return image;
  ToolUtils::CreationRecorder recorder;
  TImageP image = app->getOrCreateCurrentImage();
  // The layout update after a new level lets go of one that is not the main
  // level and shows the main level's drawings again: the edit goes into the
  // drawing the cell shows, not into one no cell shows. One that lays the
  // column out a drawing a row (a cell showed a frame the level lacks)
  // moves the drawing made: the edit follows it to its row.
  if (image && app->isCellMode() && app->getCurrentColumn() >= 0 &&
      app->getXsheet()->getCell(app->getCurrentRow(), app->getCurrentColumn()).getImage() != image) {
    const int row = rowShowing(app->getXsheet(), app->getCurrentColumn(), image);
    if (row >= 0)
      app->setCurrentRow(row);
    else
      app->updateCurrentImage();
    image = app->getCurrentImage();
  }
  // With no drawing there after all, the cells stay as they were.
  if (!image) ToolUtils::removeCreatedFrames(recorder.created());
  return image;
}

void TTool::bind(int targetType) { TToolManager::instance()->addTool(m_name, targetType, this); }

void TTool::invalidate(const TRectD &rect) {
  if (m_viewer) m_viewer->invalidate(this, rect);
}

int TTool::pick(const TPoint &p) {
  if (!m_viewer) return -1;
  m_picking = true;
  int name = m_viewer->pick(p);
  m_picking = false;
  return name;
}

bool TTool::areSketchesVisible() const { return m_viewer && m_viewer->areSketchesVisible(); }

bool TTool::isStrokeVisible(const TStroke *stroke) const {
  return !(stroke && stroke->isSketch() && !areSketchesVisible());
}

void TTool::showSketches() {
  TIconToggle *toggle = m_viewer ? m_viewer->getSketchToggle() : nullptr;
  if (!toggle || toggle->getStatus()) return;
  TMouseEvent event;
  toggle->leftButtonDown(event);
  toggle->leftButtonUp(event);
}

void notifyStageChange() { TObserverRegistry::instance()->notify(TStageChange()); }

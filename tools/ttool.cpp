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

TImageP TTool::getCurrentImage() { return TApplication::instance()->getCurrentImage(); }
TImageP TTool::getOrCreateCurrentImage() {
  TApplication *app = TApplication::instance();
  if (TImageP image = app->getCurrentImage()) return image;
  ToolUtils::CreationRecorder recorder;
  TImageP image = app->getOrCreateCurrentImage();
  // The layout update after a new level lets go of one that is not the main
  // level and shows the main level's drawings again: the edit goes into the
  // drawing the cell shows, not into one no cell shows.
  if (image && app->isCellMode() && app->getCurrentColumn() >= 0 &&
      app->getXsheet()->getCell(app->getCurrentRow(), app->getCurrentColumn()).getImage() != image) {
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

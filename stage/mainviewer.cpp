/*
 * Builds the pane's viewer, rulers and title toggles, lays them out and passes changes on to the
 * viewer. Notices start with activate, which attaches the pane to the registry; m_attached keeps
 * attaching and detaching paired. A pane activated before it has a size waits until
 * setContentGeometry gives it one and calls activate again. The change handlers repaint the viewer
 * or refresh the title as the change needs, and syncLevelView brings the viewer's mode into line
 * with the application's.
 */
#include "mainviewer.h"

#include <algorithm>
#include <cmath>

#include "qkconsts.h"
#include "ruler.h"
#include "tapplication.h"
#include "tscenemodel.h"
#include "ttoolmanager.h"
#include "tviewer.h"
#include "viewertitle.h"
#include "viewertoggle.h"
#include "viewmodel.h"

namespace {
TFrameDeclaration<MainViewer> g_declaration("P_LevelView");
}  // namespace

MainViewer::MainViewer(TWidget *parent, const std::string &paneId, int flags)
    : TFrame(parent, paneId, flags) {
  // The viewer comes first because the toggles and rulers take its pointer; it is then handed the
  // sketch toggle and both rulers in return.
  m_viewer = new TViewer(this, "levelViewer");
  setContent(m_viewer);
  m_gridToggle = new ViewerToggle(this, "W_Grid", ViewerToggle::Picture::Grid, m_viewer,
                                  &TViewer::setGridVisible);
  addTitleButton(10, m_gridToggle);
  m_gridToggle->setContextHelpReference("W_Grid");
  m_sketchToggle = new ViewerToggle(this, "W_Sketches", ViewerToggle::Picture::Pencil, m_viewer,
                                    &TViewer::setSketchesVisible);
  addTitleButton(0, m_sketchToggle);
  m_sketchToggle->setContextHelpReference("W_Sketches");
  m_viewer->setSketchToggle(m_sketchToggle);
  m_yRuler = new Ruler(this, m_viewer, true);
  m_xRuler = new Ruler(this, m_viewer, false);
  m_viewer->setRulers(m_xRuler, m_yRuler);
  updateTitle();
  setContextHelpReference("W_Standard_View");
  setBackgroundColor(QkConsts::VembaBgColor);
}

MainViewer::~MainViewer() {
  if (m_attached) TObserverRegistry::instance()->detach(this);
}

void MainViewer::activate() {
  // With no real size yet, m_detached records that an activation is pending.
  if (getLx() <= 1 || getLy() <= 1) {
    m_detached = true;
    return;
  }
  m_detached = false;
  // A room activated twice must not attach the pane twice.
  if (!m_attached) {
    m_attached = true;
    TObserverRegistry::instance()->attach(this);
  }
  syncLevelView();
  updateTitle();
}

void MainViewer::deactivate() {
  if (!m_detached && m_attached) {
    TObserverRegistry::instance()->detach(this);
    m_attached = false;
  }
  m_detached = false;
  // The room is hidden: its pictures would only hold memory.
  m_viewer->releasePictures();
}

void MainViewer::setContentGeometry(const TRect &r) {
  // The rulers take ten units at the left and top. For r from (0, 0) to (109, 109) the viewer
  // starts at x 10 and ends at y 99, the left ruler spans x 0 to 9 and the top one y 100 to 109.
  m_viewer->setGeometry(TRect(r.x0 + 10, r.y0, r.x1, r.y1 - 10));
  m_yRuler->setGeometry(TRect(r.x0, r.y0, r.x0 + 9, r.y1 - 10));
  m_xRuler->setGeometry(TRect(r.x0 + 10, r.y1 - 9, r.x1, r.y1));
  if (m_detached && r.getLx() > 1 && r.getLy() > 1) activate();
}

TWidget *MainViewer::getKeyTarget() const { return m_viewer; }

void MainViewer::onChange(const TGlobalChange &change) {
  if (!change.m_sceneChanged) {
    m_viewer->invalidate();
    // A child sheet opened or closed changes the sheet and the image named.
    updateTitle();
    return;
  }
  TViewer::dropAllContexts();
  m_viewer->setViewMode(TViewModel::StandardView);
  updateTitle();
  m_viewer->resetAllViews();
  m_viewer->invalidateRulers();
}

void MainViewer::onChange(const TPaletteChange &) { m_viewer->invalidate(); }

void MainViewer::onChange(const TStageChange &change) {
  // The changed rectangle is in world units, so it is mapped to window coordinates before that
  // part is repainted.
  if (change.isWholeStage())
    m_viewer->invalidate();
  else
    m_viewer->invalidateWindowRect(mappedBounds(m_viewer->getWorld2WinMatrix(), change.m_rect));
  syncLevelView();
  updateTitle();
}

void MainViewer::onChange(const TToolChange &) {
  if (TToolManager::instance()->getCurrentTool())
    m_viewer->onToolChanged();
  else
    m_viewer->invalidate();
}

void MainViewer::onChange(const TSceneNameChange &) { updateTitle(); }

void MainViewer::onChange(const TFrameChange &) {
  // Frame changes during play are passed over, so pictures are let go only once the application no
  // longer reports playing.
  if (!TApplication::instance()->isPlaying()) m_viewer->keepRestingPictures();
}

void MainViewer::syncLevelView() {
  const int mode = m_viewer->getViewMode();
  const bool levelView = (mode & TViewModel::LevelViewBit) != 0;
  const bool levelMode = TApplication::instance()->isLevelMode();
  // Nothing to do when both agree, which spares a repaint on each stage change.
  if (levelMode == levelView) return;
  // Only the level view bit is set or cleared; the other mode bits carry over.
  m_viewer->setViewMode(levelMode ? mode | TViewModel::LevelViewBit
                                  : mode & ~TViewModel::LevelViewBit);
  updateTitle();
  invalidate();
}

void MainViewer::updateTitle() {
  TApplication *app = TApplication::instance();
  const std::wstring title =
      viewerTitle(app->isLevelMode(), app->getScene().getPath().getWideName(),
                  app->getCurrentRow(), app->getCurrentImagePath(), app->getScene().getChildDepth() != 0);
  if (title != getTitle()) setTitle(title);
}

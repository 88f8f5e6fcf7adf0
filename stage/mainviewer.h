#pragma once
// MainViewer: the pane "P_LevelView". The level viewer with a ruler along
// its left side and one along its top, the grid and sketch toggles in the
// title bar, and a title naming the scene, the frame and the edited level.
// It follows the changes that alter what the viewer shows and switches the
// viewer into and out of the level view with level editing.
#include "tframe.h"
#include "tobserverregistry.h"

class Ruler;
class TViewer;
class ViewerToggle;

class MainViewer final : public TFrame,
                         public TChangeObserver,
                         public TChangeObserverT<TGlobalChange>,
                         public TChangeObserverT<TPaletteChange>,
                         public TChangeObserverT<TStageChange>,
                         public TChangeObserverT<TToolChange>,
                         public TChangeObserverT<TSceneNameChange>,
                         public TChangeObserverT<TFrameChange> {
public:
  MainViewer(TWidget *parent, const std::string &paneId, int flags);
  ~MainViewer() override;

  // Attaches to the change registry once the pane has a real size.
  void activate() override;
  void deactivate() override;
  void setContentGeometry(const TRect &rect) override;
  // The viewer.
  TWidget *getKeyTarget() const override;

  void onChange(const TGlobalChange &change) override;
  void onChange(const TPaletteChange &change) override;
  void onChange(const TStageChange &change) override;
  void onChange(const TToolChange &change) override;
  void onChange(const TSceneNameChange &change) override;
  // Playing stopped: the viewer lets go of the play's pictures at once.
  void onChange(const TFrameChange &change) override;

  // Level editing on: the viewer's level view; off: the scene view.
  void syncLevelView();
  void updateTitle();

  TViewer *getViewer() const { return m_viewer; }
  Ruler *getXRuler() const { return m_xRuler; }
  Ruler *getYRuler() const { return m_yRuler; }
  ViewerToggle *getGridToggle() const { return m_gridToggle; }
  ViewerToggle *getSketchToggle() const { return m_sketchToggle; }
  bool isAttached() const { return m_attached; }

private:
  TViewer *m_viewer;
  ViewerToggle *m_gridToggle, *m_sketchToggle;
  Ruler *m_yRuler, *m_xRuler;
  bool m_detached = false;
  bool m_attached = false;
};

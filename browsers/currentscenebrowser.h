#pragma once
// The pane "P_CurrentSceneBrowser": the open scene as one thumbnail that
// plays, takes a new name, saves from its menu and loads a scene file (or
// an export clip) dropped on it, with the camera size and frame rate of the
// scene in number fields below.
#include "tdragdrop.h"
#include "tframe.h"
#include "thumbnailviewer.h"
#include "tnumfield.h"
#include "tobserverregistry.h"

// The view of the open scene.
class Scene final : public ThumbnailViewer, public TDragDropListener {
public:
  explicit Scene(TWidget *parent);
  void openContextMenu(int index, const TMouseEvent &event) override;
  // One new CurrentSceneThumbnail.
  void reset();

  bool onDragEnter(const Event &event) override;
  bool onDragOver(const Event &) override { return m_accept; }
  bool onDragDrop(const Event &event) override;
  void onDragLeave() override { m_accept = false; }

private:
  bool m_accept = false;
};

class TCurrentSceneBrowser final : public TFrame,
                                   public TChangeObserver,
                                   public TChangeObserverT<TGlobalChange>,
                                   public TChangeObserverT<TSceneNameChange> {
public:
  // Camera sides and frame rates the fields accept.
  static constexpr int MaxCameraSide = 8192, MaxFrameRate = 255;

  TCurrentSceneBrowser(TWidget *parent, const std::string &paneId, int flags);
  ~TCurrentSceneBrowser() override;

  void repaint() override;
  void configureNotify(const TDimension &size) override;
  void activate() override;
  void deactivate() override;
  void onChange(const TGlobalChange &change) override;
  // The new name, painted over the old one's whole cell.
  void onChange(const TSceneNameChange &change) override;

  Scene *getScene() const { return m_scene; }
  TNumField *getWidthField() const { return m_width; }
  TNumField *getHeightField() const { return m_height; }
  TNumField *getFrameRateField() const { return m_fps; }
  // Shows the scene's camera size and frame rate in the fields.
  void loadFields();
  // The pane's name, and "SubScene: " with the scene's name while a child
  // sheet is the one shown.
  void updateTitle();

private:
  Scene *m_scene;
  TNumField *m_width, *m_height, *m_fps;
  bool m_attached = false;
};

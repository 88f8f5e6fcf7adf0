#pragma once
// The pane "P_CastBrowser": one thumbnail per level and sound column of the
// open scene in a scrolling grid. Items play, take new names and drag into
// the exposure sheet or the viewer; the background level and the soundtrack
// can be removed ("MI_Clear" or the context menu); level files dropped on
// the grid are loaded into the scene.
#include "tdragdrop.h"
#include "tframe.h"
#include "thumbnailviewer.h"
#include "tobserverregistry.h"

class TScrollbar;

class Cast final : public ThumbnailViewer, public TDragDropListener {
public:
  explicit Cast(TWidget *parent);
  ~Cast() override;

  // Removes the current soundtrack or raster level from the scene.
  void removeCurrent();
  void openContextMenu(int index, const TMouseEvent &event) override;
  // Remakes the icon of the first thumbnail of that level.
  void refreshLevelIcon(TXshLevel *level);

  bool onDragEnter(const Event &event) override;
  bool onDragOver(const Event &) override { return m_accept; }
  bool onDragDrop(const Event &event) override;
  void onDragLeave() override { m_accept = false; }

private:
  SelectionCommandList m_commands;
  bool m_accept = false;
};

class TCastBrowser final : public TFrame,
                           public TChangeObserver,
                           public TChangeObserverT<TGlobalChange>,
                           public TChangeObserverT<TCastChange>,
                           public TChangeObserverT<TDrawingChange> {
public:
  TCastBrowser(TWidget *parent, const std::string &paneId, int flags);
  ~TCastBrowser() override;

  void draw() override;
  void configureNotify(const TDimension &size) override;
  void activate() override;
  void deactivate() override;
  void onChange(const TGlobalChange &change) override;
  void onChange(const TCastChange &change) override;
  void onChange(const TDrawingChange &change) override;

  Cast *getCast() const { return m_cast; }

private:
  Cast *m_cast;
  TScrollbar *m_scrollbar;
  bool m_attached = false;
};

#pragma once
// The film strip pane "P_FilmStripView": the frames of the current level in
// a FilmStripPanel with a vertical scroll bar, titled with the level's name.
#include "tframe.h"
#include "tobserverregistry.h"

class FilmStripPanel;
class TScrollbar;

class TFilmStripView final : public TFrame,
                             public TChangeObserver,
                             public TChangeObserverT<TGlobalChange>,
                             public TChangeObserverT<TLevelChange>,
                             public TChangeObserverT<TFrameChange> {
public:
  TFilmStripView(TWidget *parent, const std::string &paneId, int flags);
  ~TFilmStripView() override;

  void draw() override;
  void configureNotify(const TDimension &size) override;
  // Attaches to the change registry and shows the current level from the
  // top; deactivate detaches.
  void activate() override;
  void deactivate() override;
  // Shows the current level and its name.
  void refresh();

  void onChange(const TGlobalChange &) override { refresh(); }
  void onChange(const TLevelChange &) override { refresh(); }
  void onChange(const TFrameChange &) override;

  FilmStripPanel *getPanel() const { return m_panel; }
  TScrollbar *getScrollbar() const { return m_scrollbar; }

private:
  FilmStripPanel *m_panel;
  TScrollbar *m_scrollbar;
  bool m_attached = false;
};

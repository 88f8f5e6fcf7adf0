#pragma once
// TPltViewer: the pane "P_PltView". The scene palette as a bar of page
// buttons along the top and, below it, the styles of the chosen page as a
// grid of chips with a vertical scroll bar on the right. A chip click makes
// its style current (or recolours the selected strokes), the empty chip
// after the last adds a style, and a right click offers Cut, Copy, Paste
// and Delete on the chip's style. No title bar. GUI thread only.
//
// The pane follows the scene palette and the current style through the
// change registry while its room is shown: it attaches when the room is
// shown with a real size and detaches when the room is left or the pane is
// destroyed.
#include "tframe.h"
#include "tobserverregistry.h"

class TScrollbar;

class TPltViewer final : public TFrame,
                         public TChangeObserver,
                         public TChangeObserverT<TPatternStrokeStylesChange>,
                         public TChangeObserverT<TPaletteChange>,
                         public TChangeObserverT<TColorStyleChange>,
                         public TChangeObserverT<TGlobalChange> {
public:
  class TabArea;  // palettepagebar.h
  class Panel;    // palettechips.h

  TPltViewer(TWidget *parent, const std::string &paneId, int flags);
  ~TPltViewer() override;

  void draw() override;
  void configureNotify(const TDimension &size) override;
  void activate() override;
  void deactivate() override;

  void onChange(const TPatternStrokeStylesChange &change) override;
  void onChange(const TPaletteChange &change) override;
  void onChange(const TColorStyleChange &change) override;
  void onChange(const TGlobalChange &change) override;

  // Gives the page bar and the chip panel the scene palette when they do
  // not hold it yet, showing its first page.
  void syncPalette();

  TabArea *getPageBar() const { return m_pageBar; }
  Panel *getChipPanel() const { return m_chipPanel; }
  TScrollbar *getScrollbar() const { return m_scrollbar; }
  bool isAttached() const { return m_attached; }

private:
  TScrollbar *m_scrollbar;
  TabArea *m_pageBar;
  Panel *m_chipPanel;
  bool m_attachPending = false;
  bool m_attached = false;
};

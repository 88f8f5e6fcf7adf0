#pragma once
// The exposure-sheet pane "P_XshView": the corner, the column headers, the
// frame numbers and the cells, scrolled together by two bars. The headers
// scroll only sideways, the frame numbers only up and down. Horizontal
// positions are 0 or negative (scrolled right), vertical ones 0 or positive
// (scrolled down).
#include <memory>

#include "tframe.h"
#include "tobserverregistry.h"

class TScrollbar;
class TXshCellViewer11;
class TXshCellViewer12;
class TXshCellViewer21;
class TXshCellViewer22;
class TXshScrollManager;

class TXshViewer final : public TFrame,
                         public TChangeObserver,
                         public TChangeObserverT<TFrameChange>,
                         public TChangeObserverT<TGlobalChange>,
                         public TChangeObserverT<TSceneNameChange>,
                         public TChangeObserverT<TColumnHeadChange>,
                         public TChangeObserverT<TDrawingChange>,
                         public TChangeObserverT<TXsheetChange>,
                         public TChangeObserverT<TKeyFrameChange>,
                         public TChangeObserverT<TStageObjectChange>,
                         public TChangeObserverT<TLevelChange>,
                         public TChangeObserverT<TStageChange> {
public:
  TXshViewer(TWidget *parent, const std::string &paneId, int flags);
  ~TXshViewer() override;

  void draw() override;
  void configureNotify(const TDimension &size) override;
  void activate() override;
  void deactivate() override;
  void updateTitle();

  void onChange(const TFrameChange &change) override;
  void onChange(const TGlobalChange &change) override;
  void onChange(const TSceneNameChange &change) override;
  void onChange(const TColumnHeadChange &change) override;
  void onChange(const TDrawingChange &change) override;
  void onChange(const TXsheetChange &change) override;
  void onChange(const TKeyFrameChange &change) override;
  void onChange(const TStageObjectChange &change) override;
  // The headers show each column's first drawing: they are repainted after
  // every edit of drawings, frames or cells.
  void onChange(const TLevelChange &change) override;
  void onChange(const TStageChange &change) override;

  TXshScrollManager *getScrollManager() const;
  TXshCellViewer11 *getCorner() const;
  TXshCellViewer12 *getColumnArea() const;
  TXshCellViewer21 *getRowArea() const;
  TXshCellViewer22 *getCellArea() const;
  TScrollbar *getHorizontalBar() const;
  TScrollbar *getVerticalBar() const;

  struct Imp;

private:
  std::unique_ptr<Imp> m_imp;
  bool m_attached = false;
};

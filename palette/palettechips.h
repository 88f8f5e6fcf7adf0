#pragma once
// The palette pane's chip panel: the styles of one palette page as a grid of
// square chips, the page's new-style chip after the last one, and the
// style selection the clipboard commands act on.
//
// Grid coordinates are the panel's own (y up) minus its scroll position:
// the first row lies along the top edge (its top border line one pixel
// above it), rows go down, and a larger vertical scroll position shows rows
// further down.
#include <string>

#include "pltviewer.h"
#include "styleselection.h"
#include "tscrollview.h"
#include "tundo.h"
#include "tvectorpalette.h"

// The size of a chip in pixels.
constexpr int ChipWidth = 26;
constexpr int ChipHeight = 26;

class TPltViewer::Panel final : public TScrollView, public TSelectionOwner {
public:
  explicit Panel(TWidget *parent);
  ~Panel() override;

  std::string getContextHelpReference(const TPoint &pos) override;
  std::wstring getTooltipString(const TPoint &pos) override;
  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void rightButtonUp(const TMouseEvent &event) override;
  void configureNotify(const TDimension &size) override;
  // No panning: the chips scroll with the bar only.
  void middleButtonDown(const TMouseEvent &) override {}
  void middleButtonDrag(const TMouseEvent &) override {}
  void middleButtonUp(const TMouseEvent &) override {}

  void onSelectionChanged() override { invalidate(); }
  bool restoreSelection(TSelection *saved) override;

  // Makes the chip's style the current one; with the flag, also selects
  // the chip and makes the selection current with its commands.
  void selectChip(int index, bool makeSelectionCurrent);
  // Scrolls the chip of that index into view.
  void ensureVisible(int index);
  // Sets the bar's range to the rows of the page and its new-style chip,
  // keeping the scroll position inside it.
  void updateScrollbar();
  void setPalette(TVectorPalette *palette, const std::string &pageName);
  // The bar's action: scrolls to that vertical position.
  void onScroll(int value);
  // The bar (not owned) the panel drives; takes its action.
  void setScrollbar(TScrollbar *scrollbar);

  // The chip under a panel point (y up, scroll position not subtracted):
  // its index on the page (the page's style count for the new-style chip,
  // larger past it), or -1 in the left margin, right of the last column,
  // above the first row and before the panel was first laid out.
  int hitTest(const TPoint &pos) const;
  // A chip's rectangle in grid coordinates.
  TRect getChipRect(int index) const;
  // The number of styles on the page, 0 without a palette.
  int getChipCount() const;
  // The height of a grid of that many chips.
  int getContentHeight(int chips) const;

  int getChipsPerRow() const { return m_chipsPerRow; }
  int getLeftMargin() const { return m_leftMargin; }
  int getCurrentStyleId() const { return m_currentStyleId; }
  void setCurrentStyleId(int id) { m_currentStyleId = id; }
  const std::string &getPageName() const { return m_pageName; }
  TVectorPalette *getPalette() const { return m_palette.getPointer(); }
  TStyleSelection *getStyleSelection() { return &m_selection; }
  bool isSketchPage() const { return m_pageName == "sketches"; }

private:
  struct ChipCanvas;
  void addNewStyle();
  void drawChip(ChipCanvas &canvas, int index, int styleId, const TRect &rect, int row, int column);
  void drawCurrentFrame(const TRect &rect, bool selected);
  std::string helpKey(const TPoint &pos) const;

  int m_hGap = 0, m_vGap = 0;
  int m_topMargin = -1;
  int m_leftMargin = 0;
  int m_chipsPerRow = 10;
  bool m_laidOut = false;  // no chip is hit before the first real size
  int m_currentStyleId = -1;
  std::string m_pageName;
  TVectorPaletteP m_palette;
  TStyleSelection m_selection;
  SelectionCommandList m_commands;
  TScrollbar *m_scrollbar = nullptr;
};

// Undo of a style added with the new-style chip: takes it off every page
// (its id stays in the palette); redo puts it back at the end of its page.
class UndoNewColor final : public TUndo {
public:
  UndoNewColor(const std::string &pageName, int styleId) : m_pageName(pageName), m_styleId(styleId) {}
  int getSize() const override { return 20; }
  void undo() const override;
  void redo() const override;

private:
  std::string m_pageName;
  int m_styleId;
};

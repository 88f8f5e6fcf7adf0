#pragma once
// The common base of the four areas of the exposure-sheet pane: a grid of
// 12-pixel rows and 60-pixel columns, column 0 beginning 30 pixels right of
// the content's left edge (the camera's place, column -1, lies before it).
// Content coordinates are widget coordinates minus the scroll position;
// rows count down from the content's top, the area's height.
#include <string>

#include "tscrollview.h"

// Keeps the scrolling areas of one pane in step.
class TXshScrollManager {
public:
  virtual ~TXshScrollManager() = default;
  virtual void scrollToX(int x) = 0;
  virtual void scrollToY(int y) = 0;
  virtual void scrollTo(const TPoint &p) = 0;
  // A positive dy scrolls towards row 0.
  virtual void scrollBy(int dy) = 0;
  virtual void updateScrollbars() = 0;
  // Scrolls just enough for the row to show.
  virtual void showFrame(int row) = 0;
};

class TXshCellViewer : public TScrollView {
public:
  static constexpr int rowHeight = 12, columnWidth = 60, columnOrigin = 30;

  // 1 x 1 at the widget's origin until the pane lays it out.
  TXshCellViewer(TWidget *parent, const std::string &name);
  ~TXshCellViewer() override;

  // Fills the rectangle with the background colour.
  virtual void drawCell(const TRect &rect, int row, int column);
  // Grid line left of each column and every cell of rows r0..r1 of the
  // columns the clip rectangle (content coordinates) meets.
  virtual void drawColumns(const TRect &clip, int r0, int r1);

  void repaint() override;
  // Middle-button panning moves an area only where the area says so.
  using TScrollView::scrollTo;
  void scrollTo(const TPoint &) override {}

  TXshScrollManager *getScrollManager() const { return m_scrollManager; }
  void setScrollManager(TXshScrollManager *manager) { m_scrollManager = manager; }
  // Repaints the strip of one column over the area's height.
  void invalidateColumn(int column);

  // The column under a content x (-1 the camera's place left of column 0).
  static int columnAt(int x) {
    return x >= columnOrigin ? (x - columnOrigin) / columnWidth : -1 - (columnOrigin - x) / columnWidth;
  }
  static int columnX(int column) { return columnOrigin + columnWidth * column; }
  // The row under a content y.
  int rowAt(int y) const { return (getLy() - 1 - y) / rowHeight; }
  // The bottom content y of a row.
  int rowBottom(int row) const { return getLy() - rowHeight * (row + 1); }
  // A cell's inside: without its left and bottom grid lines.
  TRect cellRect(int row, int column) const {
    int x = columnX(column), y = rowBottom(row);
    return TRect(x + 1, y + 1, x + columnWidth - 1, y + rowHeight - 1);
  }
  TPoint toContent(const TPoint &widgetPos) const { return widgetPos - getScrollPosition(); }
  // The clip rectangle of the repaint in content coordinates.
  TRect contentClip() const;

private:
  TXshScrollManager *m_scrollManager = nullptr;
};

// The blank corner above the frame numbers.
class TXshCellViewer11 final : public TXshCellViewer {
public:
  TXshCellViewer11(TWidget *parent, const std::string &name);
  void repaint() override { clear(); }
  void leftButtonDown(const TMouseEvent &) override {}
  void leftButtonUp(const TMouseEvent &) override {}
  void configureNotify(const TDimension &) override {}
  std::string getContextHelpReference(const TPoint &pos) override;
};

/*
 * Paints the grid that the exposure-sheet areas build on. A repaint converts its clip to content
 * coordinates, works out the rows it meets, draws the row lines and then lets drawColumns fill the
 * cells column by column. An area changes its look by overriding those virtual steps.
 */
#include "xshcellviewer.h"

#include "qkconsts.h"

TXshCellViewer::TXshCellViewer(TWidget *parent, const std::string &name) : TScrollView(parent, name) {
  TPoint origin = getPosition();
  setPlacement(TRect(origin.x, origin.y, origin.x, origin.y));
}

TXshCellViewer::~TXshCellViewer() = default;

TRect TXshCellViewer::contentClip() const {
  TRect clip;
  getClipRect(clip);
  const TPoint &s = getScrollPosition();
  return TRect(clip.x0 - s.x, clip.y0 - s.y, clip.x1 - s.x, clip.y1 - s.y);
}

void TXshCellViewer::drawCell(const TRect &rect, int, int) {
  setColor(getBackgroundColor());
  fillRect(rect);
}

void TXshCellViewer::drawColumns(const TRect &clip, int r0, int r1) {
  // The added width takes in one column past the edge: a clip ending at x 31 reaches column 1,
  // since columnAt(90) is 1.
  int c0 = columnAt(clip.x0), c1 = columnAt(clip.x1 + columnWidth - 1);
  for (int c = c0; c <= c1; ++c) {
    int x = columnX(c);
    setColor(QkConsts::Gray150);
    drawLine(TPoint(x, clip.y0), TPoint(x, clip.y1));
    for (int r = r0; r <= r1; ++r) drawCell(cellRect(r, c), r, c);
  }
}

void TXshCellViewer::repaint() {
  TRect clip = contentClip();
  if (clip.isEmpty()) return;
  int ly = getLy();
  // y grows upwards, so the clip's top edge gives the first row: with height 120, y 119 is row 0
  // and y 0 is row 9.
  int r0 = (ly - 1 - clip.y1) / rowHeight, r1 = (ly - 1 - clip.y0) / rowHeight;
  setColor(QkConsts::Gray150);
  for (int y = ly - rowHeight * (r1 + 1); y <= clip.y1; y += rowHeight)
    drawLine(TPoint(clip.x0, y), TPoint(clip.x1, y));
  drawColumns(clip, r0, r1);
}

void TXshCellViewer::invalidateColumn(int column) {
  int x = columnX(column) + getScrollPosition().x;
  invalidate(TRect(x, 0, x + columnWidth - 1, getLy()));
}

TXshCellViewer11::TXshCellViewer11(TWidget *parent, const std::string &name)
    : TXshCellViewer(parent, name) {
  setBackgroundColor(QkConsts::Gray210);
}

std::string TXshCellViewer11::getContextHelpReference(const TPoint &) {
  TWidget *parent = getParent();
  return parent ? parent->getContextHelpReference(TPoint()) : std::string();
}

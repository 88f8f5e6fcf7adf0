/*
 * Places the sons in order from the top left, moving x along a row and lowering top by the tallest
 * son when a row ends.
 */
#include "toolbarhost.h"

#include <algorithm>

void ToolbarHost::configureNotify(const TDimension &size) {
  int x = 2, top = size.ly - 3, rowHeight = 0;
  for (int i = 0; i < getSonCount(); ++i) {
    TWidget *son = getSon(i);
    bool space = dynamic_cast<Space *>(son) != nullptr;
    int w = space ? 0 : son->getLx(), h = space ? 8 : son->getLy();
    if (space) {
      // A space ends the row.
      if (x > 2) {
        top -= rowHeight;
        x = 2;
        rowHeight = 0;
      }
      top -= 8;
      continue;
    }
    // At a width of 100, buttons of 30 start at 2, 32 and 62; a fourth would reach 122, past 98,
    // and wraps. A son too wide for any row still gets placed, as x is 2 there.
    if (x > 2 && x + w > size.lx - 2) {
      top -= rowHeight;
      x = 2;
      rowHeight = 0;
    }
    son->setGeometry(TRect(x, top - h + 1, x + w - 1, top));
    x += w;
    rowHeight = std::max(rowHeight, h);
  }
}

#pragma once
// Helpers of the GUI tests that drive tools in a bare level viewer.
#include <cmath>
#include <vector>

#include "../toolkit/core/toolkitrun.h"
#include "tviewer.h"

namespace viewergui {

using namespace toolkitrun;

// World point (viewer fitted at zoom 1) to a viewer widget point (y up).
inline TPoint widgetPoint(const TPointD &p) {
  return TPoint(int(std::lround(p.x)) + 400, int(std::lround(p.y)) + 320);
}

inline Step moveStep(TViewer **viewer, TPointD p) {
  return [viewer, p] {
    TPoint q = widgetPoint(p);
    moveTo(*viewer, q.x, q.y);
    return true;
  };
}

// An 800 x 640 viewer in the shell.
inline TViewer *makeViewer(TWidget *parent) {
  auto *viewer = new TViewer(parent);
  viewer->setPlacement(TRect(10, 10, 809, 649));
  return viewer;
}

// Waits for the viewer on screen, then fits its view.
inline std::vector<Step> viewerShown(TViewer **viewer) {
  return {[viewer] { return ws::isVisible(windowOf(*viewer)) && (*viewer)->getLx() == 800; },
          [viewer] {
            (*viewer)->resetView();
            return true;
          },
          wait(300)};
}

// Steps that drag the mouse through world points.
inline void addDrag(std::vector<Step> &steps, TViewer **viewer, std::vector<TPointD> points) {
  steps.push_back(moveStep(viewer, points.front()));
  steps.push_back(wait(60));
  steps.push_back([] {
    press(1, true);
    return true;
  });
  steps.push_back(wait(40));
  for (size_t i = 1; i < points.size(); ++i) {
    steps.push_back(moveStep(viewer, points[i]));
    steps.push_back(wait(25));
  }
  steps.push_back([] {
    press(1, false);
    return true;
  });
  steps.push_back(wait(250));
}

}  // namespace viewergui

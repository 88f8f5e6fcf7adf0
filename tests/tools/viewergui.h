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

// The viewer's pixel over a world point.
inline uint32_t at(TWidget *viewer, const TPointD &world) {
  TPoint p = widgetPoint(world);
  return pixel(viewer, p.x, p.y);
}

// A step that moves the pointer over a widget point (y up), or over a world
// point.
inline Step moveStep(TViewer **viewer, TPoint p) {
  return [viewer, p] {
    moveTo(*viewer, p.x, p.y);
    return true;
  };
}

inline Step moveStep(TViewer **viewer, TPointD p) { return moveStep(viewer, widgetPoint(p)); }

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
          settled()};
}

// The waits of a drag, in ms: on the first point before the press, after
// the press, after each later point, and after the release.
struct DragPace {
  double settle = 60, pressed = 40, between = 25, released = 250;
};

// Steps that drag the left button through widget points (y up).
inline void addWidgetDrag(std::vector<Step> &steps, TViewer **viewer, const std::vector<TPoint> &points,
                          DragPace pace = {}) {
  steps.push_back(moveStep(viewer, points.front()));
  steps.push_back(wait(pace.settle));
  steps.push_back([] {
    press(1, true);
    return true;
  });
  steps.push_back(wait(pace.pressed));
  for (size_t i = 1; i < points.size(); ++i) {
    steps.push_back(moveStep(viewer, points[i]));
    steps.push_back(wait(pace.between));
  }
  steps.push_back([] {
    press(1, false);
    return true;
  });
  steps.push_back(wait(pace.released));
}

// Steps that drag the left button through world points.
inline void addDrag(std::vector<Step> &steps, TViewer **viewer, const std::vector<TPointD> &points,
                    DragPace pace = {}) {
  std::vector<TPoint> widget;
  for (const TPointD &p : points) widget.push_back(widgetPoint(p));
  addWidgetDrag(steps, viewer, widget, pace);
}

// Steps that ask the viewer to repaint (the pane around a viewer does it
// on stage changes), then wait for the paint.
inline void addRepaint(std::vector<Step> &steps, TViewer **viewer) {
  steps.push_back([viewer] {
    (*viewer)->invalidate();
    return true;
  });
  steps.push_back(settled());
}

// Repaints the viewer after a change of the drawing, as the pane around a
// viewer does on stage changes.
inline void showChange(TViewer *viewer) {
  notifyStageChange();
  viewer->invalidate();
}

}  // namespace viewergui

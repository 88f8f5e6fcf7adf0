#pragma once
// A ruler of the level view pane: the strip along the viewer's left side
// (it measures y) or top (it measures x), with ticks at the grid step and
// the scene's guides. Dragging from the ruler into the view makes a guide,
// dragging a guide back out past the ruler's outer edge removes it. The
// guides live in the scene's properties (saved with it): an edit marks the
// scene modified.
#include <vector>

#include "guidedrag.h"
#include "twidget.h"

class TViewer;

class Ruler final : public TWidget {
public:
  Ruler(TWidget *parent, TViewer *viewer, bool isYRuler);

  void draw() override;
  void configureNotify(const TDimension &size) override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  std::string getContextHelpReference(const TPoint &pos) override;
  std::wstring getTooltipString(const TPoint &pos) override;

  bool isYRuler() const { return m_isYRuler; }
  bool isDragging() const { return m_drag.isDragging(); }
  // The scene's guides of this ruler: x positions for the top ruler, y
  // positions for the left one.
  std::vector<double> &getGuides() const;

private:
  // The world coordinate of a point of the ruler along its axis.
  double toWorld(const TPoint &p) const;
  void changed(bool modified);

  TViewer *m_viewer;
  bool m_isYRuler;
  TGuideDrag m_drag;
};

#pragma once
// The layout tree of a room: vertical, horizontal and overlapped boxes whose
// leaves hold the frames of panes and toolbars. Rectangles are the toolkit's
// (y up, both ends included).
#include <memory>
#include <vector>

#include "tgeometry.h"

class TWidget;

class LayoutRegion {
public:
  // With a size (from the "size" attribute) the node keeps that width and
  // height in its boxes; without, it shares what is left.
  explicit LayoutRegion(int size = 0, bool fixed = false);
  virtual ~LayoutRegion() = default;
  virtual void setGeometry(const TRect &rect) = 0;

  // Before layout: (0, 0, size - 1, size - 1); after: the given rectangle.
  TRect m_rect;
  bool m_fixedWidth = false, m_fixedHeight = false;
};

class LayoutSimpleRegion final : public LayoutRegion {
public:
  LayoutSimpleRegion(TWidget *widget, int size, bool fixed)
      : LayoutRegion(size, fixed), m_widget(widget) {}
  // Stores the rectangle; the widget (not owned) gets it and repaints.
  void setGeometry(const TRect &rect) override;
  TWidget *m_widget;
};

class LayoutContainerRegion final : public LayoutRegion {
public:
  enum Kind { Vertical = 0, Horizontal = 1, Overlapped = 2 };
  LayoutContainerRegion(Kind kind, int size, bool fixed) : LayoutRegion(size, fixed), m_kind(kind) {}
  // Vertical and horizontal boxes give fixed children their size and share
  // the rest among the others, the remainder to the first child (top or
  // left). An overlapped box puts its first child in the lower right corner
  // (its size, or a third of the box wide, three quarters as high, 20
  // pixels from the edges) and every other child over the whole box.
  void setGeometry(const TRect &rect) override;
  void add(LayoutRegion *child) { m_children.emplace_back(child); }
  int getChildCount() const { return int(m_children.size()); }
  LayoutRegion *getChild(int i) const { return m_children[size_t(i)].get(); }

  Kind m_kind;

private:
  std::vector<std::unique_ptr<LayoutRegion>> m_children;
};

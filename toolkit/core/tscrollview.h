#pragma once
// TScrollView: the base of scrolling panes. Its scroll position is the
// widget's content offset: the amount by which the content is shifted right
// and up (a larger y shows content further down). It drives one vertical
// scroll bar, pans with the middle button and, between startAutopanning and
// stopAutopanning, scrolls while the pointer is held beyond its edges.
// Scrolling moves the sons' native windows with the content.
#include "tscrollbar.h"

class TScrollView : public TWidget {
public:
  TScrollView(TWidget *parent, const std::string &name);

  void middleButtonDown(const TMouseEvent &event) override;
  void middleButtonDrag(const TMouseEvent &event) override;
  // Applies the content size again, so that a resize keeps the position valid.
  void configureNotify(const TDimension &size) override;
  void onTimer(int ms) override;

  // Base: doScrollTo.
  virtual void scrollTo(const TPoint &pos);
  void scrollTo(int x, int y) { scrollTo(TPoint(x, y)); }
  // Called after each autopanning step with the pointer (y up, in the
  // view) so that a drag can follow it. Base: nothing.
  virtual void autopanningDrag(const TPoint &pos);

  // The bars are not owned (they are sons of the pane that made them). The
  // vertical bar gets an action scrolling the view; the horizontal one is
  // only kept.
  void setScrollbars(TScrollbar *horizontal, TScrollbar *vertical);
  TScrollbar *getHorizontalScrollbar() const { return m_hsb; }
  TScrollbar *getVerticalScrollbar() const { return m_vsb; }
  // Stores the size; with a vertical bar, sets its range (0, content height
  // - view height, page = content height; no thumb when the content fits)
  // and scrolls to keep the position inside it, then repaints the bar.
  void setContentSize(const TDimension &size);
  const TDimension &getContentSize() const { return m_contentSize; }
  // Sets the vertical bar from the scroll position without scrolling.
  void updateScrollbars();
  void onVsbChange(int value);
  void onHsbChange(int value);

  // Sets the content offset and moves every son's window by the change
  // (without repainting them; a son still inside the view is invalidated
  // with its first son), then invalidates the view.
  void doScrollTo(const TPoint &pos);
  void doScrollTo(int x, int y) { doScrollTo(TPoint(x, y)); }
  void doScrollTo_x(int x) { doScrollTo(TPoint(x, m_contentOffset.y)); }
  void doScrollTo_y(int y) { doScrollTo(TPoint(m_contentOffset.x, y)); }
  const TPoint &getScrollPosition() const { return m_contentOffset; }
  // Sets the content offset, copying the pixels that stay in view and
  // repainting only what comes into view (doScrollTo when sons' windows lie
  // in the view): for views whose painting depends on the content alone.
  void moveContentTo(const TPoint &pos);

  void startAutopanning();
  void stopAutopanning();
  bool isAutopanning() const { return m_autopanning; }
  // One autopanning tick at `ms` (the timer's clock) with the pointer at
  // `pointer` (y up, in the view): beyond an edge by d pixels the view
  // scrolls at d * d + 5 pixels a second (at most 600) away from that edge.
  void autopanTick(const TPoint &pointer, int ms);
  // The speed along one axis (pixels a second, signed) for a pointer
  // coordinate in a view of that extent.
  static int autopanSpeed(int coordinate, int extent);

private:
  TPoint m_panAnchor;
  TScrollbar *m_hsb = nullptr, *m_vsb = nullptr;
  TDimension m_contentSize;
  bool m_autopanning = false;
  long long m_accumulatorX = 0, m_accumulatorY = 0;  // thousandths of a pixel
  int m_lastTick = 0;
};

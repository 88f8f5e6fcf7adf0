#pragma once
// TScrollbar: the toolkit's own scroll bar: a value within [minimum,
// maximum] with a page size, a thumb, two repeat buttons and an action that
// is told every value the user makes. Coordinates along the bar are y up for
// a vertical bar, so the minimum puts the thumb at the top of a vertical bar
// and at the right end of a horizontal one; larger values move it down or
// left. The bar is horizontal exactly when it is wider than high.
#include "twidget.h"

// Told the new value; owned by the bar.
class TScrollbarGenericAction {
public:
  virtual ~TScrollbarGenericAction() = default;
  virtual void execute(int value) = 0;
};

// Calls a member of a target it does not own.
template <class T>
class TScrollbarAction final : public TScrollbarGenericAction {
public:
  using Method = void (T::*)(int);
  TScrollbarAction(T *target, Method method) : m_target(target), m_method(method) {}
  void execute(int value) override { (m_target->*m_method)(value); }

private:
  T *m_target;
  Method m_method;
};

class TScrollbar : public TWidget {
public:
  static constexpr int ButtonLength = 20;

  // 14 x 100 at the widget's origin; value 0 in [0, 100], page 50.
  TScrollbar(TWidget *parent, const std::string &name);
  ~TScrollbar() override;

  void repaint() override;
  // Below the low button: the low button (raising the value); above the
  // high one: the high button (lowering it); in the track outside the
  // thumb: the thumb jumps to centre on the pointer. Buttons repeat every
  // 50 ms, the first step one tick after the press.
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void configureNotify(const TDimension &size) override;
  void onTimer(int ms) override;

  // The value is clamped to [minimum, maximum]; nothing happens when all
  // four are already stored. Neither repaints nor calls the action.
  void setValue(int value, int minimum, int maximum, int page);
  int getValue() const { return m_value; }
  int getMinimum() const { return m_minimum; }
  int getMaximum() const { return m_maximum; }
  int getPage() const { return m_page; }
  // Takes the action (deleting the one held before, when it differs).
  void setAction(TScrollbarGenericAction *action);
  void setButtonIncrement(int increment) { m_increment = increment; }
  // Lets the low button push the value above the maximum and the high
  // button below the minimum (the range grows with it).
  void enableButtonOverflow(bool aboveMaximum, bool belowMinimum);
  bool isHorizontal() const { return m_horizontal; }

  // The thumb along the bar (pixels; y up on a vertical bar).
  struct Thumb {
    int position = 0, lowest = 0, highest = 0, length = 0;
  };
  const Thumb &getThumb() const { return m_thumb; }
  // The thumb of a bar `length` pixels long for these values: no thumb for
  // a page of 0 or less, a thumb filling the track when minimum >= maximum.
  static Thumb computeThumb(int length, int value, int minimum, int maximum, int page);

private:
  int along(const TMouseEvent &event) const;
  int barLength() const { return m_horizontal ? getLx() : getLy(); }
  void updatePositions();
  void valueFromThumb();
  void notify();
  void drawButton(bool low, bool pressed);

  Thumb m_thumb;
  int m_anchor = 0;
  int m_value = 0, m_minimum = 0, m_maximum = 100, m_page = 50;
  TScrollbarGenericAction *m_action = nullptr;
  bool m_lowPressed = false, m_highPressed = false;
  bool m_horizontal = false;
  bool m_overflowAbove = false, m_overflowBelow = false;
  int m_increment = 4;
};

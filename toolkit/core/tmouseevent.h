#pragma once
// A mouse (or pen) event as widgets receive it.
#include "tgeometry.h"

class TMouseEvent {
public:
  // The mouse-key flags of `m_buttons`.
  enum Flags { LeftButton = 0x01, RightButton = 0x02, ShiftKey = 0x04, CtrlKey = 0x08, MiddleButton = 0x10 };

  TPoint m_pos;        // in the receiving widget, y up
  int m_pressure = 0;  // 0 to 255: 255 for left-button mouse events, the pen's pressure
  int m_buttons = 0;   // Flags held at the event

  TMouseEvent() = default;
  TMouseEvent(int x, int y) : m_pos(x, y) {}
  explicit TMouseEvent(const TPoint &pos) : m_pos(pos) {}
  TMouseEvent(const TPoint &pos, int pressure, int buttons)
      : m_pos(pos), m_pressure(pressure), m_buttons(buttons) {}

  const TPoint &getPos() const { return m_pos; }
  // These read the keyboard as it is now, not the flags of the event.
  bool isCtrlPressed() const;
  bool isShiftPressed() const;
  bool isAltPressed() const;
};

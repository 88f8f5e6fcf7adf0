#pragma once
// The view tools: zoom ("T_Zoom"), pan ("T_Pan") and rotate ("T_Rotate").
// They change only the viewer's view, through TTool::Viewer, and work in the
// window coordinates of the mouse events (y up). Pan and rotate pass the
// pointer on at a bounded rate, carrying the movement in between.
#include "tgeometry.h"
#include "tstopwatch.h"
#include "ttool.h"

// A stopwatch whose clock tests may replace.
class ViewToolStopWatch {
public:
  // Milliseconds of a test clock; null goes back to the wall clock.
  static void setTestClock(const long long *milliseconds);

  void restart();
  void stop();
  long long getTotalTime() const;

private:
  TStopWatch m_watch;
  long long m_testStart = 0;
};

class ZoomTool final : public TTool {
public:
  ZoomTool();
  void leftButtonDown(const TPointD &, const TMouseEvent &event) override;
  void leftButtonDrag(const TPointD &, const TMouseEvent &event) override;
  void leftButtonUp(const TPointD &, const TMouseEvent &event) override;
  void rightButtonDown(const TPointD &, const TMouseEvent &event) override;
  void draw() override;
  int getTargetType() const override { return 2; }
  int getCursorId() const override { return 30; }

  bool isPressed() const { return m_pressed; }

private:
  int m_lastY = 0;
  TPoint m_pressPoint;
  bool m_pressed = false;
};

class PanTool final : public TTool {
public:
  // The least time between two pans, in milliseconds.
  static const int Period = 10;

  PanTool();
  void leftButtonDown(const TPointD &, const TMouseEvent &event) override;
  void leftButtonDrag(const TPointD &, const TMouseEvent &event) override;
  void leftButtonUp(const TPointD &, const TMouseEvent &event) override;
  int getTargetType() const override { return 2; }
  int getCursorId() const override { return 17; }

private:
  ViewToolStopWatch m_stopWatch;
  TPoint m_lastPoint;
};

class RotateTool final : public TTool {
public:
  // The least time between two rotations or tilts, in milliseconds.
  static const int Period = 50;

  RotateTool();
  void leftButtonDown(const TPointD &, const TMouseEvent &event) override;
  void leftButtonDrag(const TPointD &, const TMouseEvent &event) override;
  void leftButtonUp(const TPointD &, const TMouseEvent &event) override;
  void draw() override;
  int getTargetType() const override { return 2; }
  int getCursorId() const override { return 22; }

  // The signed angle in degrees swept around the centre from `from` to
  // `to`, within +-90; 0 when either lies on the centre.
  static double sweptAngle(const TPointD &centre, const TPointD &from, const TPointD &to);

private:
  ViewToolStopWatch m_stopWatch;
  TPointD m_lastPoint;
  TPointD m_centre;
  bool m_pressed = false;
};

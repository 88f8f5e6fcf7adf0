#pragma once
// The base of every tool: one static object per tool class, registered with
// the tool manager under its tool id ("T_Pen") by bind(). The level viewer
// drives the current tool with its mouse, key and focus events; positions
// are world coordinates, y up.
#include <string>

#include "tgeometry.h"
#include "timage.h"

class TIconToggle;
class TMouseEvent;
class TPropertyGroup;
class TStroke;

class TTool {
public:
  // The work area that drives a tool: coordinates, view changes, direct
  // feedback drawing, repaints and picking. The level viewer implements it.
  class Viewer {
  public:
    virtual ~Viewer() = default;
    virtual bool areSketchesVisible() const = 0;
    virtual void enableIme(bool on) = 0;
    // The view follows the camera.
    virtual bool isCameraView() const = 0;
    // Depth change for a window displacement.
    virtual double windowDeltaToZ(const TPointD &delta) const = 0;
    // Widget point (y up) to the tool's object coordinates.
    virtual TPointD winToWorld(const TPoint &p) const = 0;
    // Object point to native window coordinates (y down).
    virtual TPoint worldToWin(const TPointD &p) const = 0;
    // Draw straight into the front buffer, in the tool's object coordinates.
    virtual void beginFrontDraw() = 0;
    virtual void endFrontDraw() = 0;
    virtual void makeCurrent() = 0;
    virtual void updateViewAffine() = 0;
    virtual void zoom(const TPoint &center, double factor) = 0;
    virtual void pan(const TPoint &delta) = 0;
    virtual void rotate(double degrees) = 0;
    virtual void tilt(double aboutVertical, double aboutHorizontal) = 0;
    virtual bool is3DView() const = 0;
    // Window position of the world origin.
    virtual TPoint getViewCenter() const = 0;
    // Repaints the part of the window that shows the rectangle.
    virtual void invalidate(TTool *tool, const TRectD &rect) = 0;
    // The first GL name the tool draws under the widget point, -1 if none.
    virtual int pick(const TPoint &p) = 0;
    virtual TIconToggle *getSketchToggle() = 0;
  };

  explicit TTool(const std::string &name) : m_name(name) {}
  virtual ~TTool() = default;
  TTool(const TTool &) = delete;
  TTool &operator=(const TTool &) = delete;

  virtual void leftButtonDown(const TPointD &, const TMouseEvent &) {}
  virtual void leftButtonDrag(const TPointD &, const TMouseEvent &) {}
  virtual void leftButtonUp(const TPointD &, const TMouseEvent &) {}
  virtual void onFocusChange(bool) {}
  virtual void rightButtonDown(const TPointD &, const TMouseEvent &) {}
  virtual void mouseMove(const TPointD &, const TMouseEvent &) {}
  // False lets the viewer handle the key itself.
  virtual bool keyDown(int, unsigned, const TPoint &) { return false; }
  // The tool became, or stops being, the current one.
  virtual void onActivate() {}
  virtual void onDeactivate() {}
  // The current image, level or frame changed.
  virtual void onImageChanged() {}
  virtual void onEnter() {}
  virtual void onLeave() {}
  virtual void draw() {}
  virtual TPropertyGroup *getProperties(int) { return nullptr; }
  virtual bool onPropertyChanged(std::string) { return false; }
  // 0 the current image, 1 the current pegbar, 2 the view only.
  virtual int getTargetType() const = 0;
  virtual int getCursorId() const { return 0; }

  // The application's current image; the second makes an empty vector
  // drawing in the current cell when it has none.
  static TImageP getCurrentImage();
  static TImageP getOrCreateCurrentImage();

  // Registers the tool under its name for an image kind (-1: any kind).
  void bind(int targetType);
  std::string getName() const { return m_name; }

  // Through the bound viewer; harmless without one.
  void invalidate(const TRectD &rect);
  // Draws the tool for picking (m_picking set) and answers the first name
  // under the point, -1 when none.
  int pick(const TPoint &p);
  bool areSketchesVisible() const;
  // False only for a sketch stroke while sketches are hidden.
  bool isStrokeVisible(const TStroke *stroke) const;
  // Switches the viewer's sketch toggle on when it is off.
  void showSketches();

  Viewer *m_viewer = nullptr;
  bool m_picking = false;

private:
  std::string m_name;
};

// Every level viewer repaints whole: an all-zero TStageChange to the
// observers. Tools call it after each edit that changes the drawing.
void notifyStageChange();

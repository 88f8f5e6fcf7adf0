#pragma once
// The base of every tool: one static object per tool class, registered with
// the tool manager under its tool id ("T_Pen") by bind(). The level viewer
// drives the current tool with its mouse, key and focus events; positions
// are world coordinates, y up.
#include <string>

#include "tgeometry.h"

class TMouseEvent;
class TPropertyGroup;

class TTool {
public:
  // The work area that drives a tool (defined by the viewer).
  class Viewer;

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

  // Registers the tool under its name for an image kind (-1: any kind).
  void bind(int targetType);
  std::string getName() const { return m_name; }

  Viewer *m_viewer = nullptr;
  bool m_picking = false;

private:
  std::string m_name;
};

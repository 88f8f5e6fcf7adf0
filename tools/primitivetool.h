#pragma once
// The shape tool ("T_Primitive", and the look-alikes "T_Square",
// "T_Ellipse", "T_Polyline"): rectangles, circles, ellipses and polylines
// drawn into the current vector image, or as the motion path being edited.
// Each shape turns the gesture into a preview and, at its end, into one
// stroke of quadratic chunks of the chosen thickness with one undo record.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "createdframes.h"
#include "primitivegeometry.h"
#include "tpixel.h"
#include "tproperty.h"
#include "ttool.h"

class PrimitiveTool;

class Primitive {
public:
  Primitive(PrimitiveTool *tool, TDoubleProperty *thickness) : m_tool(tool), m_thickness(thickness) {}
  // The shape's string-table key.
  virtual std::string getName() const = 0;
  virtual ~Primitive() = default;
  virtual void leftButtonDown(const TPointD &, const TMouseEvent &) {}
  virtual void leftButtonDrag(const TPointD &, const TMouseEvent &) {}
  virtual void leftButtonUp(const TPointD &, const TMouseEvent &) {}
  virtual void rightButtonDown(const TPointD &, const TMouseEvent &) {}
  virtual void mouseMove(const TPointD &, const TMouseEvent &) {}
  virtual void onEnter() {}
  virtual void draw() {}
  virtual void onActivate() {}
  virtual void onDeactivate() {}

  bool isActive() const { return m_active; }
  // Takes away the cells and drawings an unfinished gesture made while they
  // are still empty.
  void dropCreated();

protected:
  // Sets the preview colour; at a press also refuses (active false) a
  // current style that draws no strokes. Spline mode draws red, any style.
  void checkStyle(bool atPress);
  // The current drawing, made in an empty cell (the cells and frames made
  // are kept for the gesture's undo); none ends the press.
  bool takeImage();
  // Builds the stroke and adds it with its undo record, which takes away
  // the cells and frames the gesture made (or makes it the motion path);
  // sketchStyle lets a sketch stroke show the sketches.
  void commit(const std::vector<TThickPoint> &points, bool closed, bool showSketch);
  double thickness() const { return m_thickness->getValue(); }

  PrimitiveTool *m_tool;
  TDoubleProperty *m_thickness;
  bool m_active = false;
  TPixelRGBM32 m_color = TPixelRGBM32::Black;
  std::vector<ToolUtils::CreatedFrame> m_created;
};

// A shape made by one press, drag and release, closed at the release.
class DragPrimitive : public Primitive {
public:
  using Primitive::Primitive;
  void leftButtonDown(const TPointD &p, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &p, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &p, const TMouseEvent &e) override;
  void mouseMove(const TPointD &p, const TMouseEvent &e) override;
  void onEnter() override { checkStyle(false); }

protected:
  virtual void start(const TPointD &p) = 0;
  virtual void drag(const TPointD &p, const TMouseEvent &e) = 0;
  // The stroke's points at the release.
  virtual std::vector<TThickPoint> points() const = 0;
};

// A shape inside the box the drag spans (Shift: square, Alt: from the centre).
class BoxPrimitive : public DragPrimitive {
public:
  using DragPrimitive::DragPrimitive;

protected:
  void start(const TPointD &p) override;
  void drag(const TPointD &p, const TMouseEvent &e) override;

  PrimitiveGeometry::Box m_box{0, 0, 0, 0};
  TPointD m_start;
};

class RectanglePrimitive final : public BoxPrimitive {
public:
  using BoxPrimitive::BoxPrimitive;
  std::string getName() const override { return "W_ToolOptions_ShapeRect"; }
  void draw() override;

private:
  std::vector<TThickPoint> points() const override;
};

class CirclePrimitive final : public DragPrimitive {
public:
  using DragPrimitive::DragPrimitive;
  std::string getName() const override { return "W_ToolOptions_ShapeCircle"; }
  void draw() override;

private:
  void start(const TPointD &p) override;
  void drag(const TPointD &p, const TMouseEvent &e) override;
  std::vector<TThickPoint> points() const override;

  TPointD m_centre;
  double m_radius = 0;
};

class EllipsePrimitive final : public BoxPrimitive {
public:
  using BoxPrimitive::BoxPrimitive;
  std::string getName() const override { return "W_ToolOptions_ShapeEllipse"; }
  void draw() override;

private:
  std::vector<TThickPoint> points() const override;
};

class MultiLinePrimitive final : public Primitive {
public:
  MultiLinePrimitive(PrimitiveTool *tool, TDoubleProperty *thickness);
  std::string getName() const override { return "W_ToolOptions_ShapePolyline"; }
  void leftButtonDown(const TPointD &p, const TMouseEvent &e) override;
  void rightButtonDown(const TPointD &p, const TMouseEvent &e) override;
  void mouseMove(const TPointD &p, const TMouseEvent &e) override;
  void onEnter() override { checkStyle(false); }
  void onActivate() override;
  void draw() override;

  const PrimitiveGeometry::PolylineGesture &getGesture() const { return m_gesture; }

private:
  bool endLine(const std::vector<TPointD> &vertices, bool closed);

  PrimitiveGeometry::PolylineGesture m_gesture;
  double m_pixelSize2 = 0;
};

class PrimitiveTool : public TTool {
public:
  explicit PrimitiveTool(const std::string &id);
  ~PrimitiveTool() override;

  void leftButtonDown(const TPointD &p, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &p, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &p, const TMouseEvent &e) override;
  void rightButtonDown(const TPointD &p, const TMouseEvent &e) override;
  void mouseMove(const TPointD &p, const TMouseEvent &e) override;
  void onActivate() override;
  void onDeactivate() override;
  void onEnter() override;
  void draw() override;
  TPropertyGroup *getProperties(int) override { return &m_group; }
  bool onPropertyChanged(std::string) override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 6; }

  void addPrimitive(Primitive *primitive);
  Primitive *getCurrentPrimitive() const { return m_current; }
  TDoubleProperty &getThickness() { return m_thickness; }
  TEnumProperty &getShapeType() { return m_shapeType; }

private:
  // Passes a button event to the current shape and repaints.
  void forward(void (Primitive::*handler)(const TPointD &, const TMouseEvent &), const TPointD &p,
               const TMouseEvent &e);

  Primitive *m_current = nullptr;
  std::map<std::wstring, std::unique_ptr<Primitive>> m_primitives;
  TDoubleProperty m_thickness;
  TEnumProperty m_shapeType;
  TPropertyGroup m_group;
  std::wstring m_currentName;
  bool m_built = false;
};

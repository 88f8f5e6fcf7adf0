#pragma once
// The eraser, "T_Eraser": while the left button is held a disk deletes the
// strokes under it and cuts those crossing its edge, keeping the parts
// outside. One press-to-release gesture is one undo step bringing back the
// strokes, with their ids, and the fills.
#include <vector>

#include "tgeometry.h"
#include "tproperty.h"
#include "tvectorimage.h"
#include "ttool.h"

class UndoEraser;

namespace EraserMath {
// The disk's radius for the size option.
double radius(double size);
}  // namespace EraserMath

class EraserTool final : public TTool {
public:
  EraserTool();
  ~EraserTool() override;

  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  void onActivate() override;
  void onEnter() override;
  void onLeave() override;
  void draw() override;
  TPropertyGroup *getProperties(int targetType) override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override { return 9; }

  double getRadius() const { return m_radius; }
  void setPixelSize2(double pixelSize2) { m_pixelSize2 = pixelSize2; }

private:
  // Starts the gesture's record on the image (a new one when the current
  // vector image changed during the drag).
  void begin(const TVectorImageP &image);
  void finish();
  void erase(const TVectorImageP &image, const TPointD &c, double r);

  TRangeProperty<double> m_size;
  TPropertyGroup m_properties;
  double m_radius = -1, m_pixelSize2 = 1, m_accumulator = 0;
  TPointD m_lastPoint, m_pos;
  bool m_pressed = false;
  UndoEraser *m_undo = nullptr;
  TVectorImageP m_image;
  std::vector<int> m_indexMap;
};

#pragma once
// The level arrow, "T_LevelArrow": moves, rotates, scales or mirrors the
// drawing of the current frame by handles on the camera frame; at the
// release every other vector drawing of the level gets the same transform,
// one undo step. Arrow keys nudge the level by one unit.
#include "editposition.h"
#include "tgeometry.h"
#include "tlevel.h"
#include "tpixel.h"
#include "tregion.h"
#include "ttool.h"
#include "tundo.h"
#include "tvectorimage.h"

#include <utility>
#include <vector>

// The handles of the transform box b, px being one screen pixel: a black
// ring on the upper right corner (while rotating, a ring at the pointer
// with a line to the pivot instead), grey squares at the middle of the
// right and top sides and at the lower left corner, grey crosses at the
// middle of the left and bottom sides.
void drawTransformHandles(const TRectD &b, double px, bool rotating, const TPointD &pointer, const TPointD &pivot);

// The one-unit nudge of an arrow key (18 left, 19 right, 20 up, 21 down);
// false for any other key.
bool arrowKeyNudge(int key, TPointD &d);

// A transform of every vector drawing of a level. Each drawing is kept as
// it was before and after, strokes and fills: undo and redo put those back,
// since applying the inverse (or the whole drag at once) would not give the
// same numbers back.
class UndoLevelTransform final : public TUndo {
public:
  // A drawing's strokes, in a drawing that never computes its regions,
  // and the fill of each region it had, by the region's id.
  struct Kept {
    TVectorImageP strokes;
    std::vector<std::pair<TRegionId, int>> fills;
    bool computed = false;  // the drawing had its regions
    static Kept of(const TVectorImageP &image);
    explicit operator bool() const { return bool(strokes); }
  };
  struct Drawing {
    TFrameId fid;
    Kept before, after;
  };
  UndoLevelTransform(const EditPosition &position, const TLevelP &level, std::vector<Drawing> drawings)
      : m_position(position), m_level(level), m_drawings(std::move(drawings)) {}
  int getSize() const override;
  void undo() const override { put(false); }
  void redo() const override { put(true); }

private:
  void put(bool after) const;

  EditPosition m_position;
  TLevelP m_level;
  std::vector<Drawing> m_drawings;
};

class LevelArrowTool final : public TTool {
public:
  enum Handle { None = 0, Rotate = 1, Scale = 2, ScaleX = 3, ScaleY = 4, MirrorX = 5, MirrorY = 6 };

  LevelArrowTool();
  void leftButtonDown(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonDrag(const TPointD &pos, const TMouseEvent &e) override;
  void leftButtonUp(const TPointD &pos, const TMouseEvent &e) override;
  void mouseMove(const TPointD &pos, const TMouseEvent &e) override;
  bool keyDown(int key, unsigned modifiers, const TPoint &pos) override;
  void onActivate() override;
  void onImageChanged() override { updateBox(); }
  void draw() override;
  int getTargetType() const override { return 0; }
  int getCursorId() const override;

  // The handle at p on the box, for a pixel size (0 when none).
  int handleAt(const TPointD &p) const;
  int getHandle() const { return m_handle; }
  const TRectD &getBox() const { return m_box; }
  const TAffine &getAccumulated() const { return m_accumulated; }
  void setPixelSize(double pixelSize) { m_pixelSize = pixelSize; }

private:
  void updateBox();
  void transformCurrent(const TAffine &t);
  void commit(const TAffine &t);
  void finish();

  // The current drawing as the gesture found it.
  void keepStart();

  TPointD m_lastPos, m_pos;
  TAffine m_accumulated;
  UndoLevelTransform::Kept m_start;
  bool m_dragging = false, m_dragArmed = false;
  bool m_moved = false;  // the drag made a step
  int m_handle = None;
  TRectD m_box;
  double m_pixelSize = 1;
};

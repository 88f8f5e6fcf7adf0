#pragma once
// What the vector tools share: undo records for edits of the strokes of the
// current vector image, the keeping and restoring of the fills of regions
// around an edit, joining strokes, and small OpenGL drawing aids.
//
// Records follow the undo convention: the tool changes the image first,
// then hands the record to TUndoManager. Each record keeps the edit
// position and makes it current again before it reads the current image;
// strokes are found again by id, regions by TRegionId. When the image is no
// longer a vector image or the stroke is gone, undo and redo do nothing.
#include <memory>
#include <utility>
#include <vector>

#include "createdframes.h"
#include "editposition.h"
#include "tgeometry.h"
#include "tpixel.h"
#include "tregion.h"
#include "tthickpoint.h"
#include "tundo.h"
#include "tvectorimage.h"

class TStroke;

namespace ToolUtils {

class EditFills;

struct RegionStyle {
  TRegionId m_regionId;
  int m_style = 0;
};
using RegionStyles = std::vector<RegionStyle>;

// Commits an edit of the current image (or motion path) and marks the scene
// modified, whatever frame was edited.
void commitEdit();
// commitEdit, then the stage shows the change.
void commitEditAndShow();

// Makes the edit position current again and answers its vector image (null
// when the current image is not one).
TVectorImageP imageAt(const EditPosition &position);

// The stroke of a record: the single style-3 stroke of a motion path being
// edited, else the stroke with that id; null when gone.
TStroke *findStroke(const TVectorImageP &image, int strokeId);

// One stroke's control points before and after an edit. Part of the two
// records below, not used alone.
class UndoModifyStroke : public TUndo {
public:
  // Built before the stroke changes.
  explicit UndoModifyStroke(TStroke *stroke);
  int getSize() const override;
  void undo() const override;
  void redo() const override;
  void onAdd() override;

  int getStrokeId() const { return m_strokeId; }
  const EditPosition &getPosition() const { return m_position; }
  // Give the stroke of the image its points without updating the regions;
  // answer its index, -1 when it is gone.
  int reshapeBefore(const TVectorImageP &image) const { return reshape(image, m_before, m_beforeSelfLoop); }
  int reshapeAfter(const TVectorImageP &image) const { return reshape(image, m_after, m_afterSelfLoop); }

protected:
  int reshape(const TVectorImageP &image, const std::vector<TThickPoint> &points, bool selfLoop) const;
  void restore(const std::vector<TThickPoint> &points, bool selfLoop) const;

  std::vector<TThickPoint> m_before, m_after;
  bool m_beforeSelfLoop = false, m_afterSelfLoop = false;
  EditPosition m_position;
  int m_strokeId = -1;
};

// A reshaped stroke and the fills of the drawing it changed (EditFills):
// those before the change are taken at construction and given back by
// undo, those after it (at onAdd) by redo, whatever the regions inherited
// on the way.
class UndoModifyStrokeAndPaint final : public UndoModifyStroke {
public:
  explicit UndoModifyStrokeAndPaint(TStroke *stroke);
  ~UndoModifyStrokeAndPaint() override;
  int getSize() const override;
  void undo() const override;
  void redo() const override;
  void onAdd() override;

private:
  std::unique_ptr<EditFills> m_fills;
};

// Several reshaped strokes, undone as one step with one region update;
// fills kept as above.
class UndoModifyListStroke final : public TUndo {
public:
  explicit UndoModifyListStroke(const std::vector<TStroke *> &strokes);
  ~UndoModifyListStroke() override;
  int getSize() const override;
  void undo() const override;
  void redo() const override;
  void onAdd() override;

private:
  void put(bool after) const;

  std::vector<std::unique_ptr<UndoModifyStroke>> m_records;
  std::unique_ptr<EditFills> m_fills;
};

// A stroke added by drawing. Built after the stroke was added, with the
// fills taken before it was added (EditFills of the image then); keeps
// those the stroke changed, and takes the cells and frames the edit changed
// and made for the drawing it went into: undo gives the cells back and
// takes the frames away with the stroke, redo makes them again.
class UndoPencil final : public TUndo {
public:
  UndoPencil(TStroke *stroke, EditFills fillsBefore, std::vector<CreatedFrame> created = {});
  ~UndoPencil() override;
  int getSize() const override;
  void undo() const override;
  void redo() const override;

private:
  EditPosition m_position;
  int m_strokeId;
  std::unique_ptr<TStroke> m_stroke;
  std::unique_ptr<EditFills> m_fills;
  std::vector<CreatedFrame> m_created;
};

// The motion path being edited replaced by another. Built before the change.
class UndoPath final : public TUndo {
public:
  UndoPath();
  int getSize() const override { return int(sizeof(*this)); }
  void undo() const override;
  void redo() const override;
  void onAdd() override;

private:
  void put(const TStroke *stroke) const;

  EditPosition m_position;
  std::unique_ptr<TStroke> m_before, m_after;
};

// Keeps the fills of the regions whose box touches either rectangle (an
// empty rectangle touches nothing). Nothing for an image whose regions were
// never computed.
void saveRegionStyles(const TVectorImageP &image, RegionStyles *out, const TRectD &a, const TRectD &b);
// Keeps the fills of the regions lying inside the rectangle.
void saveRegionStylesInRect(const TVectorImageP &image, RegionStyles *out, const TRectD &r);
// Keeps the fills of every region of the drawing.
void saveAllRegionStyles(const TVectorImageP &image, RegionStyles *out);
// One region's fill: its style is the first non-zero style of its edges
// (0 when none), and all its edges are set to it.
void addRegionStyle(TRegion *region, RegionStyles *out);
// The recursive parts: addRegionStyle, then the same for its sub-regions,
// depth first.
void addRegionStyles(TRegion *region, RegionStyles *out);
void addRegionStylesInRect(TRegion *region, RegionStyles *out, const TRectD &r);
// Gives the saved regions, found by id, their styles back (after
// recomputing the regions).
void restoreRegionStyles(const TVectorImageP &image, const RegionStyles &styles);
// The fills saveAllRegionStyles kept before strokes were merged in, given
// back once they are taken out: none kept (the regions never found, or
// none) leaves every region the merge found unfilled.
void restoreAllRegionStyles(const TVectorImageP &image, const RegionStyles &styles);

// One stroke through the control points of the strokes in order (null ones
// skipped), whose shared end and start points appear once. Owned by the
// caller.
TStroke *mergeStrokes(const std::vector<TStroke *> &strokes);

void drawStippledRect(const TRectD &rect, const TPixelRGBM32 &color, unsigned short pattern);
// A filled square of half side 2r.
void drawSquare(const TPointD &center, double r);
// A segment from the start point along scale x the direction, with a
// triangular head.
void drawArrow(const std::pair<TPointD, TPointD> &startAndDirection, double scale);

}  // namespace ToolUtils

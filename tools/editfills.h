#pragma once
// The fills an edit of a drawing's strokes can change, as its undo record
// keeps them. Taken whole before the edit and after it; then each side
// keeps only the fills of the regions the edit changed, so that a record
// stays as small as the edit however many regions the drawing has.
//
// A region that the other side has too with the same fill is left out on
// both sides: one the edit's region updates kept, or one they made again
// from the same pieces of the same strokes. The region update that undo or
// redo runs keeps it or makes it again from those pieces with the fill of
// the region they bounded. Regions with a piece of no length (an end closed
// by its thickness onto a point of the same parameter), or meeting one at
// an end of a piece, stay in the record: the region update can't tell their
// sides apart.
#include <memory>

#include "toolutils.h"
#include "tvectorimage.h"

namespace ToolUtils {

class EditFills {
public:
  EditFills();
  // Takes every fill of the image before the edit (nothing when its
  // regions were never computed).
  explicit EditFills(const TVectorImageP &image);
  ~EditFills();
  EditFills(EditFills &&) noexcept;
  EditFills &operator=(EditFills &&) noexcept;

  // After the edit: takes the fills the image has now and keeps on each
  // side only those of the regions the edit changed. Once.
  void takeAfter(const TVectorImageP &image);

  // Whether the drawing had any region before (after) the edit: where the
  // whole fill lists were not empty.
  bool hadBefore() const { return m_hadBefore; }
  bool hadAfter() const { return m_hadAfter; }
  // The kept fills of each side (before takeAfter, every fill before).
  const RegionStyles &before() const;
  const RegionStyles &after() const { return m_after; }

  // Bytes held once takeAfter ran.
  int getSize() const;

private:
  struct Faces;
  std::unique_ptr<Faces> m_faces;  // the regions before the edit, until takeAfter
  RegionStyles m_before, m_after;
  bool m_hadBefore = false, m_hadAfter = false;
};

}  // namespace ToolUtils

#pragma once
// The fills an edit of a drawing's strokes can change, as its undo record
// keeps them: those of the regions the edit's region updates dropped (as
// they were before it) and of those they made (as they are after it), told
// by the image while the edit runs, so that a record and its making stay as
// small as the edit however many regions the drawing has.
//
// A region dropped and one made again from the same pieces of the same
// strokes with the same fill are left out on both sides: the region update
// that undo or redo runs makes it again from those pieces with the fill of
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
  // Before the edit: watches the image's regions until takeAfter (nothing
  // when they were never computed).
  explicit EditFills(const TVectorImageP &image);
  ~EditFills();
  EditFills(EditFills &&) noexcept;
  EditFills &operator=(EditFills &&) noexcept;

  // After the edit: keeps on each side the fills of the regions the edit
  // changed (every fill after when no regions were watched). Once.
  void takeAfter(const TVectorImageP &image);

  // Whether the drawing had any region before (after) the edit: where the
  // whole fill lists were not empty.
  bool hadBefore() const { return m_hadBefore; }
  bool hadAfter() const { return m_hadAfter; }
  // The kept fills of each side, once takeAfter ran.
  const RegionStyles &before() const { return m_before; }
  const RegionStyles &after() const { return m_after; }

  // Bytes held once takeAfter ran.
  int getSize() const;

private:
  struct Faces;
  struct Watch;
  std::unique_ptr<Watch> m_watch;  // of the image's regions, until takeAfter
  RegionStyles m_before, m_after;
  bool m_hadBefore = false, m_hadAfter = false;
};

}  // namespace ToolUtils

#pragma once
// The cells and level frames an edit makes when it draws where there was
// no drawing (TTool::getOrCreateCurrentImage), so that its undo gives back
// the cells before it and takes away the frames it made, nothing else, and
// its redo puts back the same drawings.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "columnkeys.h"
#include "tfilepath.h"
#include "timage.h"
#include "tpegbar.h"
#include "txshcell.h"
#include "txshcolumn.h"
#include "txshlevel.h"

struct TPegbarParams;

namespace ToolUtils {

// A cell (row >= 0) the edit changed from m_before to (m_level, m_frameId),
// or a level frame alone (row -1) it made. m_made: the frame is new, its
// drawing m_image. A level alone (row -1, not m_made) is one of the cast
// that the undo keeps there. m_kept: the first drawing of a level made in an
// empty column, which the undo leaves and the redo puts back where missing.
// m_keys: the keys of column m_column's pegbar (row -1, no level) that the
// layout update changed, before and after. m_root (row -1, no level): the
// root's slots, columns and column keys before and after, by value, for an
// edit in a sub-sheet, whose making rebuilds the root's layout; at the root,
// its slots alone, where the making's layout update filled or emptied one.
struct PegbarKeys;
struct RootLayout;
struct RootLayouts;
struct CreatedFrame {
  int m_row = -1;
  int m_column = -1;
  TXshLevelP m_level;
  TFrameId m_frameId;
  TXshCell m_before;
  bool m_made = true;
  TImageP m_image;
  bool m_kept = false;
  std::shared_ptr<const PegbarKeys> m_keys = nullptr;
  std::shared_ptr<const RootLayouts> m_root = nullptr;
};

// Watches the sheet or the current level while an edit makes a drawing at
// the current cell or level frame: built before, asked after. The first
// drawing of a new level made in an empty column is kept: it stays.
// It keeps what the making can change: the cells of the drawn column and,
// at the root, of the three the layout rebuilds; of the other columns only
// which column is where. In a sub-sheet it keeps the root by value besides:
// the making rebuilds the root's layout there too (a drawing added to the
// main level is laid out in the root's main column).
class CreationRecorder {
public:
  CreationRecorder();
  // The cells changed and frames made since construction.
  std::vector<CreatedFrame> created() const;

private:
  struct Column {
    TXshColumnP column;
    bool copied = false;
    std::vector<TXshCell> cells;  // when copied
  };
  bool m_active = false;
  int m_row = -1, m_column = -1;
  bool m_emptyColumn = false;
  std::vector<Column> m_columns;
  // The frames of the levels the making can add to, and the cast (held:
  // the making's update may let go of a level).
  std::vector<std::pair<TXshLevelP, std::vector<TFrameId>>> m_frames;
  std::vector<TXshLevelP> m_cast;
  // The keys of the root's column pegbars.
  ColumnKeys m_keyed;
  // The root before, in a sub-sheet.
  std::shared_ptr<const RootLayout> m_root;
  bool inCast(const TXshLevel *level) const;
  TXshLevelP m_level;
};

// The bytes a record of these keeps: the entries, and the root's cells
// copied.
int heldBytes(const std::vector<CreatedFrame> &created);

// No drawing, or a vector drawing without strokes.
bool isEmptyDrawing(const TImageP &image);

// Gives the cells their state before the edit where they still show what
// it left, and takes away the frames it made while they are empty; a cell
// showing a made frame that is not empty stays, and so does a kept one.
// The levels of the cast before the edit stay in it.
void removeCreatedFrames(const std::vector<CreatedFrame> &created);

// The other way, for a redo: the frames made come back with the same
// drawings where they are missing, and the cells that show their state
// before the edit show what it left.
void restoreCreatedFrames(const std::vector<CreatedFrame> &created);

}  // namespace ToolUtils

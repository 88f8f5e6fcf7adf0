#pragma once
// The cells and level frames an edit makes when it draws where there was
// no drawing (TTool::getOrCreateCurrentImage), so that its undo gives back
// the cells before it and takes away the frames it made, nothing else.
#include <utility>
#include <vector>

#include "tfilepath.h"
#include "timage.h"
#include "txshcell.h"
#include "txshlevel.h"

namespace ToolUtils {

// A cell (row >= 0) the edit changed from m_before to (m_level, m_frameId),
// or a level frame alone (row -1) it made. m_made: the frame is new.
struct CreatedFrame {
  int m_row = -1;
  int m_column = -1;
  TXshLevelP m_level;
  TFrameId m_frameId;
  TXshCell m_before;
  bool m_made = true;
};

// Watches the sheet or the current level while an edit makes a drawing at
// the current cell or level frame: built before, asked after. The first
// drawing of a level made in an empty column is not counted: it stays.
class CreationRecorder {
public:
  CreationRecorder();
  // The cells changed and frames made since construction.
  std::vector<CreatedFrame> created() const;

private:
  bool m_active = false;
  int m_column = -1;
  bool m_emptyColumn = false;
  // The sheet's cells by column, and the frames of every level before.
  std::vector<std::vector<TXshCell>> m_cells;
  std::vector<std::pair<TXshLevelP, std::vector<TFrameId>>> m_frames;
  TXshLevelP m_level;
};

// No drawing, or a vector drawing without strokes.
bool isEmptyDrawing(const TImageP &image);

// Gives the cells their state before the edit where they still show what
// it left, and takes away the frames it made while they are empty; a cell
// showing a made frame that is not empty stays.
void removeCreatedFrames(const std::vector<CreatedFrame> &created);

}  // namespace ToolUtils

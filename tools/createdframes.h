#pragma once
// The cells and level frames an edit makes when it draws where there was
// no drawing (TTool::getOrCreateCurrentImage), so that its undo takes away
// what it made and nothing else.
#include <vector>

#include "tfilepath.h"
#include "timage.h"
#include "txshcell.h"
#include "txshlevel.h"

namespace ToolUtils {

// A cell (row >= 0) or a level frame alone (row -1) made by an edit.
struct CreatedFrame {
  int m_row = -1;
  int m_column = -1;
  TXshLevelP m_level;
  TFrameId m_frameId;
};

// Watches the current cell or level frame while an edit makes a drawing
// there: built before, asked after. The first drawing of a level made in a
// column empty above the row is not counted: it stays.
class CreationRecorder {
public:
  CreationRecorder();
  // The cells and frames made since construction.
  std::vector<CreatedFrame> created() const;

private:
  bool m_active = false;
  int m_row = -1, m_column = -1;
  std::vector<TXshCell> m_before;
  TXshLevelP m_level;
  std::vector<TFrameId> m_frames;
};

// No drawing, or a vector drawing without strokes.
bool isEmptyDrawing(const TImageP &image);

// Takes away the cells and frames, as long as they still show an empty
// drawing of that edit.
void removeCreatedFrames(const std::vector<CreatedFrame> &created);

}  // namespace ToolUtils

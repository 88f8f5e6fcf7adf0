#pragma once
// A level's frames and the current sheet's level cells as they are: the same
// drawings under the same ids, every cell as it was. The undo records of the
// film strip's commands put such states back, so the records before and
// after them find their drawings where they left them.
#include <vector>

#include "tlevel.h"
#include "tundo.h"
#include "txshcell.h"
#include "txshlevel.h"

class FramesState {
public:
  FramesState() = default;
  // The level's frames and the cells now.
  explicit FramesState(const TXshLevelP &level);

  bool isEmpty() const { return !m_level; }
  // Puts the frames and the cells back (the level back into the scene's
  // cast when it left it), the current row too when asked; the current image
  // follows and the panes are told.
  void restore(bool row = false) const;

private:
  struct Column {
    int index = 0;
    std::vector<TXshCell> cells;
  };
  TXshLevelP m_level;
  TLevel::Table m_frames;
  std::vector<Column> m_columns;
  int m_row = 0;
};

// A film-strip command, undone and redone by the states before and after it
// (taken when the record is added).
class FramesUndo final : public TUndo {
public:
  // `row`: undo and redo also put back the current row of each side.
  FramesUndo(const FramesState &before, const TXshLevelP &level, bool row = false)
      : m_before(before), m_level(level), m_row(row) {}
  void onAdd() override { m_after = FramesState(m_level); }
  void undo() const override { m_before.restore(m_row); }
  void redo() const override { m_after.restore(m_row); }
  int getSize() const override;

private:
  FramesState m_before, m_after;
  TXshLevelP m_level;
  bool m_row;
};

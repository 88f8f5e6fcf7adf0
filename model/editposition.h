#pragma once
// Where the user was editing: a cell, a level frame or a pegbar's motion
// path. Undo records of drawing edits keep one and put it back
// (TApplication::setEditPosition) before they undo or redo, so the user sees
// the drawing that changes. It holds the level of a level frame, not its
// name: another level may take the name, and the cast may let go of it
// while no cell shows it. The pegbar goes by its id.
#include "tfilepath.h"
#include "tpegbarid.h"
#include "txshlevel.h"

class EditPosition {
public:
  enum Kind { None = 0, Cell = 1, LevelFrame = 2, PegbarSpline = 3 };

  EditPosition() = default;
  EditPosition(int row, int column) : m_row(row), m_column(column), m_kind(Cell) {}
  explicit EditPosition(const TPegbarId &pegbar) : m_pegbar(pegbar), m_kind(PegbarSpline) {}
  EditPosition(const TXshLevelP &level, const TFrameId &frameId)
      : m_frameId(frameId), m_level(level), m_kind(LevelFrame) {}

  int getKind() const { return m_kind; }

  int m_row = 0;
  int m_column = 0;
  TFrameId m_frameId;  // -1, no letter, unless a level frame
  TPegbarId m_pegbar;
  TXshLevelP m_level;
  int m_kind = None;
};

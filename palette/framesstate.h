#pragma once
// A level's frames and the level cells of every sheet of the scene as they
// are: the same drawings under the same ids, every cell as it was. The undo
// records of the film strip's commands put such states back, so the records
// before and after them find their drawings where they left them, whichever
// sheet is open.
#include <utility>
#include <vector>

#include "columnkeys.h"
#include "editposition.h"
#include "tlevel.h"
#include "tmemorysize.h"
#include "tundo.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "tvectorimage.h"

class FramesState {
public:
  FramesState() = default;
  // The level's frames and the cells of the root and of every child sheet
  // now.
  explicit FramesState(const TXshLevelP &level);

  bool isEmpty() const { return !m_level; }
  // Puts the frames and the cells back (the scene's cast as it was: its
  // levels, the strip's own among them, back when they left it, those since
  // added that no cell shows taken out; the keys of the root's column
  // pegbars a layout update moved), the current row too when asked; the
  // current image follows and the panes are told. A state taken in
  // level-frame mode on the level shows that frame again; one taken in cell
  // mode leaves level-frame mode on the level for the current row.
  void restore(bool row = false) const;
  // After a command that added or took away drawings of the level (its ids
  // changed since this state), in every sheet of the scene, whichever is
  // open: the cells that showed one of its drawings show it again under its
  // new id (empty where it went); the root's slot column of the level is
  // laid out again, one cell per drawing: alone by the layout rebuild, among
  // other levels' cells in the rows those leave free, theirs kept in their
  // rows. Level-frame mode on the level follows its drawing to its new id,
  // and gives way to the current cell where the drawing went.
  void followFrames() const;
  // Bytes held: the recorded cells and frames.
  int heldBytes() const;
  // The level's recorded drawings and the levels of the cast, with their
  // drawings, it reaches.
  THeldObjects reached() const;

private:
  struct Column {
    int index = 0;
    std::vector<TXshCell> cells;
  };
  struct Sheet {
    TXsheetP sheet;
    std::vector<Column> columns;
  };
  TXshLevelP m_level;
  TLevel::Table m_frames;
  std::vector<Sheet> m_sheets;
  std::vector<TXshLevelP> m_cast;
  ColumnKeys m_keys;
  int m_row = 0;
  // Level-frame mode on the level, and its frame.
  bool m_levelMode = false;
  TFrameId m_levelFrame;
};

// A film-strip command, undone and redone by the states before and after it
// (taken when the record is added).
class FramesUndo final : public TUndo {
public:
  // `row`: undo and redo also put back the current row of each side. Its
  // size: both states' cells and frames, and the drawings and levels the
  // state before reaches and the one after does not (those the command took
  // out): what the record alone keeps, the state after being the scene's or
  // the next step's.
  FramesUndo(const FramesState &before, const TXshLevelP &level, bool row = false)
      : m_before(before), m_level(level), m_row(row) {}
  void onAdd() override;
  void undo() const override { m_before.restore(m_row); }
  void redo() const override { m_after.restore(m_row); }
  int getSize() const override;

private:
  FramesState m_before, m_after;
  TXshLevelP m_level;
  bool m_row;
  int m_size = 0;
};

// Inbetweening: the inner frames' ids and former drawings and the places of
// the two keys, undone and redone by the frames states before and after it.
class UndoInbeteween final : public TUndo {
public:
  UndoInbeteween(const FramesState &before, const TXshLevelP &level, std::vector<TFrameId> ids,
                 std::vector<TVectorImageP> drawings, const EditPosition &first, const EditPosition &last)
      : m_frames(before, level), m_ids(std::move(ids)), m_drawings(std::move(drawings)), m_first(first),
        m_last(last) {}
  void onAdd() override { m_frames.onAdd(); }
  void undo() const override { m_frames.undo(); }
  void redo() const override { m_frames.redo(); }
  // 100 x the strokes of the first former drawing (none without one) x the
  // number of inner frames.
  int getSize() const override;

private:
  FramesUndo m_frames;
  std::vector<TFrameId> m_ids;
  std::vector<TVectorImageP> m_drawings;
  EditPosition m_first, m_last;
};

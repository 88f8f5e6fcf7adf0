#pragma once
// A level's frames and the level cells of every sheet of the scene as they
// are: the same drawings under the same ids, every cell as it was. The undo
// records of the film strip's commands put such states back, so the records
// before and after them find their drawings where they left them, whichever
// sheet is open.
#include <memory>
#include <utility>
#include <vector>

#include "columnkeys.h"
#include "editposition.h"
#include "tlevel.h"
#include "tmemorysize.h"
#include "tscenemodel.h"
#include "tsoundtrack.h"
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
  // Puts the frames, the cells and the scene's slots back (the cast as it
  // was: its levels, the strip's own among them, back when they left it,
  // those since added that no cell shows taken out; the keys of the root's
  // column pegbars a layout update moved), the current row too when asked; the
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
  // rows; one the user placed becomes the layout's again. Level-frame mode on the level follows its drawing to its new id,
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
  TSceneModel::Slots m_slots;
  ColumnKeys m_keys;
  int m_row = 0;
  // Level-frame mode on the level, and its frame.
  bool m_levelMode = false;
  TFrameId m_levelFrame;
};

// The states of a level before and after an edit of its frames.
struct FramesChange {
  std::shared_ptr<const FramesState> before, after;
};

// The one way a film-strip command changes a level's frames: the state
// before, the edit, the cells following the drawings, `then`, the state
// after. Both states are the level's, held by value (a caller may hand in
// the strip's own, which follows the current cell the edit may move to
// another level's).
template <class Edit, class Then>
FramesChange changeFrames(const TXshLevelP level, Edit edit, Then then) {
  auto before = std::make_shared<const FramesState>(level);
  edit();
  before->followFrames();
  then();
  return {before, std::make_shared<const FramesState>(level)};
}

template <class Edit>
FramesChange changeFrames(const TXshLevelP level, Edit edit) {
  return changeFrames(level, edit, [] {});
}

// A film-strip command, undone and redone by the states before and after
// it.
class FramesUndo final : public TUndo {
public:
  // `row`: undo and redo also put back the current row of each side. Its
  // size: both states' cells and frames, and the drawings and levels the
  // state before reaches and the one after does not (those the command took
  // out): what the record alone keeps, the state after being the scene's or
  // the next step's.
  explicit FramesUndo(FramesChange change, bool row = false);
  void undo() const override { m_change.before->restore(m_row); }
  void redo() const override { m_change.after->restore(m_row); }
  int getSize() const override { return m_size; }

private:
  FramesChange m_change;
  bool m_row;
  int m_size = 0;
};

// Inbetweening: the inner frames' ids and former drawings and the places of
// the two keys, undone and redone by the frames states before and after it.
class UndoInbeteween final : public TUndo {
public:
  UndoInbeteween(FramesChange change, std::vector<TFrameId> ids, std::vector<TVectorImageP> drawings,
                 const EditPosition &first, const EditPosition &last)
      : m_frames(std::move(change)), m_ids(std::move(ids)), m_drawings(std::move(drawings)), m_first(first),
        m_last(last) {}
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

#pragma once
// The undo records of loading files and exposing levels into the scene.
#include <map>
#include <string>
#include <vector>

#include "columnkeys.h"
#include "tfilepath.h"
#include "tmemorysize.h"
#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "timage.h"
#include "tundo.h"
#include "txshcolumn.h"
#include "txshlevel.h"

// What tells whether a load changed the scene (a declined replace question
// loads nothing): the three slots of the column layout (raster background,
// main vector level, soundtrack), the columns of the open sheet, the levels
// and the styles of the page "colors".
struct SceneSlots {
  TSceneModel::Slots slots;
  int columnCount = 0, levelCount = 0, styleCount = 0;
  std::vector<TXshColumnP> columns;
  static SceneSlots current();
  bool sameAs(const SceneSlots &other) const;
};

// What a load changes (a level file, a sound, a scene file in a child
// sheet), by value: the slots, the columns of every sheet of the scene (the
// root's and each child's, open or not; a later edit in place changes no
// copy), the cast, the styles of the page "colors", the drawings of the
// main level (the layout may add empty ones) and the keys of the root's
// column pegbars (a rebuild moves them or takes them away).
struct LevelLayout {
  TSceneModel::Slots slots;
  std::vector<TSceneModel::SheetColumns> sheets;
  std::vector<TXshLevelP> cast;
  std::vector<int> colors;
  std::map<TFrameId, TImageP> mainFrames;
  ColumnKeys keys;
  static LevelLayout current();
  // Bytes held by the copies of the recorded columns' cells.
  long long cellBytes() const;
  // The levels with their drawings (the cast, the slots, the main level's
  // recorded drawings) and the sounds (the soundtrack, the sound columns')
  // it reaches.
  THeldObjects reached() const;
  // The scene becomes this one, from the one that `from` recorded.
  void putBack(const LevelLayout &from) const;
};

// The undo and redo of a load put back the whole layout before and after
// it: a redo reads no file.
class LoadLevelUndo final : public TUndo {
public:
  LoadLevelUndo(const LevelLayout &before, const LevelLayout &after);
  // Both copies of the cells, and the levels, drawings and sounds the layout
  // before reaches and the one after does not (those the scene let go of):
  // what the record alone keeps, the layout after being the scene's or the
  // next step's.
  int getSize() const override { return m_size; }
  void undo() const override;
  void redo() const override;

private:
  LevelLayout m_before, m_after;
  int m_size;
};

class UndoLoadLevelByName final : public TUndo {
public:
  UndoLoadLevelByName(const std::wstring &name, int row, int column, int frameCount, bool newColumn)
      : m_name(name), m_row(row), m_column(column), m_frameCount(frameCount), m_newColumn(newColumn) {}
  int getSize() const override { return int(sizeof *this); }
  void undo() const override;
  void redo() const override;

private:
  std::wstring m_name;
  int m_row, m_column, m_frameCount;
  bool m_newColumn;
};

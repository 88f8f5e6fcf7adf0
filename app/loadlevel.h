#pragma once
// The undo records of loading files and exposing levels into the scene.
#include <map>
#include <string>
#include <vector>

#include "columnkeys.h"
#include "tfilepath.h"
#include "timage.h"
#include "tundo.h"
#include "txshcolumn.h"
#include "txshlevel.h"

class TSoundTrack;

// What a load may change: the three slots of the column layout (raster
// background, main vector level, soundtrack), the columns of the open
// sheet, the levels and the styles of the page "colors".
struct SceneSlots {
  TXshLevelP background, main;
  TSoundTrack *soundtrack = nullptr;
  int columnCount = 0, levelCount = 0, styleCount = 0;
  std::vector<TXshColumnP> columns;
  static SceneSlots current();
  bool sameAs(const SceneSlots &other) const;
};

// What a level file's load changes besides: the root's columns (level
// columns copied, the load clears cells in place), the cast, the styles of
// the page "colors" and the drawings of the main level (the layout may add
// empty ones) and the keys of the root's column pegbars (a rebuild moves
// them or takes them away).
struct LevelLayout {
  TXshLevelP background, main;
  std::vector<TXshColumnP> columns;
  std::vector<TXshLevelP> cast;
  std::vector<int> colors;
  std::map<TFrameId, TImageP> mainFrames;
  ColumnKeys keys;
  static LevelLayout current();
  // The scene becomes this one, from the one that `from` recorded.
  void putBack(const LevelLayout &from) const;
};

// Undo puts back the slots the load changed (a scene file: removes the
// child column at the recorded index), then drops the levels and styles
// added after it; a sound's puts back the column the sound took, no level
// or style. Redo loads the file again. A level file's undo and redo put
// back the whole layout before and after it.
class LoadLevelUndo final : public TUndo {
public:
  LoadLevelUndo(int column, const TFilePath &path, bool vectorized, const SceneSlots &before,
                const SceneSlots &after, const LevelLayout &layoutBefore, const LevelLayout &layoutAfter);
  int getSize() const override { return int(sizeof *this); }
  void undo() const override;
  void redo() const override;

private:
  int m_column;
  TFilePath m_path;
  bool m_vectorized;
  // A sound's are those of its last load, its redo's included.
  mutable SceneSlots m_before, m_after;
  // A sound: the column it took, found when it was loaded (an undo and redo
  // of later steps may give other columns new objects); -1 for none.
  mutable int m_sound = -1;
  // A level file's (none of a sound or a scene).
  LevelLayout m_layoutBefore, m_layoutAfter;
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

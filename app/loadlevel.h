#pragma once
// The undo records of loading files and exposing levels into the scene.
#include <map>
#include <string>
#include <vector>

#include "columnkeys.h"
#include "tfilepath.h"
#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "timage.h"
#include "tundo.h"
#include "txshcolumn.h"
#include "txshlevel.h"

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

// What a level file's or a sound's load changes, by value: the slots, the
// columns of every sheet of the scene (the root's and each child's, open or
// not; a later edit in place changes no copy), the cast, the styles of the
// page "colors", the drawings of the main level (the layout may add empty
// ones) and the keys of the root's column pegbars (a rebuild moves them or
// takes them away).
struct LevelLayout {
  TXshLevelP background, main;
  TSoundTrackP soundtrack;
  std::wstring soundtrackName;
  std::vector<TSceneModel::SheetColumns> sheets;
  std::vector<TXshLevelP> cast;
  std::vector<int> colors;
  std::map<TFrameId, TImageP> mainFrames;
  ColumnKeys keys;
  static LevelLayout current();
  // The scene becomes this one, from the one that `from` recorded.
  void putBack(const LevelLayout &from) const;
};

// A level file's or a sound's undo and redo put back the whole layout
// before and after the load: a redo reads no file. A scene file's undo
// removes the child column at the recorded index, then drops the levels and
// styles added after it; its redo loads the file again.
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
  SceneSlots m_before, m_after;
  // A level file's or a sound's (none of a scene).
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

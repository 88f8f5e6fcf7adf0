#pragma once
// The undo records of loading files and exposing levels into the scene.
#include <string>
#include <vector>

#include "tfilepath.h"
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

// Undo puts back the slots the load changed (a scene file: removes the
// child column at the recorded index), then drops the levels and styles
// added after it; a sound's puts back the column the sound took, no level
// or style. Redo loads the file again.
class LoadLevelUndo final : public TUndo {
public:
  LoadLevelUndo(int column, const TFilePath &path, bool vectorized, const SceneSlots &before,
                const SceneSlots &after);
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

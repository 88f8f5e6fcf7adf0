#pragma once
// The undo records of loading files and exposing levels into the scene.
#include <string>

#include "tfilepath.h"
#include "tundo.h"
#include "txshcolumn.h"
#include "txshlevel.h"

class TSoundTrack;

// What a load may change: the three slots of the column layout (raster
// background, main vector level, soundtrack), the column count, the levels
// and the styles of the page "colors".
struct SceneSlots {
  TXshLevelP background, main;
  TSoundTrack *soundtrack = nullptr;
  int columnCount = 0, levelCount = 0, styleCount = 0;
  static SceneSlots current();
  bool sameAs(const SceneSlots &other) const;
};

// Undo puts back the slots the load changed (a scene file: removes the
// child column at the recorded index; a sound: gives back the column it
// took the place of), then drops the levels and styles added after it;
// redo loads the file again.
class LoadLevelUndo final : public TUndo {
public:
  LoadLevelUndo(int column, const TFilePath &path, bool vectorized, const SceneSlots &before,
                const SceneSlots &after)
      : m_column(column), m_path(path), m_vectorized(vectorized), m_before(before), m_after(after) {}
  int getSize() const override { return int(sizeof *this); }
  void undo() const override;
  void redo() const override;
  // A sound file: the column of the current sheet the sound went to and
  // the one it took the place of there (none when it went after the last).
  void setSoundPlace(int index, const TXshColumnP &replaced) {
    m_soundIndex = index;
    m_replaced = replaced;
  }

private:
  // Takes the sound out of its column and puts back the column replaced;
  // false when the slots' record does it.
  bool putSoundPlaceBack() const;

  int m_column;
  TFilePath m_path;
  bool m_vectorized;
  SceneSlots m_before, m_after;
  int m_soundIndex = -1;
  TXshColumnP m_replaced;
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

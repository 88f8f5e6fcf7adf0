#pragma once
// The scene commands: new, load, save, save as and quit, with their
// questions and messages, and loading level files into the open scene.
// While one of its question boxes is open every command returns at once.
// GUI thread only.
#include <string>

#include "tfilepath.h"

class IoManager {
public:
  static IoManager *instance();

  // Where "MI_SaveScene" writes: the scene's own path, or for a scene never
  // saved the first free root/work/noname<N>.kov.
  TFilePath getDefaultScenePath();
  void quit();
  void newScene();
  bool loadScene(const TFilePath &path);
  bool saveScene(TFilePath path, bool askOverwrite);
  bool saveCurrentScene();
  void onSaveScene() { saveCurrentScene(); }

  // A level, image, sound or scene file into the open scene, undoably.
  bool loadLevel(const TFilePath &path);
  // Every frame of a level of the scene into a column from a row on.
  void loadLevelByName(int row, int column, const std::wstring &levelName);

  // True while one of the boxes is open.
  static bool isQuestionOpen();
  static void setQuestionOpen(bool open);

  // What quit does once the user agreed (the toolkit's own close of the
  // main shell by default); for tests.
  static void setCloser(void (*closer)());

private:
  IoManager() = default;
};

/*
 * Builds the pane title by joining strings; in level mode the scene name, the row and childSheet
 * are not used.
 */
#include "viewertitle.h"

std::wstring viewerTitle(bool levelMode, const std::wstring &sceneName, int row,
                         const std::wstring &imagePath, bool childSheet) {
  if (levelMode) return L"Level: " + imagePath;
  std::wstring title = (childSheet ? L"SubScene: " : L"Scene: ") + sceneName + L"  ::  Frame: " + std::to_wstring(row + 1);
  if (!imagePath.empty()) title += L"  ::  Level: " + imagePath;
  return title;
}

#pragma once
// The title of the level view pane: the scene, the frame and the edited
// level, or in level editing the level frame alone.
#include <string>

// "Scene: <scene>  ::  Frame: <row + 1>", then "  ::  Level: <image>" when
// there is a current image; in level editing "Level: <image>". While a
// child sheet is open, "SubScene: " in place of "Scene: ".
std::wstring viewerTitle(bool levelMode, const std::wstring &sceneName, int row,
                         const std::wstring &imagePath, bool childSheet = false);

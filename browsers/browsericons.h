#pragma once
// The pictures of the folder tree (roots and folders) and of the file
// browser's buttons, drawn here, laid over a background colour.
#include "tguicolor.h"
#include "traster.h"

enum class BrowserIcon {
  Computer, Documents, History, Library, Work,                // 24 x 24
  Folder, OpenFolder, SceneFolder, OpenSceneFolder,           // 16 x 13
  UpLevel, NewFolder, Delete,                                 // 22 x 22
};

// Made once per icon and background; opaque, for TWidget::rectwrite.
TRaster32P getBrowserIcon(BrowserIcon icon, const TGuiColor &background);

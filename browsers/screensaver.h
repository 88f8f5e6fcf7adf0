#pragma once
// Screen-saver files and the desktop services the browsers use.
#include "tfilepath.h"

// Makes the screen-saver file `scr`: a copy of the template "screensaver.dat"
// beside the program with the movie `swf` added whole as resource
// "FLASHFILE" 101, language 0. The file is built beside `scr` and renamed
// over it once complete. Throws TException naming the path concerned.
void makeScreenSaver(const TFilePath &scr, const TFilePath &swf);
// The same from a given template.
void makeScreenSaver(const TFilePath &scr, const TFilePath &swf, const TFilePath &templateFile);

// Hands the screen-saver file to the installer: the command of the setting
// "ScreenSaverInstaller" (default "xdg-open"; words split at blanks, no
// shell) with the path as its last argument. A failure shows
// "E_CantInstall_%1"; nothing is thrown.
void installScreenSaver(const TFilePath &scr);

// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in
// $XDG_CONFIG_HOME (or ~/.config) when that folder exists and is not the home
// folder itself, else ~/Documents when it exists, else the empty path.
TFilePath getMyDocumentsFolder();

#pragma once
// What the file browser pane's buttons do to the disk: the next free
// "New Folder" name, the guards on deleting, and moving a file, folder or
// numbered level to the trash together with what belongs to it (a scene and
// its data folder go together).
#include <string>

#include "tfilepath.h"

// The folder + "New Folder", or "New Folder 2", "New Folder 3" ... the first
// that does not exist.
TFilePath getNewFolderPath(const TFilePath &parent);

// A folder that is never moved to the trash: a disk root, the home folder,
// the root folder, its library or one of the library's four folders.
bool isProtectedFolder(const TFilePath &folder);

// The scene whose data folder holds `path` ("NAME_files/..." beside
// "NAME.kov" or "NAME.dlt"), when it exists; else the empty path.
TFilePath getSceneOwning(const TFilePath &path);

// Moves the target to the trash: every frame file of a numbered level
// (failures skipped), or the target with the data folder of a scene (when
// there is one) or the scene of a data folder, both or neither: a failure
// outside a numbered level puts back what had moved and throws TException
// naming the path that could not go, and why.
void moveToTrashWithCompanions(const TFilePath &target);

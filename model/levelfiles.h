#pragma once
// A level's files on disk taken as a whole. A path with a frame id
// ("walk.0007.png") names one frame file; a path without one names the level:
// every file of its folder with the same level name ("walk..png" gives
// "walk.0001.png", "walk.0002.png", ...; a plain "walk.pli" gives itself).
#include <functional>

#include "tfilepath.h"
#include "tsystem.h"

// True when the level (or the frame file) exists. Never throws.
bool levelExists(const TFilePath &path);
// Copies the level src to dst, each frame under its own frame id, telling
// `progress` how far each file's copy has come (TSystem::copyFile). The first
// failing copy throws TException; the files copied before stay.
void copyLevelFiles(const TFilePath &dst, const TFilePath &src, const TSystem::CopyProgress &progress = {});
// Moves the level src to dst in the same way, all or nothing: a destination
// file that exists already is refused (TException naming it) before any file
// moves, and a failing move puts the files moved before it back.
void renameLevelFiles(const TFilePath &dst, const TFilePath &src);
// Deletes the level; files that cannot be deleted are skipped. Never throws.
void deleteLevelFiles(const TFilePath &path);
// Deletes the files of the level that `keep` does not accept, in the same way.
void deleteLevelFilesBut(const TFilePath &path, const std::function<bool(const TFilePath &)> &keep);

#pragma once
// File system and desktop services. Every failure throws TException with a
// message naming the path.
#include <functional>
#include <string>
#include <vector>

#include "texception.h"
#include "tfilepath.h"
#include "ttime.h"

namespace TSystem {

// The full paths of a folder's entries (files and folders, "." names left
// out: they are hidden files here), sorted by name. With `groupFrames` the
// numbered frame files of one level ("walk.0001.png", "walk.0002.png") are
// listed once, as the level ("walk..png"), where its first frame would be.
// Throws when the folder cannot be read.
std::vector<TFilePath> readDirectory(const TFilePath &folder, bool groupFrames = false);
// The same, appended to `list`.
void readDirectory(std::vector<TFilePath> &list, const TFilePath &folder, bool groupFrames = false);

// Makes the folder and any missing parent; an existing folder is fine.
void mkDir(const TFilePath &folder);
// Deletes the folder with everything inside; symbolic links are removed, not
// followed. A missing folder is fine; "/" and "" are refused.
void rmDirTree(const TFilePath &folder);
// Makes an empty file, or sets the time of an existing one to now.
void touchFile(const TFilePath &file);
// Told the bytes copied so far and the file's size after each step of a
// copy; false stops the copy.
using CopyProgress = std::function<bool(unsigned long long done, unsigned long long total)>;
// Copies a file, destination first. An existing destination is replaced
// (through a temporary file beside it, so a failed or stopped copy leaves it
// intact). Holes stay holes: a sparse file's copy is as sparse.
void copyFile(const TFilePath &destination, const TFilePath &source, const CopyProgress &progress = {});
// Renames or moves a file or folder, destination first. An existing
// destination is refused, never replaced.
void renameFile(const TFilePath &destination, const TFilePath &source);
// Deletes a file (not a folder).
void deleteFile(const TFilePath &file);
// The roots of the file system: "/" here.
std::vector<TFilePath> getDisks();

// Told, on the GUI thread (a TThread::Msg), that a started program ended
// with a failure, however late; the failure names the program or the file.
using LateFailure = std::function<void(const TException &failure)>;
// Opens a file with the desktop's viewer for its kind (xdg-open, started
// with an argument list, never through a shell) and returns at once. Throws
// when the file is missing or the viewer cannot be started; a failure the
// viewer reports goes to `onFailure`.
void showDocument(const TFilePath &file, const LateFailure &onFailure);
// Hands a web address (or any target) to xdg-open the same way, without
// waiting for its verdict. Throws when xdg-open cannot be started.
void openAddress(const std::string &address);
// Starts a program on an argument list (the first is the program, looked up
// on PATH; never through a shell) and returns at once. Throws when it cannot
// be started; a failure it reports goes to `onFailure`.
void runProgram(const std::vector<std::string> &arguments, const LateFailure &onFailure);
// Moves a file or folder to the user's trash (freedesktop.org trash: files/
// and info/ under $XDG_DATA_HOME/Trash, or the ".Trash-<uid>" folder of
// another file system's top folder). Returns where it lies in the trash.
TFilePath moveFileToRecycleBin(const TFilePath &file);
// Puts back what moveFileToRecycleBin moved (`trashed`, its answer) where it
// was, never over another file, and removes its trash record.
void restoreFromRecycleBin(const TFilePath &trashed, const TFilePath &original);

// The login name of the user.
std::string getUserName();
// The folder of the running program.
TFilePath getBinDir();
TTime getCurrentTime();
// A value of the per-user settings store ($XDG_CONFIG_HOME/kovstudio/settings,
// the store of TEnv) by its name; "" when absent.
std::string getSystemValue(const TFilePath &name);
// Registers the image and level formats. They are built in: nothing to load.
void loadStandardPlugins();

}  // namespace TSystem

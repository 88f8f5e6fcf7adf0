/*
 * Works out folder names, protected folders and the files that belong together when something goes
 * to the trash. A scene "shot.kov" and its data folder "shot_files" are treated as a pair, and the
 * lookup runs both ways by name and existence on disk. Moving a pair is undone if one move fails.
 */
#include "filebrowsercommands.h"

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "tenv.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tsystem.h"

namespace {

bool sameFolder(const TFilePath &a, const std::string &b) {
  // Compares the entries on disk, not the spelling, so a link to a folder matches it. An error,
  // such as a missing path, counts as different.
  std::error_code ec;
  return !b.empty() && std::filesystem::equivalent(a.getString(), b, ec) && !ec;
}

// The scene named by a data folder name "NAME_files..." in `parent`.
TFilePath sceneOfDataFolder(const TFilePath &parent, const std::wstring &name,
                            std::initializer_list<const wchar_t *> types) {
  // Text from the first "_files" on is ignored, so "shot_files_2" names "shot". The types are
  // tried in order and the first existing scene wins.
  size_t p = name.find(L"_files");
  if (p == std::wstring::npos) return TFilePath();
  for (const wchar_t *type : types) {
    TFilePath scene = parent + (name.substr(0, p) + L"." + type);
    if (TFileStatus(scene).doesExist()) return scene;
  }
  return TFilePath();
}

}  // namespace

TFilePath getNewFolderPath(const TFilePath &parent) {
  TFilePath candidate = parent + "New Folder";
  for (int n = 2; TFileStatus(candidate).doesExist(); ++n)
    candidate = parent + ("New Folder " + std::to_string(n));
  return candidate;
}

bool isProtectedFolder(const TFilePath &folder) {
  if (folder.isRoot()) return true;
  for (const TFilePath &disk : TSystem::getDisks())
    if (sameFolder(folder, disk.getString())) return true;
  const char *home = std::getenv("HOME");
  if (home && sameFolder(folder, home)) return true;
  TFilePath root;
  try {
    root = TEnv::getRootDir();
  } catch (const TException &) {
    // Without a root the library folders cannot be named, so only the checks above count.
    return false;
  }
  TFilePath library = root + "library";
  for (const TFilePath &fixed : {root, library, library + "images", library + "scenes",
                                 library + "custom styles", library + "sounds"})
    if (sameFolder(folder, fixed.getString())) return true;
  return false;
}

TFilePath getSceneOwning(const TFilePath &path) {
  TFilePath parent = path.getParentDir();
  // For "scenes/shot_files/a.png" this tries "scenes/shot.kov", then "scenes/shot.dlt".
  return sceneOfDataFolder(parent.getParentDir(), parent.withoutParentDir().getWideString(), {L"kov", L"dlt"});
}

void moveToTrashWithCompanions(const TFilePath &target) {
  // A ".." path stands for a whole level: files sharing its level name are moved one by one, and
  // one that fails is skipped.
  if (target.getDots() == "..") {
    std::vector<TFilePath> files;
    try {
      files = TSystem::readDirectory(target.getParentDir(), false);
    } catch (const TException &) {
      return;
    }
    for (const TFilePath &file : files)
      if (file.getLevelName() == target.getLevelName()) try {
          TSystem::moveFileToRecycleBin(file);
        } catch (const TException &) {
        }
    return;
  }
  std::string type = target.getType();
  TFilePath companion;
  if (type == "kov" || type == "dlt")
    companion = target.getParentDir() + (target.getWideName() + L"_files");
  else
    companion = sceneOfDataFolder(target.getParentDir(), target.withoutParentDir().getWideString(), {L"kov"});
  // A scene saved without its data folder has none to move.
  std::vector<TFilePath> targets = {target};
  if (!companion.isEmpty() && TFileStatus(companion).doesExist()) targets.push_back(companion);
  // All or nothing: what went to the trash comes back when a later move fails.
  std::vector<std::pair<TFilePath, TFilePath>> moved;  // in the trash, original
  try {
    for (const TFilePath &path : targets) moved.emplace_back(TSystem::moveFileToRecycleBin(path), path);
  } catch (const TException &) {
    // Restores in reverse order, passing over any restore that fails; the exception from the
    // failed move then goes on to the caller.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) try {
        TSystem::restoreFromRecycleBin(it->first, it->second);
      } catch (const TException &) {
      }
    throw;
  }
}

#include "levelfiles.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "texception.h"
#include "tfilestatus.h"
#include "tsystem.h"

namespace {

bool hasFrameId(const TFilePath &path) {
  TFrameId fid = path.getFrame();
  return fid.getLetter() != 0 ||
         (fid.getNumber() != TFrameId::EMPTY_FRAME && fid.getNumber() != TFrameId::NO_FRAME);
}

// The files of the level, in the listing's order; none when the folder
// cannot be listed.
std::vector<TFilePath> levelFiles(const TFilePath &path) {
  std::vector<TFilePath> entries, files;
  try {
    entries = TSystem::readDirectory(path.getParentDir(), false);
  } catch (const TException &) {
    return files;
  }
  std::wstring levelName = path.getLevelNameW();
  for (const TFilePath &entry : entries)
    if (entry.getLevelNameW() == levelName) files.push_back(entry);
  return files;
}

}  // namespace

bool levelExists(const TFilePath &path) {
  if (hasFrameId(path)) return TFileStatus(path).doesExist();
  return !levelFiles(path).empty();
}

void copyLevelFiles(const TFilePath &dst, const TFilePath &src, const TSystem::CopyProgress &progress) {
  if (hasFrameId(src)) {
    TSystem::copyFile(dst, src, progress);
    return;
  }
  for (const TFilePath &file : levelFiles(src))
    TSystem::copyFile(dst.withFrame(file.getFrame()), file, progress);
}

void renameLevelFiles(const TFilePath &dst, const TFilePath &src) {
  if (hasFrameId(src)) {
    TSystem::renameFile(dst, src);
    return;
  }
  std::vector<std::pair<TFilePath, TFilePath>> moves;  // to, from
  for (const TFilePath &file : levelFiles(src)) moves.emplace_back(dst.withFrame(file.getFrame()), file);
  // Every target is free before the first file moves.
  for (const auto &[to, from] : moves) {
    std::error_code ec;
    auto type = std::filesystem::symlink_status(to.getString(), ec).type();
    // A name the system cannot look at is left to the move to refuse.
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none)
      throw TException(L"Can't rename " + from.getWideString() + L": there already is " + to.getWideString());
  }
  size_t done = 0;
  try {
    for (; done < moves.size(); ++done) TSystem::renameFile(moves[done].first, moves[done].second);
  } catch (const TException &) {
    // The files moved go back: the level keeps one name.
    while (done-- > 0) try {
        TSystem::renameFile(moves[done].second, moves[done].first);
      } catch (const TException &) {
      }
    throw;
  }
}

void deleteLevelFiles(const TFilePath &path) {
  deleteLevelFilesBut(path, [](const TFilePath &) { return false; });
}

void deleteLevelFilesBut(const TFilePath &path, const std::function<bool(const TFilePath &)> &keep) {
  std::vector<TFilePath> files = hasFrameId(path) ? std::vector<TFilePath>{path} : levelFiles(path);
  for (const TFilePath &file : files) {
    if (keep(file)) continue;
    try {
      TSystem::deleteFile(file);
    } catch (const TException &) {
      // skipped: the other files still go
    }
  }
}

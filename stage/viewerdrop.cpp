/*
 * Filters dragged payloads through one per-file test, shared by the yes-or-no answer for a drag
 * and the list of files to load.
 */
#include "viewerdrop.h"

#include <algorithm>

#include "tfiletype.h"

namespace ViewerDrop {

bool isLoadableFile(const TFilePath &path) {
  return path.getType() == "kov" || TFileType::getInfo(path) != TFileType::UNKNOWN_FILE;
}

bool acceptsDrag(const TData *data) {
  const auto *list = dynamic_cast<const TFilePathListData *>(data);
  // The cast gives null for other payloads; emptiness needs its own check because all_of is true
  // for an empty range.
  if (!list || list->getFilePaths().empty()) return false;
  const std::vector<TFilePath> &paths = list->getFilePaths();
  return std::all_of(paths.begin(), paths.end(), isLoadableFile);
}

std::vector<TFilePath> filesToLoad(const TData *data) {
  std::vector<TFilePath> files;
  const auto *list = dynamic_cast<const TFilePathListData *>(data);
  if (!list) return files;
  for (const TFilePath &path : list->getFilePaths())
    if (isLoadableFile(path)) files.push_back(path);
  return files;
}

}  // namespace ViewerDrop

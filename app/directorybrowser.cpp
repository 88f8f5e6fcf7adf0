/*
 * Keeps a single listener for changed files: setting a new one replaces the old, and without one a
 * notification does nothing.
 */
#include "directorybrowser.h"

namespace {
std::function<void(const TFilePath &)> &listener() {
  static std::function<void(const TFilePath &)> l;
  return l;
}
}  // namespace

void DirectoryBrowser::notifyFileChanged(const TFilePath &path) {
  if (listener()) listener()(path);
}

void DirectoryBrowser::setFileChangedListener(std::function<void(const TFilePath &)> l) {
  listener() = std::move(l);
}

#pragma once
// What the scene commands tell the directory browsers: a file changed, so
// its thumbnail must be made again. The browsers register their listener.
#include <functional>

#include "tfilepath.h"

class DirectoryBrowser {
public:
  static void notifyFileChanged(const TFilePath &path);
  // Null removes it.
  static void setFileChangedListener(std::function<void(const TFilePath &)> listener);
};

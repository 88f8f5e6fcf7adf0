/*
 * Classifies dropped paths from their file status and, at the first refused one, calls
 * ws::refuseDropInProgress and then shows the message.
 */
#include "tdropcheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tdata.h"
#include "tmessage.h"
#include "wsdrop.h"

namespace DropCheck {

std::string refusal(const TFilePath &path) {
  const std::string name = path.getString();
  struct stat status;
  if (stat(name.c_str(), &status) != 0) {
    const int error = errno;
    if (error == ELOOP) return "E_DropLinkLoop_%1";
    if (error == EACCES) return "E_DropNoPermission_%1";
    struct stat link;
    // stat follows links, so a dangling link also reports ENOENT; lstat finds the link itself and
    // tells it from a missing name.
    if (error == ENOENT && lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return "E_DropDanglingLink_%1";
    return std::string();
  }
  if (!S_ISREG(status.st_mode)) return "E_DropNotAFile_%1";
  if (access(name.c_str(), R_OK) != 0) return "E_DropNoPermission_%1";
  return std::string();
}

bool refuseUnreadable(const TData *data) {
  const auto *list = dynamic_cast<const TFilePathListData *>(data);
  if (!list) return false;
  for (const TFilePath &path : list->getFilePaths()) {
    const std::string key = refusal(path);
    if (key.empty()) continue;
    ws::refuseDropInProgress();
    TMessage::error(key, TMessage::ArgList(path));
    // Stops here, so a drop shows at most one message.
    return true;
  }
  return false;
}

}  // namespace DropCheck

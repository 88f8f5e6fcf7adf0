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
    if (errno == ELOOP) return "E_DropLinkLoop_%1";
    if (errno == EACCES) return "E_DropNoPermission_%1";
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
    return true;
  }
  return false;
}

}  // namespace DropCheck

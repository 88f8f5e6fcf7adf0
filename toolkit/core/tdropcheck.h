#pragma once
// The files of a drop, looked at before any target reads them: a path that
// exists but is no readable regular file (a folder, a FIFO, a device, a
// loop of links, a link to nothing, one without read permission) is refused
// with a message naming the reason. Nothing is opened, so a FIFO never blocks. A path
// that does not exist passes: a numbered level ("walk..png") names no file
// of its own, and the targets report missing files themselves.
#include <string>

#include "tfilepath.h"

class TData;

namespace DropCheck {

// The message key of the reason the path is refused; "" when it is not.
std::string refusal(const TFilePath &path);

// For a file list with a refused path: shows the first refusal and answers
// true. False for other payloads and lists that pass.
bool refuseUnreadable(const TData *data);

}  // namespace DropCheck

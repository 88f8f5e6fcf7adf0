#pragma once
// The per-user settings file: named text values in tagged text,
//   <settings>
//     <variable name="CurrentLayoutName">xsheet</variable>
//   </settings>
// kept in $XDG_CONFIG_HOME/kovstudio/settings (or ~/.config/...). TEnv owns
// the values; TSystem::getSystemValue reads them back for the start-up.
#include <map>
#include <string>

#include "tfilepath.h"

namespace TSettingsFile {

using Values = std::map<std::string, std::string>;

// The settings file of this user; empty when there is no home folder.
TFilePath getPath();

// The values of `file`. A missing file gives none; a damaged one gives the
// values read before the damage and puts the reason in `error`. A file that
// exists but cannot be read at all sets `unreadable` too.
Values read(const TFilePath &file, std::string &error, bool *unreadable = nullptr);

// Replaces `file` with `values` (through a temporary file). Throws
// TException when the file cannot be written.
void write(const TFilePath &file, const Values &values);

}  // namespace TSettingsFile

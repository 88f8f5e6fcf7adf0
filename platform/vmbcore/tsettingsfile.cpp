/*
 * Finds, loads and stores the per-user settings as a flat list of named variables. The path comes
 * from the environment or the user database; when it stays empty, read() simply yields no values.
 * read() turns a TException into text and keeps what it had parsed, while write() lets exceptions
 * reach its caller.
 */
#include "tsettingsfile.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "texception.h"
#include "tistream.h"
#include "tostream.h"
#include "tsafefile.h"

namespace fs = std::filesystem;

namespace TSettingsFile {

TFilePath getPath() {
  std::string folder;
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  const char *home = std::getenv("HOME");
  // Relative or empty variables are passed over, so the folder never depends on the current
  // directory.
  if (xdg && xdg[0] == '/')
    folder = xdg;
  else if (home && home[0] == '/')
    folder = std::string(home) + "/.config";
  else if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    folder = std::string(pw->pw_dir) + "/.config";
  else
    return TFilePath();
  return TFilePath(folder + "/kovstudio/settings");
}

Values read(const TFilePath &file, std::string &error, bool *unreadable) {
  Values values;
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link isn't mistaken for a missing
  // file.
  if (file.isEmpty() || !fs::exists(fs::symlink_status(fs::path(file.getString()), ec))) return values;
  try {
    TIStream is(file);
    std::string tag;
    if (!is) {
      if (unreadable) *unreadable = true;
      // Opened again only to learn an errno for the message; if this succeeds, EFBIG is reported.
      int fd = TSafeFile::openRegularFile(file);
      int why = fd < 0 ? errno : EFBIG;
      if (fd >= 0) ::close(fd);
      throw TException(L"cannot read " + file.getWideString() + TSafeFile::reason(why));
    }
    if (!is.matchTag(tag) || tag != "settings")
      throw TException(file.getString() + ": not a settings file");
    while (is.matchTag(tag)) {
      if (tag != "variable") throw TException(is.getPlace() + ": unexpected tag <" + tag + ">");
      std::string name = is.getTagAttribute("name");
      // A repeated name keeps its last value.
      values[name] = is.eos() ? std::string() : is.getString();
      is.closeChild();
    }
  } catch (const TException &e) {
    error = e.what();
  }
  return values;
}

void write(const TFilePath &file, const Values &values) {
  TOStream os(file);
  os.openChild("settings");
  for (const auto &[name, value] : values) {
    os.openChild("variable", {{"name", name}});
    os << value;
    os.closeChild();
  }
  os.closeChild();
  os.close();
}

}  // namespace TSettingsFile

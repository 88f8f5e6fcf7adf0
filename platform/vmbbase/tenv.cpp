#include "tenv.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

#include "texception.h"
#include "tistream.h"
#include "tostream.h"

namespace fs = std::filesystem;

namespace {

const char *const productRootName = "SOFTWARE\\Corvane\\The Kov\\2.2 Kelm\\KovRoot";
const char *const rootOverrideVariable = "KOVSTUDIO_ROOT";

fs::path configHome() {
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return fs::path(xdg);
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/') return fs::path(home) / ".config";
  if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return fs::path(pw->pw_dir) / ".config";
  return fs::path();
}

// The file is tagged text:
//   <settings>
//     <variable name="CurrentLayoutName">xsheet</variable>
//   </settings>
using Values = std::map<std::string, std::string>;

// A missing file is an empty store; a damaged one gives what was read
// before the damage (the error is reported).
Values readValues(const fs::path &file, std::string &error) {
  Values values;
  std::error_code ec;
  if (!fs::exists(file, ec)) return values;
  try {
    TIStream is{TFilePath(file.string())};
    std::string tag;
    if (!is) throw TException("cannot read " + file.string());
    if (!is.matchTag(tag) || tag != "settings")
      throw TException(file.string() + ": not a settings file");
    while (is.matchTag(tag)) {
      if (tag != "variable") throw TException(is.getPlace() + ": unexpected tag <" + tag + ">");
      std::string name = is.getTagAttribute("name");
      values[name] = is.eos() ? std::string() : is.getString();
      is.closeChild();
    }
  } catch (const TException &e) {
    error = e.what();
  }
  return values;
}

void writeValues(const fs::path &file, const Values &values) {
  TOStream os{TFilePath(file.string())};
  os.openChild("settings");
  for (const auto &[name, value] : values) {
    os.openChild("variable", {{"name", name}});
    os << value;
    os.closeChild();
  }
  os.closeChild();
  os.close();
}

class Store {
public:
  static Store &instance() {
    static Store store;
    return store;
  }

  std::string get(const std::string &name, const std::string &defaultValue) {
    std::lock_guard<std::mutex> lock(m_mutex);
    load();
    auto it = m_values.find(name);
    return it == m_values.end() ? defaultValue : it->second;
  }

  void set(const std::string &name, const std::string &value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    load();
    m_values[name] = value;
    if (m_file.empty()) {
      complain("no folder for the settings file (HOME is not set)");
      return;
    }
    try {
      fs::create_directories(m_file.parent_path());
      // Other instances write the same file: merge under a lock.
      fs::path lockFile = m_file;
      lockFile += ".lock";
      int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) ::flock(fd, LOCK_EX);
      try {
        std::string ignored;  // a damaged file is replaced
        Values onDisk = readValues(m_file, ignored);
        onDisk[name] = value;
        writeValues(m_file, onDisk);
      } catch (...) {
        if (fd >= 0) ::close(fd);
        throw;
      }
      if (fd >= 0) ::close(fd);
    } catch (const std::exception &e) {
      complain(std::string("cannot save settings: ") + e.what());
    }
  }

  fs::path file() {
    std::lock_guard<std::mutex> lock(m_mutex);
    load();
    return m_file;
  }

  std::string rootName() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rootName;
  }
  void setRootName(const std::string &name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rootName = name;
  }

private:
  void load() {
    if (m_loaded) return;
    m_loaded = true;
    fs::path home = configHome();
    if (!home.empty()) m_file = home / "kovstudio" / "settings";
    if (m_file.empty()) return;
    std::string error;
    m_values = readValues(m_file, error);
    if (!error.empty())
      std::fprintf(stderr, "kovstudio: settings file damaged, values after the damage are lost: %s\n",
                   error.c_str());
  }
  void complain(const std::string &text) {
    if (m_complained) return;
    m_complained = true;
    std::fprintf(stderr, "kovstudio: %s; settings hold for this run only\n", text.c_str());
  }

  std::mutex m_mutex;
  bool m_loaded = false;
  bool m_complained = false;
  fs::path m_file;
  Values m_values;
  std::string m_rootName = productRootName;
};

// The root folder as set, made absolute; empty when not set.
TFilePath rootSetting(const std::string &rootName) {
  std::string text;
  const char *env = std::getenv(rootOverrideVariable);
  if (env && env[0])
    text = env;
  else
    text = Store::instance().get(rootName, "");
  if (text.empty()) return TFilePath();
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(text), ec);
  return TFilePath(ec ? text : absolute.lexically_normal().string());
}

TFilePath checkedRoot(const std::string &rootName) {
  TFilePath root = rootSetting(rootName);
  if (root.isEmpty())
    throw TException(L"The root folder of kovstudio is not set. Set the environment variable " +
                     toWideString(rootOverrideVariable) + L" to it, or the value \"" +
                     toWideString(rootName) + L"\" in " +
                     toWideString(Store::instance().file().string()) + L".");
  std::error_code ec;
  fs::path folder(root.getString());
  if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), R_OK | X_OK) != 0)
    throw TException(L"The root folder \"" + root.getWideString() +
                     L"\" does not exist or cannot be read.");
  return root;
}

}  // namespace

namespace TEnv {

Variable::Variable(const std::string &name, const std::string &defaultValue)
    : m_name(name), m_defaultValue(defaultValue) {}

Variable::~Variable() = default;

std::string Variable::getText() const { return Store::instance().get(m_name, m_defaultValue); }

void Variable::setText(const std::string &text) { Store::instance().set(m_name, text); }

StringVar::StringVar(const std::string &name, const std::string &defaultValue)
    : Variable(name, defaultValue) {}

namespace {
std::string rectText(const TRect &r) {
  std::ostringstream out;
  out << r.x0 << ' ' << r.y0 << ' ' << r.x1 << ' ' << r.y1;
  return out.str();
}
}  // namespace

RectVar::RectVar(const std::string &name, const TRect &defaultValue)
    : Variable(name, rectText(defaultValue)), m_default(defaultValue) {}

TRect RectVar::getValue() const {
  std::istringstream in(getText());
  TRect r;
  std::string rest;
  if (!(in >> r.x0 >> r.y0 >> r.x1 >> r.y1) || (in >> rest)) return m_default;
  return r;
}

RectVar &RectVar::operator=(const TRect &value) {
  setText(rectText(value));
  return *this;
}

RootSystemVar::RootSystemVar(const TFilePath &name) : Variable(name.getString(), "") {
  Store::instance().setRootName(getName());
  checkedRoot(getName());
}

TFilePath RootSystemVar::getValue() const { return rootSetting(getName()); }

RootSystemVar &RootSystemVar::operator=(const TFilePath &folder) {
  setText(folder.getString());
  return *this;
}

TFilePath getRootDir() { return checkedRoot(Store::instance().rootName()); }

TFilePath getSettingsFile() { return TFilePath(Store::instance().file().string()); }

}  // namespace TEnv

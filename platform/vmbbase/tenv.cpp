/*
 * Keeps named text settings in one process-wide store backed by the settings file, and finds the
 * program's root folder. Variables hold only a name and a default: each read and write goes to the
 * store, so two variables of one name see the same value. The file is read at the first use, and
 * every change is merged into it at once. The root comes from the environment or from a setting,
 * whose name is replaced when a RootSystemVar is constructed.
 */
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
#include "tsettingsfile.h"

namespace fs = std::filesystem;

namespace {

// The setting looked up for the root until a RootSystemVar names another.
const char *const productRootName = "SOFTWARE\\Corvane\\The Kov\\2.2 Kelm\\KovRoot";
// When set and not empty, this takes precedence over the stored root.
const char *const rootOverrideVariable = "KOVSTUDIO_ROOT";

using Values = TSettingsFile::Values;

Values readValues(const fs::path &file, std::string &error, bool *unreadable = nullptr) {
  return TSettingsFile::read(TFilePath(file.string()), error, unreadable);
}

void writeValues(const fs::path &file, const Values &values) {
  TSettingsFile::write(TFilePath(file.string()), values);
}

// The public methods take m_mutex; load and complain expect it to be held already. The mutex is
// not recursive, so neither of them may call a public method.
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
    // Stored in memory first, so the new value holds for this run even when it cannot be saved.
    m_values[name] = value;
    if (m_file.empty()) {
      complain("no folder for the settings file (HOME is not set)");
      return;
    }
    if (m_unreadable) return;  // said at the load
    try {
      fs::create_directories(m_file.parent_path());
      // Other instances write the same file: merge under a lock.
      fs::path lockFile = m_file;
      lockFile += ".lock";
      int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      // The lock must span both the reading and the writing, or a value saved by another instance
      // in between would be lost. Closing the descriptor releases it, on the error path too.
      if (fd >= 0) ::flock(fd, LOCK_EX);
      try {
        std::string error;  // a damaged file is replaced, an unreadable one kept
        bool unreadable = false;
        // Only the one changed value is laid over what is on disk now. If another instance has
        // saved x = 2 since this one loaded x = 1, setting y here keeps x = 2 in the file, while
        // get in this run still returns 1.
        Values onDisk = readValues(m_file, error, &unreadable);
        if (unreadable) throw TException(error + "; the file is left as it is");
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
    // Set before reading, so a missing path or a damaged file is dealt with and reported once, not
    // at every access.
    m_loaded = true;
    TFilePath path = TSettingsFile::getPath();
    if (path.isEmpty()) return;
    m_file = fs::path(path.getString());
    std::string error;
    m_values = readValues(m_file, error, &m_unreadable);
    if (m_unreadable)
      complain("settings file " + error + "; the file is left as it is");
    else if (!error.empty())
      std::fprintf(stderr, "kovstudio: settings file damaged, values after the damage are lost: %s\n",
                   error.c_str());
  }
  void complain(const std::string &text) {
    // One message per run is enough: later failures are silent, and the values stay in memory.
    if (m_complained) return;
    m_complained = true;
    std::fprintf(stderr, "kovstudio: %s; settings hold for this run only\n", text.c_str());
  }

  std::mutex m_mutex;
  bool m_loaded = false;
  bool m_complained = false;
  bool m_unreadable = false;  // kept untouched for the run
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
  // A folder needs read permission to be listed and execute permission to be entered, so both are
  // asked for.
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
  // The text must hold exactly four numbers: "0 0 640" fails in the first test, and "0 0 640 480
  // x" leaves a rest and fails in the second. Both give the default.
  if (!(in >> r.x0 >> r.y0 >> r.x1 >> r.y1) || (in >> rest)) return m_default;
  return r;
}

RectVar &RectVar::operator=(const TRect &value) {
  setText(rectText(value));
  return *this;
}

RootSystemVar::RootSystemVar(const TFilePath &name) : Variable(name.getString(), "") {
  // The name is registered before the check, so getRootDir uses it even if the check throws.
  Store::instance().setRootName(getName());
  checkedRoot(getName());
}

TFilePath RootSystemVar::getValue() const { return rootSetting(getName()); }

// Stores the folder without checking it; a root set in the environment still wins in getValue.
RootSystemVar &RootSystemVar::operator=(const TFilePath &folder) {
  setText(folder.getString());
  return *this;
}

// Looks up and checks the root at each call, so a folder that has vanished since the start throws
// here.
TFilePath getRootDir() { return checkedRoot(Store::instance().rootName()); }

TFilePath getSettingsFile() { return TFilePath(Store::instance().file().string()); }

}  // namespace TEnv

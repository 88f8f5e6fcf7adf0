#include "tsafefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "texception.h"

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> g_counter{0};
std::atomic<void (*)()> g_renameHook{nullptr};

[[noreturn]] void fail(const std::wstring &what, const TFilePath &path, int error) {
  throw TException(what + L" " + path.getWideString() + TSafeFile::reason(error));
}

bool lexists(const std::string &name, struct stat *info = nullptr) {
  struct stat local;
  return ::lstat(name.c_str(), info ? info : &local) == 0;
}

bool isFolder(const std::string &name) {
  struct stat info;
  return lexists(name, &info) && S_ISDIR(info.st_mode);
}

// 0 or the errno of a failed rename; calls the hook after a rename.
int renameEntry(const std::string &from, const std::string &to, bool noReplace = false) {
  int result = noReplace ? ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                         : ::rename(from.c_str(), to.c_str());
  if (result != 0 && noReplace && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without no-replace renames.
    if (lexists(to)) return EEXIST;
    result = ::rename(from.c_str(), to.c_str());
  }
  if (result != 0) return errno;
  if (auto hook = g_renameHook.load()) hook();
  return 0;
}

std::string folderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string uniqueSuffix() {
  return std::to_string(::getpid()) + "-" + std::to_string(g_counter++);
}

bool allDigits(const std::string &text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The pid of a hidden name ".<anything>.<pid>-<n><ending>", with
// <anything> in `inner`; 0 if it is not one.
pid_t pidOfName(const std::string &name, const std::string &ending, std::string *inner = nullptr) {
  if (name.size() <= ending.size() + 1 || name[0] != '.' ||
      name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
    return 0;
  std::string rest = name.substr(0, name.size() - ending.size());
  size_t dot = rest.rfind('.');
  if (dot == std::string::npos || dot == 0) return 0;
  rest = rest.substr(dot + 1);
  size_t dash = rest.find('-');
  if (dash == std::string::npos) return 0;
  std::string pid = rest.substr(0, dash);
  if (!allDigits(pid) || !allDigits(rest.substr(dash + 1)) || pid.size() > 9) return 0;
  if (inner) *inner = name.substr(1, dot - 1);
  return pid_t(std::stol(pid));
}

// The pid of a temporary of the earlier writers, ".<name>.<pid>.<n>.tmp".
pid_t pidOfOldName(const std::string &name) {
  if (name.size() < 8 || name[0] != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0) return 0;
  std::string rest = name.substr(0, name.size() - 4);
  size_t last = rest.rfind('.');
  if (last == std::string::npos || !allDigits(rest.substr(last + 1))) return 0;
  rest.resize(last);
  size_t dot = rest.rfind('.');
  if (dot == std::string::npos || dot == 0) return 0;
  std::string pid = rest.substr(dot + 1);
  if (!allDigits(pid) || pid.size() > 9) return 0;
  return pid_t(std::stol(pid));
}

// The errors of a folder or file that may be read but not written.
bool isRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool isDead(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// The names of the temporaries this process writes, entered before they are
// made: one with this process's pid that is not here was left by an earlier
// process that had the same pid.
std::mutex g_ownMutex;
std::set<std::string> g_own;

void setOwn(const std::string &path, bool own) {
  std::string name = path.substr(path.rfind('/') + 1);
  std::lock_guard<std::mutex> lock(g_ownMutex);
  if (own) g_own.insert(name);
  else g_own.erase(name);
}

// Whether the process that wrote the temporary `name` is gone.
bool writerGone(pid_t pid, const std::string &name) {
  if (pid != ::getpid()) return isDead(pid);
  std::lock_guard<std::mutex> lock(g_ownMutex);
  return !g_own.count(name);
}

void removeFile(const std::string &path) {
  struct stat info;
  if (lexists(path, &info) && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

// Removes the temporaries of dead processes in `folder`, once per run.
void cleanOrphans(const std::string &folder) {
  static std::mutex mutex;
  static std::set<std::string> done;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!done.insert(folder).second) return;
  }
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent *entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    pid_t pid = pidOfName(name, ".part");
    if (!pid) pid = pidOfOldName(name);
    if (pid && writerGone(pid, name)) removeFile(folder + "/" + name);
  }
  ::closedir(dir);
}

// A fresh hidden name beside `target`: ".<name>.<pid>-<n><ending>". Long
// names are cut so that the temporary fits where the target does.
std::string hiddenBeside(const std::string &target, const std::string &ending) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
  if (last.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(last[cut]) & 0xC0) == 0x80) --cut;
    last.resize(cut);
  }
  return folder + "." + last + "." + uniqueSuffix() + ending;
}

bool removeTree(const std::string &path, int &error) {
  std::error_code ec;
  fs::remove_all(fs::path(path), ec);
  error = ec.value();
  return !ec;
}

}  // namespace

// ------------------------------------------------------------------ TSafeFile

namespace TSafeFile {

std::wstring reason(int error) {
  if (!error) return std::wstring();
  return L" (" + toWideString(std::strerror(error)) + L")";
}

void syncFolder(const TFilePath &folder) {
  std::string name = folder.isEmpty() ? std::string(".") : folder.getString();
  int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int openRegularFile(const TFilePath &path) {
  int fd = ::open(path.getString().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void setRenameHook(void (*hook)()) { g_renameHook = hook; }

void removeLeftovers(const TFilePath &target) {
  std::string folder = folderOf(target.getString()), last = target.withoutParentDir().getString();
  bool sequence = target.getDots() == "..";
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent *entry = ::readdir(dir)) {
    std::string name = entry->d_name, inner;
    pid_t pid = pidOfName(name, ".part", &inner);
    if (!pid || !writerGone(pid, name)) continue;
    // The target itself, or for a sequence one of its frames.
    TFilePath written(inner);
    if (inner == last || (sequence && written.getDots() == ".." && written.getLevelName() == last))
      removeFile(folder + "/" + name);
  }
  ::closedir(dir);
}

}  // namespace TSafeFile

// ------------------------------------------------------------------ TSaveFile

TSaveFile::TSaveFile(const TFilePath &target) : m_target(target) {
  std::string name = target.getString();
  if (name.empty()) ::fail(L"Can't write a file without name", target, 0);
  cleanOrphans(folderOf(name));
  int error = 0;
  for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
    m_temporary = hiddenBeside(name, ".part");
    setOwn(m_temporary, true);
    m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    error = errno;
    if (m_fd < 0) setOwn(m_temporary, false);
    if (m_fd < 0 && error != EEXIST) break;
  }
  if (m_fd < 0) {
    m_temporary.clear();
    ::fail(L"Can't write the file", target, error);
  }
}

TSaveFile::~TSaveFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str()), setOwn(m_temporary, false);
}

void TSaveFile::fail(const std::wstring &what, int error) {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str()), setOwn(m_temporary, false);
  m_temporary.clear();
  ::fail(what, m_target, error);
}

void TSaveFile::write(const void *data, size_t size) {
  if (m_fd < 0) ::fail(L"The file is closed:", m_target, 0);
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t n = ::write(m_fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(L"Can't write the file", n < 0 ? errno : EIO);
    bytes += n;
    size -= size_t(n);
  }
}

void TSaveFile::writeAt(unsigned long long offset, const void *data, size_t size) {
  if (m_fd < 0) ::fail(L"The file is closed:", m_target, 0);
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(m_fd, bytes, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(L"Can't write the file", n < 0 ? errno : EIO);
    bytes += n;
    size -= size_t(n);
    offset += size_t(n);
  }
}

void TSaveFile::close(bool sync) {
  if (m_fd < 0) return;
  int error = 0;
  if (sync) {
    if (::fsync(m_fd) != 0 && errno != EINVAL) error = errno;
  } else {
    // Started now, waited for by the batch.
    ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  if (::close(m_fd) != 0 && !error) error = errno;
  m_fd = -1;
  if (error) fail(L"Can't write the file", error);
  m_synced = sync;
}

void TSaveFile::commit() {
  close(true);
  if (m_temporary.empty()) ::fail(L"The file is closed:", m_target, 0);
  if (int error = renameEntry(m_temporary, m_target.getString())) fail(L"Can't write the file", error);
  setOwn(m_temporary, false);
  m_temporary.clear();
  TSafeFile::syncFolder(TFilePath(folderOf(m_target.getString())));
}

void TSaveFile::save(const TFilePath &target, const void *data, size_t size) {
  TSaveFile file(target);
  file.write(data, size);
  file.commit();
}

// ------------------------------------------------------------------ TSaveBatch

TSaveBatch::TSaveBatch() = default;
TSaveBatch::~TSaveBatch() = default;

void TSaveBatch::add(const TFilePath &target, const void *data, size_t size) {
  auto file = std::make_unique<TSaveFile>(target);
  file->write(data, size);
  file->close(false);
  add(std::move(file));
}

std::unique_ptr<TSaveFile> TSaveBatch::writeSynced(const TFilePath &target, const void *data, size_t size) {
  auto file = std::make_unique<TSaveFile>(target);
  file->write(data, size);
  file->close(true);
  return file;
}

void TSaveBatch::add(std::unique_ptr<TSaveFile> file) {
  const TFilePath target = file->getTarget();
  auto found = m_index.find(target.getString());
  if (found != m_index.end()) {
    m_files[found->second] = std::move(file);  // the earlier temporary goes
  } else {
    m_index[target.getString()] = m_files.size();
    m_files.push_back(std::move(file));
  }
}

void TSaveBatch::commit() {
  for (auto &file : m_files) {
    if (file->m_synced) continue;
    int fd = ::open(file->m_temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (fd >= 0) ::close(fd);
    if (error) ::fail(L"Can't write the file", file->m_target, error);
  }
  std::set<std::string> folders;
  for (auto &file : m_files) {
    if (int error = renameEntry(file->m_temporary, file->m_target.getString()))
      ::fail(L"Can't write the file", file->m_target, error);
    setOwn(file->m_temporary, false);
    file->m_temporary.clear();
    folders.insert(folderOf(file->m_target.getString()));
  }
  for (const std::string &folder : folders) TSafeFile::syncFolder(TFilePath(folder));
  m_files.clear();
  m_index.clear();
}

// ------------------------------------------------------------------ TFolderSwap
//
// The swap: the work folder, complete and synced, is renamed ".<group>.swap"
// with the list of its entries in ".order"; then, entry by entry, an existing
// folder in the way moves aside to ".<group>.old.<entry>" and the new entry
// moves in (a file simply replaces a file). The old entries are deleted last,
// then the swap folder, its list before the folder itself.
// Whoever finds ".<group>.swap" finishes it the same way: the new version is
// complete before the first rename, so a swap is always completed; one
// without its list has every entry in and only its removal left.

struct TFolderSwap::Imp {
  std::string folder, group;
  int lockFd = -1;
  bool committed = false;
  std::wstring note;

  std::string path(const std::string &name) const { return folder + "/" + name; }
  std::string swapName() const { return path("." + group + ".swap"); }

  // False, without throwing, when `mayRefuse` and the lock file can't be
  // opened for writing for a reason of permission.
  bool lock(bool wait, bool mayRefuse = false) {
    std::string name = path("." + group + ".lock");
    lockFd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lockFd < 0) {
      int error = errno;
      if (mayRefuse && isRefusal(error)) return false;
      if ((error == ENOENT || error == ENOTDIR) && !isFolder(folder))
        ::fail(L"Can't save in the missing folder", TFilePath(folder), error);
      ::fail(L"Can't lock", TFilePath(name), error);
    }
    while (::flock(lockFd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(lockFd);
      lockFd = -1;
      if (error == EWOULDBLOCK)
        throw TException(toWideString(folder + "/" + group) +
                         L" is being saved by another program; nothing was written");
      ::fail(L"Can't lock", TFilePath(name), error);
    }
    return true;
  }

  ~Imp() {
    if (lockFd >= 0) ::close(lockFd);
  }

  // Moves `name` out of the way under a hidden name of its own; says so in
  // the note.
  void keepLeftover(const std::string &name, int error) {
    std::string kept = path("." + group + ".old-" + uniqueSuffix());
    if (renameEntry(name, kept) != 0) kept = name;
    note += L"The old data " + toWideString(kept) + L" could not be deleted" + TSafeFile::reason(error) +
            L"; delete it when it is no longer needed.\n";
  }

  // The entries of the swap in their order; none when the list is gone,
  // which only the clean-up does, after every entry is in.
  std::vector<std::string> readOrder(const std::string &swap) {
    std::vector<std::string> entries;
    FILE *file = std::fopen((swap + "/.order").c_str(), "re");
    if (!file && errno == ENOENT && isFolder(swap)) return entries;
    if (!file) ::fail(L"Can't complete the interrupted save in", TFilePath(folder), errno);
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
      std::string entry = line;
      if (!entry.empty() && entry.back() == '\n') entry.pop_back();
      if (entry.empty() || entry == "." || entry == ".." || entry.find('/') != std::string::npos)
        continue;
      entries.push_back(entry);
    }
    std::fclose(file);
    return entries;
  }

  void finish() {
    std::string swap = swapName();
    if (!lexists(swap)) return;
    std::vector<std::string> entries = readOrder(swap);
    for (const std::string &entry : entries) {
      std::string from = swap + "/" + entry, to = path(entry), old = path("." + group + ".old." + entry);
      if (!lexists(from)) continue;  // already in
      if (lexists(to) && (isFolder(to) || isFolder(from))) {
        if (lexists(old))
          throw TException(L"Can't complete the interrupted save: " + toWideString(old) + L" is in the way");
        if (int error = renameEntry(to, old)) ::fail(L"Can't replace", TFilePath(to), error);
      }
      if (int error = renameEntry(from, to)) ::fail(L"Can't replace", TFilePath(to), error);
    }
    TSafeFile::syncFolder(TFilePath(folder));
    int error = 0;
    for (const std::string &entry : entries) {
      std::string old = path("." + group + ".old." + entry);
      if (lexists(old) && !removeTree(old, error)) keepLeftover(old, error);
    }
    if (!removeSwap(swap, error)) keepLeftover(swap, error);
    if (lexists(swap)) throw TException(L"Can't delete " + toWideString(swap) + TSafeFile::reason(error));
  }

  // Removes the swap folder with its list last: a kill in between leaves a
  // list only while something else of the swap remains.
  static bool removeSwap(const std::string &swap, int &error) {
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(swap.c_str())) {
      while (dirent *entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != ".order") names.push_back(name);
      }
      ::closedir(dir);
    }
    for (const std::string &name : names)
      if (!removeTree(swap + "/" + name, error)) return false;
    if (::unlink((swap + "/.order").c_str()) != 0 && errno != ENOENT) return error = errno, false;
    if (::rmdir(swap.c_str()) != 0) return error = errno, false;
    return true;
  }

  // Removes the work folders of saves that were killed (the lock is held).
  void cleanWorkFolders() {
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> found;
    std::string prefix = "." + group + ".saving-";
    while (dirent *entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(path(name));
    }
    ::closedir(dir);
    int error = 0;
    for (const std::string &name : found) removeTree(name, error);
  }
};

TFolderSwap::TFolderSwap(const TFilePath &folder, const std::wstring &group) : m_imp(new Imp) {
  m_imp->folder = folder.isEmpty() ? std::string(".") : folder.getString();
  m_imp->group = toUtf8String(group);
  m_imp->lock(false);
  m_imp->finish();
  m_imp->cleanWorkFolders();
  std::string work = m_imp->path("." + m_imp->group + ".saving-" + uniqueSuffix());
  if (::mkdir(work.c_str(), 0777) != 0) ::fail(L"Can't make the folder", TFilePath(work), errno);
  m_work = TFilePath(work);
}

TFolderSwap::~TFolderSwap() {
  if (m_imp->committed) return;
  int error = 0;
  removeTree(m_work.getString(), error);
}

std::wstring TFolderSwap::commit(const std::vector<std::wstring> &entries) {
  Imp &imp = *m_imp;
  std::string work = m_work.getString();
  std::string order;
  for (const std::wstring &entry : entries) {
    std::string name = toUtf8String(entry);
    if (isFolder(work + "/" + name)) TSafeFile::syncFolder(TFilePath(work + "/" + name));
    order += name + "\n";
  }
  TSaveFile::save(TFilePath(work + "/.order"), order.data(), order.size());
  if (int error = renameEntry(work, imp.swapName(), true))
    ::fail(L"Can't save in", TFilePath(imp.folder), error);
  imp.committed = true;
  TSafeFile::syncFolder(TFilePath(imp.folder));
  imp.finish();
  return imp.note;
}

std::wstring TFolderSwap::recover(const TFilePath &folder, const std::wstring &group, bool *readOnly) {
  Imp imp;
  imp.folder = folder.isEmpty() ? std::string(".") : folder.getString();
  imp.group = toUtf8String(group);
  if (!lexists(imp.swapName())) return std::wstring();
  if (readOnly) {
    // Checked before anything moves: a folder that takes some of the
    // changes (its subfolders writable) is not half finished.
    bool writable = ::faccessat(AT_FDCWD, imp.folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 || !isRefusal(errno);
    if (!writable || !imp.lock(true, true)) {
      *readOnly = true;
      return std::wstring();
    }
  } else {
    imp.lock(true);
  }
  imp.finish();
  return imp.note;
}

void TFolderSwap::recoverAll(const TFilePath &folder) {
  std::string base = folder.isEmpty() ? std::string(".") : folder.getString();
  std::vector<std::wstring> groups;
  if (DIR *dir = ::opendir(base.c_str())) {
    while (dirent *entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      const std::string suffix = ".swap";
      if (name.size() <= 1 + suffix.size() || name[0] != '.' ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      // Only a committed swap has its list of entries.
      if (!lexists(base + "/" + name + "/.order")) continue;
      groups.push_back(toWideString(name.substr(1, name.size() - 1 - suffix.size())));
    }
    ::closedir(dir);
  }
  for (const std::wstring &group : groups) {
    bool readOnly = false;
    try {
      recover(folder, group, &readOnly);
    } catch (const TException &) {
      // Left for the scene's own load, which tells the user.
    }
  }
}

TFilePath TFolderSwap::locate(const TFilePath &folder, const std::wstring &group, const std::wstring &entry) {
  std::string base = folder.isEmpty() ? std::string(".") : folder.getString();
  std::string name = toUtf8String(entry);
  std::string waiting = base + "/." + toUtf8String(group) + ".swap/" + name;
  return TFilePath(lexists(waiting) ? waiting : base + "/" + name);
}

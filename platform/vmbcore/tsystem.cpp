/*
 * Carries out file, process and user queries for the program through std::filesystem and POSIX
 * calls. A file operation that fails goes through fail, which throws a TException with the path
 * and the system's reason. Programs are started by startProgram without waiting; watchVerdict then
 * waits on a separate thread and sends a failure back as a message. Moving a file to the trash
 * returns its new path, which the caller must keep together with the old one to restore it.
 */
#include "tsystem.h"

#include "tsettingsfile.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "texception.h"
#include "tsafefile.h"
#include "tthread.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::wstring &what, const TFilePath &path, int error = 0) {
  std::wstring text = what + L" " + path.getWideString();
  text += TSafeFile::reason(error);
  throw TException(text);
}

fs::path native(const TFilePath &path) { return fs::path(path.getString()); }

// lstat looks at the name itself, so a symbolic link whose target is gone still counts as
// existing.
bool lexists(const std::string &name, struct stat *info = nullptr) {
  struct stat local;
  return ::lstat(name.c_str(), info ? info : &local) == 0;
}

// A write may take only part of the data, so the loop goes on from where it stopped. On false,
// errno still holds the reason and the caller must read it before its next system call.
bool writeAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= (size_t)n;
  }
  return true;
}

// HOME counts only as an absolute path; next comes the password database, and if that has no entry
// either the result is empty.
std::string homeFolder() {
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return std::string();
}

// "%"-escaping of a trash info path (RFC 2396 unreserved characters and '/').
std::string urlEscaped(const std::string &path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: it is an index into hex below and an argument of isalnum, and
  // neither takes negative values. A space becomes %20, and a letter of two UTF-8 bytes becomes
  // two escapes.
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.!~*'()", c)) {
      out += (char)c;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool makePrivateFolder(const std::string &folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The error of the creation is not looked at; what counts is that a folder is there now, whether
  // new or old.
  if (!fs::is_directory(folder, ec)) return false;
  ::chmod(folder.c_str(), 0700);
  return true;
}

}  // namespace

namespace TSystem {

// Appends to the list without clearing it. Names that begin with a dot are left out.
void readDirectory(std::vector<TFilePath> &list, const TFilePath &folder, bool groupFrames) {
  std::error_code ec;
  fs::directory_iterator it(native(folder), ec);
  if (ec) fail(L"Can't read the folder", folder, ec.value());
  struct Entry {
    std::string name;
    bool isFolder;
  };
  std::vector<Entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) fail(L"Can't read the folder", folder, ec.value());
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // An entry whose type can't be found out is listed as a file instead of ending the whole
    // listing.
    std::error_code typeError;
    entries.push_back({name, it->is_directory(typeError)});
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop before its
  // own check can run, so the error is picked up here.
  if (ec) fail(L"Can't read the folder", folder, ec.value());
  // The system returns entries in no fixed order; sorting by the bytes of the name makes the
  // result repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const Entry &a, const Entry &b) { return a.name < b.name; });
  std::set<TFilePath> levels;
  for (const Entry &entry : entries) {
    TFilePath path = folder + entry.name;
    // Files that differ only in their frame number become one path with an empty frame. The set
    // lets the first of them through and drops the others; folders are never grouped.
    if (groupFrames && !entry.isFolder && !path.getFrame().isNoFrame()) {
      path = path.withFrame(TFrameId::EMPTY_FRAME);
      if (!levels.insert(path).second) continue;
    }
    list.push_back(path);
  }
}

std::vector<TFilePath> readDirectory(const TFilePath &folder, bool groupFrames) {
  std::vector<TFilePath> list;
  readDirectory(list, folder, groupFrames);
  return list;
}

void mkDir(const TFilePath &folder) {
  if (folder.isEmpty()) fail(L"Can't make a folder without name", folder);
  std::error_code ec;
  fs::create_directories(native(folder), ec);
  // A folder that existed before is a success, so the test is whether it is there, not what the
  // creation returned.
  if (!fs::is_directory(native(folder))) fail(L"Can't make the folder", folder, ec.value());
}

void rmDirTree(const TFilePath &folder) {
  // Checked before anything is touched, because the deletion below takes everything under the
  // path.
  if (folder.isEmpty() || folder.isRoot()) fail(L"Refusing to delete", folder);
  std::string name = folder.getString();
  // A missing folder counts as deleted already. A symbolic link is found here too, and remove_all
  // takes away the link and not its target.
  if (!lexists(name)) return;
  std::error_code ec;
  fs::remove_all(native(folder), ec);
  if (ec) fail(L"Can't delete the folder", folder, ec.value());
}

void touchFile(const TFilePath &file) {
  std::string name = file.getString();
  // There is no O_TRUNC, so an existing file keeps its contents.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fail(L"Can't create the file", file, errno);
  // Opening an existing file does not change its times; a null argument sets both to now. The
  // error is saved before close, which could overwrite errno.
  int error = ::futimens(fd, nullptr) == 0 ? 0 : errno;
  ::close(fd);
  if (error) fail(L"Can't touch the file", file, error);
}

void copyFile(const TFilePath &destination, const TFilePath &source, const CopyProgress &progress) {
  std::string from = source.getString();
  // Not blocking: a FIFO is refused below instead of waiting for a writer.
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) fail(L"Can't read the file", source, errno);
  struct stat info;
  // The type is read from the open descriptor, so it belongs to the very file that is copied even
  // if the name changes hands meanwhile.
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(in);
    fail(L"Not a file:", source);
  }
  // A failure leaves an existing destination as it was.
  try {
    TSaveFile out(destination);
    off_t size = info.st_size;
    std::vector<char> buffer(1 << 20);
    // Only the data is copied: the holes of a sparse file stay holes.
    for (off_t at = 0; at < size;) {
      // Each round finds the next stretch of data and copies up to the hole after it. In a 10 MB
      // file with data only in the first and last MB, 2 MB are read. The seeks don't disturb the
      // reading, as pread is given its own position.
      off_t data = ::lseek(in, at, SEEK_DATA);
      if (data < 0 && errno == ENXIO) break;  // a hole up to the end
      if (data < 0) data = at;                // no hole finding here: all data
      off_t hole = ::lseek(in, data, SEEK_HOLE);
      // The size was taken at the start; what is appended to the source during the copy is left
      // out.
      if (hole < 0 || hole > size) hole = size;
      for (at = data; at < hole;) {
        ssize_t n = ::pread(in, buffer.data(), size_t(std::min<off_t>(off_t(buffer.size()), hole - at)), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(L"Can't read the file", source, errno);
        if (n == 0) break;  // shortened while copied
        out.writeAt((unsigned long long)at, buffer.data(), size_t(n));
        at += n;
        // Cancelling is thrown like a read error, so it takes the same way out and the destination
        // is never committed.
        if (progress && !progress((unsigned long long)at, (unsigned long long)size))
          throw TException(L"Cancelled");
      }
      // After an early end of the source, at still moves on to the end of the stretch, so the
      // outer loop can't repeat it forever.
      at = std::max(at, hole);
    }
    // Holes are never written, so a file that ends in one would come out too short. Setting the
    // length restores it.
    if (::ftruncate(out.getFd(), size) != 0) fail(L"Can't write the file", destination, errno);
    ::fchmod(out.getFd(), info.st_mode & 07777);
    // Comes last, once data, length and permissions are all in place.
    out.commit();
  } catch (const TException &e) {
    ::close(in);
    throw TException(L"Can't copy " + source.getWideString() + L": " + e.getMessage());
  }
  ::close(in);
}

// An existing destination is never replaced on purpose: it is reported as a failure. Nothing is
// copied either, so a move to another file system fails.
void renameFile(const TFilePath &destination, const TFilePath &source) {
  std::string from = source.getString(), to = destination.getString();
  if (!lexists(from)) fail(L"Can't find", source);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system without no-replace renames.
    if (lexists(to)) error = EEXIST;
    else if (::rename(from.c_str(), to.c_str()) == 0) return;
    else error = errno;
  }
  if (error == EEXIST) fail(L"Can't rename " + source.getWideString() + L": there already is", destination);
  fail(L"Can't rename " + source.getWideString() + L" to", destination, error);
}

// Works on the name itself: a link is deleted without its target, even when that is a folder,
// while a real folder is refused.
void deleteFile(const TFilePath &file) {
  std::string name = file.getString();
  struct stat info;
  if (!lexists(name, &info)) fail(L"Can't find", file);
  if (S_ISDIR(info.st_mode)) fail(L"Not a file:", file);
  if (::unlink(name.c_str()) != 0) fail(L"Can't delete", file, errno);
}

std::vector<TFilePath> getDisks() { return {TFilePath("/")}; }

namespace {

// Starts a program on an argument list (no shell, searched on PATH); 0 and
// errno when it cannot.
pid_t startProgram(const std::vector<std::string> &arguments, int &error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets an empty standard input, so it can't take what is typed for this program.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::vector<char>> texts;
  std::vector<char *> argv;
  // The argument array needs writable texts ending in zero. texts owns the copies and has to live
  // until the spawn call returns.
  for (const std::string &a : arguments) texts.emplace_back(a.begin(), a.end()), texts.back().push_back(0);
  for (auto &t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  // The signals this program ignores take their usual effect in the child.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawnp returns its error code as the result, so errno is not consulted.
  error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error ? 0 : pid;
}

// Tells the GUI thread of a late failure.
class FailureMsg final : public TThread::Msg {
public:
  FailureMsg(const TSystem::LateFailure &onFailure, const TException &failure)
      : m_onFailure(onFailure), m_failure(failure) {}
  void onDeliver() override { m_onFailure(m_failure); }

private:
  TSystem::LateFailure m_onFailure;
  TException m_failure;
};

// Waits on a thread of its own for a started program's end; a failure, however
// late, goes to `onFailure` on the GUI thread.
void watchVerdict(pid_t pid, const TSystem::LateFailure &onFailure, const TException &failure) {
  // All three are captured by copy, because the caller has long returned when the program ends.
  // Waiting also clears the ended child from the process table, which is needed even when nobody
  // asks for failures.
  std::thread([pid, onFailure, failure] {
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // Not ours to wait for (reaped elsewhere): taken as a success.
    if (done != pid || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) return;
    // An exit code other than 0 and an end by a signal both count as failures.
    if (onFailure) (new FailureMsg(onFailure, failure))->send();
  }).detach();
}

}  // namespace

void showDocument(const TFilePath &file, const LateFailure &onFailure) {
  std::string name = file.getString();
  // Checked first so that a missing file is reported at once by an exception and not later through
  // onFailure.
  if (!lexists(name)) fail(L"Can't find", file);
  int error = 0;
  pid_t pid = startProgram({"xdg-open", name}, error);
  if (!pid) fail(L"Can't start xdg-open to show", file, error);
  // xdg-open hands the file to the viewer and ends.
  watchVerdict(pid, onFailure, TException(L"No program could show " + file.getWideString()));
}

void openAddress(const std::string &address) {
  int error = 0;
  pid_t pid = startProgram({"xdg-open", address}, error);
  if (!pid) fail(L"Can't start xdg-open to show", TFilePath(address), error);
  watchVerdict(pid, {}, TException());
}

// A return without exception means only that the program was started; how it ended is known later.
void runProgram(const std::vector<std::string> &arguments, const LateFailure &onFailure) {
  if (arguments.empty() || arguments[0].empty()) throw TException("No program to start");
  int error = 0;
  pid_t pid = startProgram(arguments, error);
  TFilePath program(arguments[0]);
  if (!pid) fail(L"Can't start", program, error);
  watchVerdict(pid, onFailure, TException(L"A failure was reported by " + program.getWideString()));
}

TFilePath moveFileToRecycleBin(const TFilePath &file) {
  std::error_code ec;
  // The path is made absolute by text alone, without following links, so a link goes to the trash
  // itself. A path ending in a slash has no file name left and is refused.
  fs::path absolute = fs::absolute(native(file), ec).lexically_normal();
  if (ec || absolute.filename().empty()) fail(L"Can't move to the trash:", file);
  std::string name = absolute.string();
  struct stat info;
  if (!lexists(name, &info)) fail(L"Can't find", file);

  // The home trash, or the trash of the top folder of another file system.
  std::string trash, infoPath = name;
  const char *dataHome = std::getenv("XDG_DATA_HOME");
  std::string home = dataHome && dataHome[0] == '/' ? std::string(dataHome)
                                                    : homeFolder() + "/.local/share";
  trash = home + "/Trash";
  struct stat trashInfo;
  bool homeOk = makePrivateFolder(trash + "/files") && makePrivateFolder(trash + "/info") &&
                ::stat(trash.c_str(), &trashInfo) == 0;
  // The file is moved by a rename, which works only within one file system, so the device numbers
  // must agree.
  if (!homeOk || trashInfo.st_dev != info.st_dev) {
    fs::path top = absolute.parent_path();
    struct stat topInfo, parentInfo;
    // Climbs as long as the parent is on the same device. For /mnt/disk/a/b.txt with /mnt/disk
    // mounted, top goes from /mnt/disk/a to /mnt/disk and stops there, as /mnt is on another
    // device; the recorded path is then a/b.txt.
    while (top.has_parent_path() && top != top.root_path() &&
           ::stat(top.parent_path().c_str(), &parentInfo) == 0 &&
           ::stat(top.c_str(), &topInfo) == 0 && parentInfo.st_dev == topInfo.st_dev)
      top = top.parent_path();
    trash = (top / (".Trash-" + std::to_string(::getuid()))).string();
    if (!makePrivateFolder(trash + "/files") || !makePrivateFolder(trash + "/info"))
      fail(L"There is no trash for", file);
    infoPath = absolute.lexically_relative(top).string();
  }

  std::string base = absolute.filename().string();
  char date[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::string content = "[Trash Info]\nPath=" + urlEscaped(infoPath) + "\nDeletionDate=" + date + "\n";
  for (int n = 1; n < 10000; ++n) {
    // Names already taken get a number: b.txt, then b.txt.2, b.txt.3 and so on up to 9999.
    std::string trashName = n == 1 ? base : base + "." + std::to_string(n);
    std::string infoFile = trash + "/info/" + trashName + ".trashinfo";
    // The info file is made first, and O_EXCL makes it a claim on the name: of two programs
    // trashing a b.txt at once, only one gets it and the other goes on to the next number.
    int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fail(L"Can't write to the trash for", file, errno);
    }
    bool written = writeAll(fd, content.data(), content.size());
    int error = written ? 0 : errno;
    ::close(fd);
    std::string target = trash + "/files/" + trashName;
    // A file may lie in the trash without its info file. The rename would replace it, so the claim
    // is given up and the next name tried.
    if (written && lexists(target)) {
      ::unlink(infoFile.c_str());
      continue;
    }
    if (written && ::rename(name.c_str(), target.c_str()) == 0) return TFilePath(target);
    if (written) error = errno;
    ::unlink(infoFile.c_str());
    // The info file is removed before this, so a failed move leaves no entry for a file that never
    // arrived.
    fail(L"Can't move to the trash:", file, error);
  }
  fail(L"The trash is full for", file);
}

void restoreFromRecycleBin(const TFilePath &trashed, const TFilePath &original) {
  // Goes first: if the original place is taken this throws, and the info file stays with the file
  // still in the trash.
  renameFile(original, trashed);
  // Leads from files/b.txt to info/b.txt.trashinfo beside it. The result of the unlink is not
  // checked, as the file itself is already back.
  TFilePath info = trashed.getParentDir().getParentDir() + "info" +
                   (trashed.withoutParentDir().getWideString() + L".trashinfo");
  ::unlink(info.getString().c_str());
}

std::string getUserName() {
  // The account the program acts as comes first, then the USER variable, then a fixed word, so the
  // name is never empty.
  if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && pw->pw_name[0]) return pw->pw_name;
  const char *user = std::getenv("USER");
  return user && user[0] ? user : "user";
}

TFilePath getBinDir() {
  std::error_code ec;
  // This link names the running program however it was started. If it can't be read, the result is
  // an empty path and no exception.
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return TFilePath();
  return TFilePath(program.parent_path().string());
}

TTime getCurrentTime() { return TTime::current(); }

std::string getSystemValue(const TFilePath &name) {
  std::string error;
  TSettingsFile::Values values = TSettingsFile::read(TSettingsFile::getPath(), error);
  auto found = values.find(name.getString());
  // A name that is not set gives an empty string, which the caller can't tell from a value that is
  // set but empty.
  return found == values.end() ? std::string() : found->second;
}

void loadStandardPlugins() {}

}  // namespace TSystem

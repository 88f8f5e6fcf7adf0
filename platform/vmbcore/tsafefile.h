#pragma once
// Saving so that a failure or a kill leaves the old version or the new one
// whole, never a mix. Every writer of the libraries goes through here.
//
// A file is written to a temporary made exclusively beside its target
// (".<name>.<pid>-<n>.part": never an existing file or link), synced, and
// renamed over the target; the folder is synced after. Temporaries of
// processes that died are removed the first time a folder gets one, and by
// removeLeftovers().
// Failures throw TException naming the path and the system's reason.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tfilepath.h"

class TSaveFile {
public:
  explicit TSaveFile(const TFilePath &target);
  // Removes the temporary unless committed.
  ~TSaveFile();
  TSaveFile(const TSaveFile &) = delete;
  TSaveFile &operator=(const TSaveFile &) = delete;

  const TFilePath &getTarget() const { return m_target; }
  const std::string &getTemporaryName() const { return m_temporary; }
  // The open temporary, for libraries that write through a descriptor; it
  // stays owned here.
  int getFd() const { return m_fd; }

  void write(const void *data, size_t size);
  void writeAt(unsigned long long offset, const void *data, size_t size);
  // Syncs the temporary, closes it and renames it over the target.
  void commit();

  // A whole file at once.
  static void save(const TFilePath &target, const void *data, size_t size);

private:
  friend class TSaveBatch;
  void close(bool sync);
  void fail(const std::wstring &what, int error);

  TFilePath m_target;
  std::string m_temporary;
  int m_fd = -1;
  bool m_synced = false;
};

// A run of files (the frames of a level) written aside, synced together, then
// renamed in: an error before commit() leaves every target as it was. A
// target added again replaces its earlier version in the run.
class TSaveBatch {
public:
  TSaveBatch();
  ~TSaveBatch();
  void add(const TFilePath &target, const void *data, size_t size);
  // A file of the run written aside and synced without the batch, so that
  // several threads may write theirs at once; add() it after.
  static std::unique_ptr<TSaveFile> writeSynced(const TFilePath &target, const void *data, size_t size);
  void add(std::unique_ptr<TSaveFile> written);
  bool isEmpty() const { return m_files.empty(); }
  void commit();

private:
  std::vector<std::unique_ptr<TSaveFile>> m_files;
  std::map<std::string, size_t> m_index;  // by target
};

// A group of entries (files and folders) of one folder replaced together:
// the caller writes them into getWorkFolder(), commit() swaps them in, in
// the order given. A kill at any point leaves a state recover() completes.
// Saves of one group lock each other out.
class TFolderSwap {
public:
  // Takes the group's lock (a second saver fails here), completes an
  // interrupted swap and makes a fresh work folder. `group` names the group
  // in the hidden names beside it (".<group>.lock", ".<group>.swap").
  TFolderSwap(const TFilePath &folder, const std::wstring &group);
  // Removes the work folder unless committed.
  ~TFolderSwap();
  TFolderSwap(const TFolderSwap &) = delete;
  TFolderSwap &operator=(const TFolderSwap &) = delete;

  const TFilePath &getWorkFolder() const { return m_work; }
  // Returns a note for the user when old data could not be deleted (it is
  // kept under a hidden name of its own); empty otherwise.
  std::wstring commit(const std::vector<std::wstring> &entries);

  // Completes an interrupted swap of the group, if there is one (waiting for
  // a save in progress). Returns a note as commit() does. With `readOnly`
  // given, a folder that refuses the writes (no permission, a read-only
  // file system) or whose lock can't be opened for that reason is left as
  // it is and *readOnly becomes true: locate() then tells where the new
  // version's entries are. Without it such a folder throws.
  static std::wstring recover(const TFilePath &folder, const std::wstring &group, bool *readOnly = nullptr);
  // Where an entry of the group's new version is whole while a swap is
  // interrupted: in the swap folder while it waits there, else in the folder.
  static TFilePath locate(const TFilePath &folder, const std::wstring &group, const std::wstring &entry);
  // Completes every interrupted swap found in the folder, so a listing shows
  // what the saves saved. Folders that refuse the writes are left as they are.
  static void recoverAll(const TFilePath &folder);

private:
  struct Imp;
  std::unique_ptr<Imp> m_imp;
  TFilePath m_work;
};

namespace TSafeFile {

// " (<the system's text for `error`>)", or "" for 0.
std::wstring reason(int error);
// Syncs a folder's entries (renames made in it).
void syncFolder(const TFilePath &folder);
// Opens a regular file for reading, without blocking on a FIFO or device:
// -1 with errno set otherwise (EINVAL for what is not a regular file).
int openRegularFile(const TFilePath &path);
// Called after every rename made here: crash tests end the process in it.
void setRenameHook(void (*hook)());
// Removes the temporaries of `target` (of each of its frames when it is a
// sequence) whose writer is gone: a writer about to write it again calls
// this, so that a killed earlier run leaves nothing behind.
void removeLeftovers(const TFilePath &target);

}  // namespace TSafeFile

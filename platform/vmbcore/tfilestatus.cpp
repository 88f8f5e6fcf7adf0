/*
 * Takes one snapshot of a path at construction; stat follows symbolic links, so a dangling link
 * reads as missing and the fields keep their defaults.
 */
#include "tfilestatus.h"

#include <sys/stat.h>
#include <unistd.h>

TFileStatus::TFileStatus(const TFilePath &path) {
  std::string name = path.getString();
  if (name.empty()) return;
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return;
  m_exists = true;
  m_isDirectory = S_ISDIR(info.st_mode);
  m_size = m_isDirectory ? 0 : (std::uint64_t)info.st_size;
  m_modified = info.st_mtime;
  if (::access(name.c_str(), R_OK) == 0) m_permissions |= UserReadable;
  if (::access(name.c_str(), W_OK) == 0) m_permissions |= UserWritable;
}

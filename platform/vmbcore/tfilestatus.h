#pragma once
// What the file system says about a path, read once at construction.
// A path that cannot be examined (missing, no permission on a parent folder)
// reads as not existing; nothing here throws.
#include <cstdint>
#include <ctime>

#include "tfilepath.h"

class TFileStatus {
public:
  enum Permission {
    UserReadable = 0x1,
    UserWritable = 0x2,
  };

  explicit TFileStatus(const TFilePath &path);

  bool doesExist() const { return m_exists; }
  bool isDirectory() const { return m_exists && m_isDirectory; }
  // Bytes of a file; 0 for a folder or a missing path.
  std::uint64_t getSize() const { return m_size; }
  // Seconds since the epoch; 0 for a missing path.
  std::time_t getLastModificationTime() const { return m_modified; }
  // Permission bits of the current user (access(2) semantics); 0 when missing.
  int getPermissions() const { return m_permissions; }

private:
  bool m_exists = false;
  bool m_isDirectory = false;
  std::uint64_t m_size = 0;
  std::time_t m_modified = 0;
  int m_permissions = 0;
};

/*
 * Keeps finished file icons in memory, keyed by path and pixel size, so that showing a file again
 * need not read it. Storing records the file's time and size beside a copy of the icon; a lookup
 * compares them with the disk and drops an entry that no longer matches. Both stamp the entry from
 * one rising counter, which orders the entries by use.
 */
#include "tfilestatus.h"
#include "thumbnail.h"

namespace {
// The file's time and size; a level of numbered frames (no such file) and a
// missing file give zeros.
void fileStamp(const TFilePath &path, long long &time, long long &size) {
  TFileStatus status(path);
  time = status.doesExist() ? (long long)status.getLastModificationTime() : 0;
  size = status.doesExist() ? (long long)status.getSize() : 0;
}
}  // namespace

FileIconCache *FileIconCache::instance() {
  static FileIconCache cache;
  return &cache;
}

TRaster32P FileIconCache::lookup(const TFilePath &path, const TDimension &size) {
  auto it = m_entries.find(Key{path, size.lx, size.ly});
  if (it == m_entries.end()) return TRaster32P();
  long long time, fileSize;
  fileStamp(path, time, fileSize);
  if (time != it->second.time || fileSize != it->second.fileSize) {
    m_entries.erase(it);
    return TRaster32P();
  }
  it->second.stamp = m_counter++;
  return it->second.icon;
}

void FileIconCache::store(const TFilePath &path, const TDimension &size, const TRaster32P &icon) {
  if (!icon) return;
  Key key{path, size.lx, size.ly};
  auto it = m_entries.find(key);
  if (it == m_entries.end()) {
    if (int(m_entries.size()) >= MaxEntries) {
      auto oldest = m_entries.begin();
      // The smallest stamp marks the entry longest unused: of stamps 3, 7 and 5, the one with 3
      // goes.
      for (auto e = m_entries.begin(); e != m_entries.end(); ++e)
        if (e->second.stamp < oldest->second.stamp) oldest = e;
      m_entries.erase(oldest);
    }
    it = m_entries.emplace(key, Entry{}).first;
  }
  // A clone, because the caller may go on drawing into its own raster.
  it->second.icon = TRaster32P(icon->clone());
  it->second.stamp = m_counter++;
  fileStamp(path, it->second.time, it->second.fileSize);
}

void FileIconCache::remove(const TFilePath &path) {
  for (auto it = m_entries.begin(); it != m_entries.end();)
    it = it->first.path == path ? m_entries.erase(it) : std::next(it);
}

void FileIconCache::clear() { m_entries.clear(); }

/*
 * Turns a path into a level reader and, for image formats, finds the files behind its frames.
 * TLevelReaderP tries a registered maker for the type first, then the plain TLevelReader when an
 * image reader exists, and otherwise stays null. loadInfo() scans the disk and fills the file map
 * that getFrameReader() consults; an id not in the map gets a file name derived from the path
 * instead. One mutex guards the maker table.
 */
#include "tlevelreader.h"
#include "texception.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "timageexception.h"
#include "tiio.h"
#include "tnolfile.h"
#include "tswfmovie.h"

namespace {

std::mutex &makersMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, TLevelReader::Maker> &makers() {
  static std::map<std::string, TLevelReader::Maker> m = {
      {"nol", [](const TFilePath &path, int) -> TLevelReader * { return TNolFile::makeReader(path); }},
      {"swf", [](const TFilePath &path, int) -> TLevelReader * { return TSwfFile::makeReader(path); }}};
  return m;
}

bool isRegularFile(const TFilePath &path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(path.getString()), ec);
}

bool hasFrame(const TFrameId &fid) { return !fid.isNoFrame() && !fid.isEmptyFrame(); }

// The numbered frame files of the level `path` names ("walk..png"); the
// ones that are not regular files go to `skipped`.
std::map<TFrameId, TFilePath> listFrames(const TFilePath &path, std::vector<TFilePath> &skipped) {
  std::map<TFrameId, TFilePath> files;
  TFilePath dir = path.getParentDir();
  std::string levelName = path.withFrame(TFrameId(TFrameId::EMPTY_FRAME)).withoutParentDir().getLevelName();
  std::error_code ec;
  // A bare file name has no parent, so the current folder is scanned. A folder that cannot be
  // opened gives an empty map, which loadInfo() turns into "File not found".
  std::filesystem::directory_iterator it(dir.isEmpty() ? std::filesystem::path(".")
                                                       : std::filesystem::path(dir.getString()),
                                         ec);
  if (ec) return files;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    TFilePath entry = dir + TFilePath(it->path().filename().string());
    TFrameId fid = entry.getFrame();
    if (!hasFrame(fid) || entry.getLevelName() != levelName) continue;
    if (!isRegularFile(entry)) {
      skipped.push_back(entry);
      continue;
    }
    files[fid] = entry;
  }
  return files;
}

}  // namespace

TLevelReader::TLevelReader(const TFilePath &path) : m_path(path) {}
TLevelReader::~TLevelReader() = default;

TLevelP TLevelReader::loadInfo() {
  m_files.clear();
  m_skipped.clear();
  TFrameId fid = m_path.getFrame();
  // A missing numbered file is not replaced by the rest of its sequence: the map stays empty and
  // the call throws.
  if (hasFrame(fid)) {
    if (isRegularFile(m_path)) m_files[fid] = m_path;
  } else if (fid.isNoFrame() && isRegularFile(m_path)) {
    m_files[TFrameId(1)] = m_path;
  } else {
    m_files = listFrames(m_path, m_skipped);
    // Directory iteration has no defined order, so the list is sorted to be repeatable.
    std::sort(m_skipped.begin(), m_skipped.end());
  }
  if (m_files.empty()) throw TImageException(m_path, "File not found");
  TLevelP level(new TLevel);
  level->setName(m_path.getWideName());
  for (const auto &entry : m_files) level->setFrame(entry.first, TImageP());
  return level;
}

TImageReaderP TLevelReader::getFrameReader(const TFrameId &fid) {
  auto it = m_files.find(fid);
  if (it != m_files.end()) return TImageReaderP(new TImageReader(it->second));
  TFilePath path = m_path;
  // Under the plain path "walk.png", frame 1 opens that file itself, while frame 2 opens
  // "walk.0002.png".
  if (!(m_path.getFrame().isNoFrame() && fid == TFrameId(1))) path = m_path.withFrame(fid);
  return TImageReaderP(new TImageReader(path));
}

void TLevelReader::define(const std::string &type, Maker maker) {
  std::lock_guard<std::mutex> lock(makersMutex());
  makers()[toLowerAscii(type)] = maker;
}

TLevelReaderP::TLevelReaderP(const TFilePath &path, int kind) {
  std::string type = toLowerAscii(path.getType());
  TLevelReader::Maker maker = nullptr;
  {
    // Only the function pointer is copied under the lock; the maker runs after its release, so it
    // may call define() without deadlock.
    std::lock_guard<std::mutex> lock(makersMutex());
    auto it = makers().find(type);
    if (it != makers().end()) maker = it->second;
  }
  if (maker) {
    *this = TLevelReaderP(maker(path, kind));
  } else if (Tiio::getReader(type)) {
    *this = TLevelReaderP(new TLevelReader(path));
  }
}

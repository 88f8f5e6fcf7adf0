#pragma once
// Reading a level from disk.
//
// A path names a level in one of three ways:
//   "walk..png"      every numbered frame file "walk.<frame>.png" of its folder
//   "walk.0003.png"  that one frame file (frame 3)
//   "walk.png"       a plain file: one frame, id 1 (when the plain file is
//                    missing, the numbered frames of "walk..png" are read)
// Container formats ("nol", and formats other parts register, such as "pli")
// hold every frame in one file; "walk..nol" names the file "walk.nol".
//
// Failures throw TImageException with the path ("File not found", or the
// decoder's reason).
#include <string>
#include <vector>

#include "timagereader.h"
#include "tlevel.h"

class TLevelReader : public TSmartObject {
public:
  explicit TLevelReader(const TFilePath &path);
  ~TLevelReader() override;

  const TFilePath &getPath() const { return m_path; }

  // The level's frame ids (with empty images) and palette, when it has one.
  virtual TLevelP loadInfo();
  // The reader of one frame; load() throws when the frame is missing.
  virtual TImageReaderP getFrameReader(const TFrameId &fid);
  // The frame files loadInfo left out: not regular files (FIFOs, devices).
  const std::vector<TFilePath> &getSkippedFiles() const { return m_skipped; }

  // Makers of readers for a type, for formats other parts of the library
  // provide. `kind` is the second argument of TLevelReaderP.
  using Maker = TLevelReader *(*)(const TFilePath &path, int kind);
  static void define(const std::string &type, Maker maker);

private:
  TFilePath m_path;
  std::map<TFrameId, TFilePath> m_files;  // frame files found by loadInfo
  std::vector<TFilePath> m_skipped;
};

class TLevelReaderP : public TSmartPointerT<TLevelReader> {
public:
  TLevelReaderP() = default;
  TLevelReaderP(TLevelReader *reader) : TSmartPointerT<TLevelReader>(reader) {}
  // Null when no reader handles the path's type.
  explicit TLevelReaderP(const TFilePath &path, int kind = 0);
};

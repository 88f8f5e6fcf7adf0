#pragma once
// Reading one image file, its format chosen by the path's type.
//
// Failures throw TImageException with the path: a missing file ("File not
// found"), an unknown type ("Unsupported file type"), damaged or truncated
// data (the decoder's reason).
#include <vector>

#include "timage.h"
#include "tfilepath.h"
#include "traster.h"

class TImageReader;
using TImageReaderP = TSmartPointerT<TImageReader>;

class TImageReader : public TSmartObject {
public:
  explicit TImageReader(const TFilePath &path);
  ~TImageReader() override;

  const TFilePath &getPath() const { return m_path; }
  // Reads the image; throws TImageException.
  virtual TImageP load();

  // The image of a file.
  static TImageP load(const TFilePath &path);
  // The raster of a raster image file (32-bit RGBM, premultiplied, or 8-bit
  // grey); `raster` is left empty when the file holds another kind of image.
  static void load(const TFilePath &path, TRasterP &raster);

  // Throws what load would of a file missing or unreadable, or whose first
  // bytes its format's reader refuses, reading only those. A type without a
  // reader of its own passes.
  static void checkHeader(const TFilePath &path);

  // The bytes of a file, at most `maxBytes`; throws TImageException ("File
  // not found", "File too large", "Can't read file").
  static std::vector<unsigned char> readFile(const TFilePath &path,
                                             unsigned long long maxBytes = 1ULL << 31);

private:
  TFilePath m_path;
};

#pragma once
// Writing one image file, its format chosen by the path's type.
//
// The file is written to a temporary beside the target and renamed over it,
// so a failed save leaves an existing file intact. Failures throw
// TImageException with the path.
#include <string>
#include <vector>

#include "timage.h"
#include "tfilepath.h"
#include "traster.h"

class TPropertyGroup;
class TImageWriter;
using TImageWriterP = TSmartPointerT<TImageWriter>;

class TImageWriter : public TSmartObject {
public:
  explicit TImageWriter(const TFilePath &path);
  ~TImageWriter() override;

  const TFilePath &getPath() const { return m_path; }
  // The writer options (a group of Tiio::makeWriterProperties); not owned;
  // null means the format's defaults.
  void setProperties(const TPropertyGroup *properties) { m_properties = properties; }
  const TPropertyGroup *getProperties() const { return m_properties; }

  // Writes a raster image; other kinds throw TImageException.
  virtual void save(const TImageP &image);

  static void save(const TFilePath &path, const TImageP &image);
  static void save(const TFilePath &path, const TRasterP &raster);

  // The file's bytes for a raster image, in the format of the path's type.
  void encode(const TImageP &image, std::vector<unsigned char> &bytes) const;

  // Writes `bytes` to `path` through a temporary file and a rename
  // (tsafefile.h).
  static void writeFile(const TFilePath &path, const std::vector<unsigned char> &bytes);

private:
  TFilePath m_path;
  const TPropertyGroup *m_properties = nullptr;
};

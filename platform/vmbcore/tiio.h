#pragma once
// Image file formats by extension ("png", "jpg", "tif", "bmp", "tga"; SGI
// "rgb" is read only).
//
// A format's reader decodes a whole file held in memory and its writer
// encodes one raster image into bytes; TImageReader and TImageWriter do the
// file work around them. Extensions are matched without regard to case.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "trasterimage.h"

class TPropertyGroup;

namespace Tiio {

class Reader {
public:
  virtual ~Reader() = default;
  // Decodes a file: a TRasterImage with a 32-bit RGBM raster (premultiplied)
  // or an 8-bit grey raster. Throws TException with a short reason for
  // damaged, truncated or oversized data; never reads outside `data`.
  virtual TRasterImageP read(const unsigned char *data, size_t size) const = 0;
  // Refuses a file from its first bytes (up to kStartBytes) when they start
  // no file of the format, so that junk is not read whole; throws TException.
  static constexpr size_t kStartBytes = 1 << 16;
  virtual void checkStart(const unsigned char *data, size_t size) const {
    (void)data, (void)size;
  }
  // Formats that decode a file as they read it (streams()) take the open
  // file of `size` bytes instead of its bytes in memory, and read only as
  // far as the decoding goes.
  virtual bool streams() const { return false; }
  virtual TRasterImageP readStream(std::FILE *file, unsigned long long size) const {
    (void)file, (void)size;
    return TRasterImageP();
  }
};

class Writer {
public:
  virtual ~Writer() = default;
  // Encodes an image whose raster is 32-bit RGBM or 8-bit grey, with the
  // options of `properties` (a group from makeWriterProperties of the same
  // extension; null means the defaults). Throws TException.
  virtual void write(const TRasterImage &image, const TPropertyGroup *properties,
                     std::vector<unsigned char> &out) const = 0;
};

// Registers the standard formats; calling it again does nothing.
void defineStd();

// Adds or replaces the reader or writer of an extension. The objects live
// for the whole run (the registry does not delete them).
void defineReader(const std::string &ext, const Reader *reader);
void defineWriter(const std::string &ext, const Writer *writer,
                  TPropertyGroup *(*makeProperties)() = nullptr);

// Null when the extension has none. The standard formats are defined first
// when nobody did.
const Reader *getReader(const std::string &ext);
const Writer *getWriter(const std::string &ext);

// A new group with the writer options of the extension, with their default
// values; owned by the caller. Null when the format has no options.
TPropertyGroup *makeWriterProperties(const std::string &ext);

// The extensions with a reader, with a writer (lower case, sorted).
std::vector<std::string> getReadableTypes();
std::vector<std::string> getWritableTypes();

}  // namespace Tiio

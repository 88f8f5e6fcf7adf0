/*
 * Maps lower-case file extensions to codec objects, and holds the checks and conversions the
 * codecs share. Each function that uses the map takes the one mutex and first makes sure the
 * standard formats are in, so no setup call is needed and a custom registration lands on top of a
 * standard one instead of being overwritten by it. Lookups copy the entry out and use it after the
 * lock is released.
 */
#include "tiio.h"
#include "texception.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "tiio_codecs.h"
#include "tproperty.h"

namespace {

// Each pointer may be null by itself: "jpeg" has a reader but no writer or options.
struct Entry {
  const Tiio::Reader *reader = nullptr;
  const Tiio::Writer *writer = nullptr;
  TPropertyGroup *(*makeProperties)() = nullptr;
};

std::mutex &registryMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, Entry> &registry() {
  static std::map<std::string, Entry> r;
  return r;
}
bool stdDefined = false;

// The caller holds registryMutex; locking it here again would deadlock, as std::mutex is not
// recursive.
void defineStdLocked() {
  if (stdDefined) return;
  stdDefined = true;
  auto &r = registry();
  r["bmp"] = {Tiio::bmpReader(), Tiio::bmpWriter(), Tiio::makeBmpProperties};
  r["tga"] = {Tiio::tgaReader(), Tiio::tgaWriter(), Tiio::makeTgaProperties};
  r["png"] = {Tiio::pngReader(), Tiio::pngWriter(), Tiio::makePngProperties};
  r["jpg"] = {Tiio::jpgReader(), Tiio::jpgWriter(), Tiio::makeJpgProperties};
  r["jpeg"] = {Tiio::jpgReader(), nullptr, nullptr};
  r["tif"] = {Tiio::tifReader(), Tiio::tifWriter(), Tiio::makeTifProperties};
  r["tiff"] = {Tiio::tifReader(), nullptr, nullptr};
  r["rgb"] = {Tiio::sgiReader(), nullptr, nullptr};
  r["sgi"] = {Tiio::sgiReader(), nullptr, nullptr};
}

Entry lookup(const std::string &ext) {
  std::lock_guard<std::mutex> lock(registryMutex());
  defineStdLocked();
  auto it = registry().find(toLowerAscii(ext));
  return it == registry().end() ? Entry() : it->second;
}

}  // namespace

namespace Tiio {

void defineStd() {
  std::lock_guard<std::mutex> lock(registryMutex());
  defineStdLocked();
}

void defineReader(const std::string &ext, const Reader *reader) {
  std::lock_guard<std::mutex> lock(registryMutex());
  defineStdLocked();
  // Creates the entry when the extension is new, and otherwise leaves its writer and options
  // alone.
  registry()[toLowerAscii(ext)].reader = reader;
}

void defineWriter(const std::string &ext, const Writer *writer, TPropertyGroup *(*makeProperties)()) {
  std::lock_guard<std::mutex> lock(registryMutex());
  defineStdLocked();
  Entry &e = registry()[toLowerAscii(ext)];
  // Writer and options change together, so a null makeProperties also clears the options of the
  // writer replaced.
  e.writer = writer;
  e.makeProperties = makeProperties;
}

const Reader *getReader(const std::string &ext) { return lookup(ext).reader; }
const Writer *getWriter(const std::string &ext) { return lookup(ext).writer; }

TPropertyGroup *makeWriterProperties(const std::string &ext) {
  Entry e = lookup(ext);
  // The factory runs outside the lock, so it may itself call the registry.
  return e.makeProperties ? e.makeProperties() : nullptr;
}

std::vector<std::string> getReadableTypes() {
  std::lock_guard<std::mutex> lock(registryMutex());
  defineStdLocked();
  std::vector<std::string> out;
  for (auto &[ext, e] : registry())
    if (e.reader) out.push_back(ext);
  return out;
}

std::vector<std::string> getWritableTypes() {
  std::lock_guard<std::mutex> lock(registryMutex());
  defineStdLocked();
  std::vector<std::string> out;
  for (auto &[ext, e] : registry())
    if (e.writer) out.push_back(ext);
  return out;
}

namespace detail {

void checkRasterSize(long long w, long long h) {
  if (w <= 0 || h <= 0) throw TException("Bad image size");
  // The sides are tested first, so the product is taken only of sides within maxSide.
  if (w > TRaster::maxSide || h > TRaster::maxSide || w * h > TRaster::maxPixelCount)
    throw TException("Image too large");
}

void checkDataHolds(long long w, long long h, size_t size) {
  // A 10000 x 10000 picture gives 100000000 / 65536 = 1525, so fewer than 1525 bytes are refused.
  // Pictures under 65536 pixels give 0 and pass with any size.
  if (w > 0 && h > 0 && (unsigned long long)(w * h) / 65536 > size) throw TException("Truncated file");
}

TRaster32P toRgbm32(const TRasterImage &image) {
  TRasterP ras = image.getRaster();
  if (!ras) throw TException("Image without raster");
  // The conversion leaves null for another raster kind. On success the pixels are the image's own,
  // so writing through the result would change the image.
  TRaster32P ras32 = ras;
  if (ras32) return ras32;
  TRasterGR8P grey = ras;
  if (!grey) throw TException("Unsupported raster kind");
  ras32 = TRaster32P(grey->getLx(), grey->getLy());
  for (int y = 0; y < grey->getLy(); ++y) {
    const TPixelGR8 *s = grey->pixels(y);
    TPixelRGBM32 *d = ras32->pixels(y);
    for (int x = 0; x < grey->getLx(); ++x) d[x] = TPixelRGBM32(s[x].value, s[x].value, s[x].value);
  }
  return ras32;
}

std::wstring enumValue(const TPropertyGroup *g, const std::string &name, const std::wstring &def) {
  if (!g) return def;
  // A missing property and one of another type both end as null here, and so give the default.
  auto *p = dynamic_cast<TEnumProperty *>(g->getProperty(name));
  return p ? p->getValue() : def;
}

bool boolValue(const TPropertyGroup *g, const std::string &name, bool def) {
  if (!g) return def;
  auto *p = dynamic_cast<TBoolProperty *>(g->getProperty(name));
  return p ? p->getValue() : def;
}

int intValue(const TPropertyGroup *g, const std::string &name, int def) {
  if (!g) return def;
  auto *p = dynamic_cast<TIntProperty *>(g->getProperty(name));
  return p ? p->getValue() : def;
}

}  // namespace detail
}  // namespace Tiio

/*
 * Encodes a raster image in memory, then puts the bytes on disk. save calls writeFile only after
 * encode has returned, so an unsupported type, a wrong kind of image or an encoder failure leaves
 * the target untouched. The static save functions go through a temporary writer with no properties
 * set.
 */
#include "timagewriter.h"

#include "timageexception.h"
#include "tiio.h"
#include "trasterimage.h"
#include "tsafefile.h"

TImageWriter::TImageWriter(const TFilePath &path) : m_path(path) {}
TImageWriter::~TImageWriter() = default;

void TImageWriter::writeFile(const TFilePath &path, const std::vector<unsigned char> &bytes) {
  try {
    TSaveFile::save(path, bytes.data(), bytes.size());
  } catch (const TImageException &) {
    throw;
  } catch (const TException &e) {
    throw TImageException(path, e.getMessage());
  }
}

void TImageWriter::encode(const TImageP &image, std::vector<unsigned char> &bytes) const {
  const Tiio::Writer *writer = Tiio::getWriter(m_path.getType());
  if (!writer) throw TImageException(m_path, "Unsupported file type");
  // The handle is empty for another kind of image, and a raster image may still hold no raster.
  // Both are refused before *ri is taken.
  TRasterImageP ri(image);
  if (!ri || !ri->getRaster()) throw TImageException(m_path, "Can't save this kind of image");
  try {
    writer->write(*ri, m_properties, bytes);
  } catch (const TImageException &) {
    throw;
  } catch (const TException &e) {
    throw TImageException(m_path, e.getMessage());
  }
}

void TImageWriter::save(const TImageP &image) {
  std::vector<unsigned char> bytes;
  encode(image, bytes);
  writeFile(m_path, bytes);
}

void TImageWriter::save(const TFilePath &path, const TImageP &image) {
  TImageWriterP writer(new TImageWriter(path));
  writer->save(image);
}

void TImageWriter::save(const TFilePath &path, const TRasterP &raster) {
  save(path, TImageP(new TRasterImage(raster)));
}

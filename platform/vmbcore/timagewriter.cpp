#include "timagewriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "timageexception.h"
#include "tiio.h"
#include "trasterimage.h"

TImageWriter::TImageWriter(const TFilePath &path) : m_path(path) {}
TImageWriter::~TImageWriter() = default;

std::FILE *TImageWriter::openTemporary(const TFilePath &target, std::string &tempName) {
  static std::atomic<unsigned> counter{0};
  std::string base = target.getString();
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = base + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::FILE *file = fdopen(fd, "wb");
      if (!file) {
        close(fd);
        std::remove(tempName.c_str());
      }
      return file;
    }
    if (errno != EEXIST) break;
  }
  tempName.clear();
  return nullptr;
}

void TImageWriter::writeFile(const TFilePath &path, const std::vector<unsigned char> &bytes) {
  std::string target = path.getString();
  std::string temp;
  FILE *file = openTemporary(path, temp);
  if (!file) throw TImageException(path, "Can't open file");
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = (std::fflush(file) == 0) && ok;
  ok = (fsync(fileno(file)) == 0) && ok;
  ok = (std::fclose(file) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    throw TImageException(path, "Can't write file");
  }
}

void TImageWriter::save(const TImageP &image) {
  const Tiio::Writer *writer = Tiio::getWriter(m_path.getType());
  if (!writer) throw TImageException(m_path, "Unsupported file type");
  TRasterImageP ri(image);
  if (!ri || !ri->getRaster()) throw TImageException(m_path, "Can't save this kind of image");
  std::vector<unsigned char> bytes;
  try {
    writer->write(*ri, m_properties, bytes);
  } catch (const TImageException &) {
    throw;
  } catch (const TException &e) {
    throw TImageException(m_path, e.getMessage());
  }
  writeFile(m_path, bytes);
}

void TImageWriter::save(const TFilePath &path, const TImageP &image) {
  TImageWriterP writer(new TImageWriter(path));
  writer->save(image);
}

void TImageWriter::save(const TFilePath &path, const TRasterP &raster) {
  save(path, TImageP(new TRasterImage(raster)));
}

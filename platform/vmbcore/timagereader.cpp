/*
 * Turns a file into an image through the reader registered for the path's type. load first shows
 * that reader the opening bytes through a descriptor of its own, then either lets a streaming
 * reader decode from the open file or reads the whole file into memory and decodes that.
 * checkHeader does the first step alone. Failures of a decoder come out as TImageException, with
 * the path added where it was missing.
 */
#include "timagereader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "timageexception.h"
#include "tiio.h"
#include "trasterimage.h"
#include "tsafefile.h"

TImageReader::TImageReader(const TFilePath &path) : m_path(path) {}
TImageReader::~TImageReader() = default;

namespace {

using FileP = std::unique_ptr<FILE, int (*)(FILE *)>;

// The regular file opened for reading, and its size.
FileP openFile(const TFilePath &path, unsigned long long &size) {
  int fd = TSafeFile::openRegularFile(path);
  if (fd < 0 && errno == ENOENT) throw TImageException(path, "File not found");
  if (fd < 0) throw TImageException(path, L"Can't read file" + TSafeFile::reason(errno));
  // From here the FILE owns the descriptor, so a later throw closes both. Only a failed fdopen
  // leaves the descriptor to be closed by hand.
  FileP file(fdopen(fd, "rb"), std::fclose);
  if (!file) {
    close(fd);
    throw TImageException(path, "Can't read file");
  }
  struct stat st;
  if (fstat(fd, &st) != 0) throw TImageException(path, "Can't read file");
  size = (unsigned long long)st.st_size;
  return file;
}

// The image of a format that decodes as it reads.
TRasterImageP readStream(const TFilePath &path, const Tiio::Reader &reader) {
  unsigned long long size = 0;
  FileP file = openFile(path, size);
  return reader.readStream(file.get(), size);
}

}  // namespace

std::vector<unsigned char> TImageReader::readFile(const TFilePath &path,
                                                  unsigned long long maxBytes) {
  unsigned long long size = 0;
  FileP file = openFile(path, size);
  if (size > maxBytes) throw TImageException(path, "File too large");
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  // An empty file skips the read and gives an empty vector. A file that shrank after its size was
  // taken reads short and throws.
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    throw TImageException(path, "Can't read file");
  return bytes;
}


namespace {

// The reader's look at the first bytes, before the file is read whole.
void checkStart(const TFilePath &path, const Tiio::Reader &reader) {
  int fd = TSafeFile::openRegularFile(path);
  if (fd < 0) return;  // readFile tells why
  std::vector<unsigned char> start(Tiio::Reader::kStartBytes);
  ssize_t n;
  // A signal can interrupt the read before a byte arrives, so it is tried again. A file shorter
  // than kStartBytes gives a smaller n, and the reader is shown just those bytes.
  do n = ::read(fd, start.data(), start.size());
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n >= 0) reader.checkStart(start.data(), size_t(n));
}

}  // namespace

void TImageReader::checkHeader(const TFilePath &path) {
  const Tiio::Reader *reader = Tiio::getReader(path.getType());
  if (!reader) return;
  unsigned long long size = 0;
  FileP file = openFile(path, size);
  std::vector<unsigned char> start(size_t(std::min<unsigned long long>(size, Tiio::Reader::kStartBytes)));
  if (!start.empty() && std::fread(start.data(), 1, start.size(), file.get()) != start.size())
    throw TImageException(path, "Can't read file");
  try {
    reader->checkStart(start.data(), start.size());
  } catch (const TImageException &) {
    // TImageException is itself a TException, so it must be caught first, or its message would get
    // the path in front a second time.
    throw;
  } catch (const TException &e) {
    throw TImageException(path, e.getMessage());
  }
}

TImageP TImageReader::load() {
  const Tiio::Reader *reader = Tiio::getReader(m_path.getType());
  if (!reader) throw TImageException(m_path, "Unsupported file type");
  try {
    checkStart(m_path, *reader);
  } catch (const TImageException &) {
    throw;
  } catch (const TException &e) {
    throw TImageException(m_path, e.getMessage());
  }
  try {
    if (reader->streams()) return TImageP(readStream(m_path, *reader));
    std::vector<unsigned char> bytes = readFile(m_path);
    return TImageP(reader->read(bytes.data(), bytes.size()));
  } catch (const TImageException &) {
    throw;
  } catch (const TException &e) {
    throw TImageException(m_path, e.getMessage());
  } catch (const std::bad_alloc &) {
    // Callers then have one exception type to handle, also when the file buffer or the pixels
    // don't fit in memory.
    throw TImageException(m_path, "Out of memory");
  }
}

TImageP TImageReader::load(const TFilePath &path) {
  TImageReaderP reader(new TImageReader(path));
  return reader->load();
}

void TImageReader::load(const TFilePath &path, TRasterP &raster) {
  // Cleared before loading, so the caller doesn't keep an old raster when load throws.
  raster = TRasterP();
  TRasterImageP image(load(path));
  if (image) raster = image->getRaster();
}

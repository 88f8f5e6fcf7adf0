/*
 * Stores a level of raster frames as one file and reads it back: a fixed header, then the frame
 * blocks, then an index that says where each block lies. Reading goes through Source, so readIndex
 * and readFrame serve a file on disk and bytes in memory alike; the level reader reads the index
 * once and its frame readers come back to it for pixels. Writing appends frames as they come, so
 * the place of the index is known only in close(), which then goes back to fill in the header and
 * commits the file.
 */
#include "tnolfile.h"

#include "tsafefile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

#include <zlib.h>

#include "timageexception.h"
#include "tiio_codecs.h"
#include "tlevelreader.h"
#include "timagewriter.h"
#include "tlevelwriter.h"

using namespace Tiio::detail;

namespace {

const unsigned char kMagic[8] = {'N', 'O', 'L', '1', 0x0d, 0x0a, 0x1a, 0x0a};
constexpr std::uint32_t kVersion = 1;
// Magic 8, version 4, flags 4, index offset 8, frame count 4 and 4 spare bytes make 32.
constexpr size_t kHeaderSize = 32;
// Frame number 4, letter 1, padding 3, offset 8 and length 8 make 24.
constexpr size_t kIndexEntrySize = 24;
// Width and height 8, kind and compression 2, padding 2, two dpi values 16, data length 8 and 4
// spare bytes make 40.
constexpr size_t kFrameHeaderSize = 40;
constexpr int kKindRgbm32 = 1, kKindGrey8 = 2;
constexpr int kStored = 0, kDeflate = 1;
// The most a deflate stream expands.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// The offset counts from the start of the file, and the length takes in the 40-byte frame header
// as well as the pixel data.
struct IndexEntry {
  TFrameId fid;
  std::uint64_t offset = 0, length = 0;
};

// Random access to the bytes of a file, in memory or on disk.
class Source {
public:
  virtual ~Source() = default;
  virtual std::uint64_t size() const = 0;
  // Throws "Truncated file" when the range is not all there.
  virtual void read(std::uint64_t offset, void *buffer, size_t n) const = 0;
};

// Borrows the bytes: they must outlive the source.
class MemorySource final : public Source {
public:
  MemorySource(const unsigned char *data, size_t size) : m_data(data), m_size(size) {}
  std::uint64_t size() const override { return m_size; }
  void read(std::uint64_t offset, void *buffer, size_t n) const override {
    // Compared by subtraction, as offset + n could wrap around. With 100 bytes, a read of 20 at 90
    // fails because 20 > 100 - 90.
    if (offset > m_size || n > m_size - offset) throw TException("Truncated file");
    if (n) std::memcpy(buffer, m_data + offset, n);
  }

private:
  const unsigned char *m_data;
  size_t m_size;
};

class FileSource final : public Source {
public:
  explicit FileSource(const TFilePath &path) : m_path(path) {
    int fd = TSafeFile::openRegularFile(path);
    if (fd < 0 && errno == ENOENT) throw TImageException(path, "File not found");
    if (fd >= 0) m_file = fdopen(fd, "rb");
    // Reached with a null file both when the open failed and when fdopen did. Only in the second
    // case is there a descriptor left to close; after a successful fdopen it belongs to the FILE,
    // and fclose closes it.
    if (!m_file) {
      if (fd >= 0) close(fd);
      throw TImageException(path, "Can't read file");
    }
    if (std::fseek(m_file, 0, SEEK_END) != 0) throw TImageException(path, "Can't read file");
    long size = std::ftell(m_file);
    if (size < 0) throw TImageException(path, "Can't read file");
    m_size = std::uint64_t(size);
  }
  ~FileSource() override {
    if (m_file) std::fclose(m_file);
  }
  std::uint64_t size() const override { return m_size; }
  void read(std::uint64_t offset, void *buffer, size_t n) const override {
    if (offset > m_size || n > m_size - offset) throw TException("Truncated file");
    if (n == 0) return;
    // All reads share the one file position, so each seeks first. Frames can be read in any order,
    // but two reads must not overlap.
    if (std::fseek(m_file, long(offset), SEEK_SET) != 0 || std::fread(buffer, 1, n, m_file) != n)
      throw TException("Can't read file");
  }

private:
  TFilePath m_path;
  FILE *m_file = nullptr;
  std::uint64_t m_size = 0;
};

// Checks the header and every entry against the file's size before anything relies on them. An id
// that occurs twice is returned twice; the callers put the entries in a map, where the later one
// wins.
std::vector<IndexEntry> readIndex(const Source &src) {
  unsigned char header[kHeaderSize];
  src.read(0, header, kHeaderSize);
  if (std::memcmp(header, kMagic, 8) != 0) throw TException("Not a nol file");
  ByteReader in(header + 8, kHeaderSize - 8);
  std::uint32_t version = in.u32();
  in.skip(4);  // flags
  std::uint64_t indexOffset = in.u64();
  std::uint32_t count = in.u32();
  if (version != kVersion) throw TException("Unsupported nol version");
  std::uint64_t size = src.size();
  // Dividing the room left avoids overflow in count * 24, and bounds the allocation below by the
  // file's own size. With 1000 bytes and the index at 900, at most 100 / 24 = 4 entries pass.
  if (indexOffset < kHeaderSize || indexOffset > size ||
      std::uint64_t(count) > (size - indexOffset) / kIndexEntrySize)
    throw TException("Bad nol index");
  std::vector<unsigned char> raw(size_t(count) * kIndexEntrySize);
  src.read(indexOffset, raw.data(), raw.size());
  ByteReader idx(raw.data(), raw.size());
  std::vector<IndexEntry> entries;
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    IndexEntry e;
    std::int32_t number = idx.i32();
    int letter = idx.u8();
    idx.skip(3);
    e.offset = idx.u64();
    e.length = idx.u64();
    // A letter of 0 stands for a frame without one.
    if (number < 0 || (letter != 0 && (letter < 'a' || letter > 'z')))
      throw TException("Bad nol frame id");
    // A block must lie wholly between the header and the index. The offset is tested before it is
    // subtracted, so the difference cannot wrap; the minimum length is what lets readFrame
    // subtract the frame header's size.
    if (e.offset < kHeaderSize || e.offset > indexOffset || e.length > indexOffset - e.offset ||
        e.length < kFrameHeaderSize)
      throw TException("Bad nol index");
    e.fid = TFrameId(number, char(letter));
    entries.push_back(e);
  }
  return entries;
}

// Expects an entry that passed readIndex. The frame header is checked in full before the buffers
// it sizes are allocated.
TRasterImageP readFrame(const Source &src, const IndexEntry &e) {
  unsigned char header[kFrameHeaderSize];
  src.read(e.offset, header, kFrameHeaderSize);
  ByteReader in(header, kFrameHeaderSize);
  std::uint32_t lx = in.u32(), ly = in.u32();
  int kind = in.u8(), compression = in.u8();
  in.skip(2);
  double dpiX = in.f64(), dpiY = in.f64();
  std::uint64_t dataLength = in.u64();
  in.skip(4);
  if (kind != kKindRgbm32 && kind != kKindGrey8) throw TException("Bad nol pixel kind");
  if (compression != kStored && compression != kDeflate) throw TException("Bad nol compression");
  if (dataLength > e.length - kFrameHeaderSize) throw TException("Bad nol frame length");
  checkRasterSize(lx, ly);
  std::uint64_t pixelBytes = std::uint64_t(lx) * ly * (kind == kKindRgbm32 ? 4 : 1);
  // Stored pixels must match the size exactly. For deflate the claimed size is held to what the
  // data could expand to, so a few bytes cannot call for a huge raster: 10 packed bytes allow at
  // most 10 * 1032 + 64 = 10384 pixel bytes.
  if (compression == kStored ? dataLength != pixelBytes
                             : pixelBytes > dataLength * kMaxDeflateRatio + 64)
    throw TException("Bad nol frame length");

  std::vector<unsigned char> packed((size_t)dataLength);
  src.read(e.offset + kFrameHeaderSize, packed.data(), packed.size());
  TRasterP ras;
  if (kind == kKindRgbm32) ras = TRaster32P(int(lx), int(ly));
  else ras = TRasterGR8P(int(lx), int(ly));
  // The raster is freshly made, so its rows are contiguous.
  unsigned char *pixels = ras->getRawData();
  if (compression == kStored) {
    std::memcpy(pixels, packed.data(), packed.size());
  } else {
    // Holds the room on the way in and the bytes produced on the way out. A stream that ends early
    // still returns Z_OK, so the length has to be compared too.
    uLongf outLength = uLongf(pixelBytes);
    int rc = uncompress(pixels, &outLength, packed.data(), uLong(packed.size()));
    if (rc != Z_OK || outLength != pixelBytes) throw TException("Bad nol frame data");
  }
  if (kind == kKindRgbm32) {
    // Keep the premultiplied invariant whatever the file holds.
    TRaster32P r32 = ras;
    for (int y = 0; y < int(ly); ++y) {
      TPixelRGBM32 *p = r32->pixels(y);
      for (int x = 0; x < int(lx); ++x) {
        // A red of 200 under a matte of 100 becomes 100; values already within the matte stay as
        // they are.
        p[x].r = std::min(p[x].r, p[x].m);
        p[x].g = std::min(p[x].g, p[x].m);
        p[x].b = std::min(p[x].b, p[x].m);
      }
    }
  }
  TRasterImageP image(new TRasterImage(ras));
  // A dpi that is not finite, is negative or reaches a million is passed over: the frame still
  // loads, with the dpi a new image has.
  if (std::isfinite(dpiX) && std::isfinite(dpiY) && dpiX >= 0 && dpiY >= 0 && dpiX < 1e6 &&
      dpiY < 1e6)
    image->setDpi(dpiX, dpiY);
  return image;
}

class NolLevelReader;

// Holds the level reader through a smart pointer, so the open file and its index last as long as
// any frame reader. A frame that is not in the index is reported by load(), not when the reader is
// asked for.
class NolFrameReader final : public TImageReader {
public:
  NolFrameReader(const TFilePath &path, TSmartPointerT<TLevelReader> owner, bool found, IndexEntry e)
      : TImageReader(path), m_owner(owner), m_found(found), m_entry(e) {}
  TImageP load() override;

private:
  TSmartPointerT<TLevelReader> m_owner;
  bool m_found;
  IndexEntry m_entry;
};

class NolLevelReader final : public TLevelReader {
public:
  explicit NolLevelReader(const TFilePath &path) : TLevelReader(path) {}

  TLevelP loadInfo() override {
    open();
    TLevelP level(new TLevel);
    level->setName(getPath().getWideName());
    // The frames get their ids but null images; pixels are read only through the frame readers.
    for (const auto &entry : m_index) level->setFrame(entry.first, TImageP());
    return level;
  }

  TImageReaderP getFrameReader(const TFrameId &fid) override {
    open();
    auto it = m_index.find(fid);
    bool found = it != m_index.end();
    return TImageReaderP(new NolFrameReader(getPath(), TSmartPointerT<TLevelReader>(this), found,
                                            found ? it->second : IndexEntry()));
  }

  TImageP loadFrame(const IndexEntry &e) {
    open();
    try {
      return TImageP(readFrame(*m_source, e));
    } catch (const TImageException &) {
      // Caught ahead of TException so that an error already tied to a path is not wrapped a second
      // time.
      throw;
    } catch (const TException &ex) {
      throw TImageException(getPath(), ex.getMessage());
    } catch (const std::bad_alloc &) {
      // A size that passes the checks can still be more than memory holds; callers then get the
      // same kind of error as for a damaged file.
      throw TImageException(getPath(), "Out of memory");
    }
  }

private:
  void open() {
    if (m_source) return;
    auto source = std::make_unique<FileSource>(getPath());
    try {
      for (const IndexEntry &e : readIndex(*source)) m_index[e.fid] = e;
    } catch (const TImageException &) {
      throw;
    } catch (const TException &ex) {
      m_index.clear();
      throw TImageException(getPath(), ex.getMessage());
    }
    // Set last, as it marks the reader as open: after a failure the next call starts again from
    // the file.
    m_source = std::move(source);
  }

  std::unique_ptr<Source> m_source;
  std::map<TFrameId, IndexEntry> m_index;
};

TImageP NolFrameReader::load() {
  if (!m_found) throw TImageException(getPath(), "Frame not found");
  // The cast holds because getFrameReader, the one place that makes these readers, passes its own
  // NolLevelReader as the owner.
  return static_cast<NolLevelReader *>(m_owner.getPointer())->loadFrame(m_entry);
}

// Frames go to a temporary file beside the target as they come; close()
// appends the index, and renames the temporary over the target.
class NolLevelWriter final : public TLevelWriter {
public:
  NolLevelWriter(const TFilePath &path, TWriterInfo *info) : TLevelWriter(path, info) {}
  ~NolLevelWriter() override {
    // A writer released before any frame leaves the disk alone.
    if (!m_file) return;
    // Frames written but never closed are still finished here and replace the target. An exception
    // must not leave a destructor, hence the catch below.
    try {
      close();
    } catch (...) {
      // A writer released without close() cannot report; the target stays as it was.
      discard();
    }
  }

  TImageWriterP getFrameWriter(const TFrameId &fid) override;

  void save(const TLevelP &level) override {
    // Frames without an image are left out. The writer is closed afterwards, so addFrame refuses
    // anything more.
    if (level)
      for (const auto &entry : *level)
        if (entry.second) addFrame(entry.first, entry.second);
    close();
  }

  void close() override {
    if (m_closed) return;
    // Set before the work, so a close that failed is not tried again, by the destructor either.
    m_closed = true;
    start();  // a level without frames is still a valid file
    std::vector<unsigned char> tail;
    // The map gives the entries in frame order, whatever order the frames were written in.
    for (const auto &entry : m_index) {
      put32(tail, std::uint32_t(entry.first.getNumber()));
      put8(tail, (unsigned char)entry.first.getLetter());
      put8(tail, 0), put8(tail, 0), put8(tail, 0);
      put64(tail, entry.second.offset);
      put64(tail, entry.second.length);
    }
    // Taken before append moves m_end. With one frame of 100 packed bytes the block is 140 long,
    // so the index starts at 32 + 140 = 172 and the file ends at 196.
    std::uint64_t indexOffset = m_end;
    append(tail);
    std::vector<unsigned char> header;
    writeHeader(header, indexOffset, std::uint32_t(m_index.size()));
    try {
      // Overwrites the placeholder from start(), now that offset and count are known. The commit
      // must come after it, or the target would get a header with no index.
      m_file->writeAt(0, header.data(), header.size());
      m_file->commit();
    } catch (const TException &e) {
      discard();
      throw TImageException(getPath(), e.getMessage());
    }
    m_file.reset();
  }

  void addFrame(const TFrameId &fid, const TImageP &image) {
    if (m_closed) throw TImageException(getPath(), "The file is closed");
    TRasterImageP ri(image);
    if (!ri || !ri->getRaster()) throw TImageException(getPath(), "Can't save this kind of image");
    if (fid.isNoFrame() || fid.isEmptyFrame() || fid.getNumber() < 0)
      throw TImageException(getPath(), "Bad frame id");
    start();
    std::vector<unsigned char> block;
    try {
      // Encoded in memory first, so a frame that cannot be encoded adds nothing to the file.
      encodeFrame(*ri, block);
    } catch (const TException &e) {
      throw TImageException(getPath(), e.getMessage());
    }
    IndexEntry e;
    e.fid = fid;
    e.offset = m_end;
    e.length = block.size();
    append(block);
    // Entered only once the block is written. The bytes of a replaced frame stay in the file, with
    // no entry pointing to them.
    m_index[fid] = e;  // a frame written again replaces the earlier one
  }

private:
  // Gives 32 bytes whatever the values, so the final header covers the placeholder exactly.
  static void writeHeader(std::vector<unsigned char> &out, std::uint64_t indexOffset,
                          std::uint32_t count) {
    out.insert(out.end(), kMagic, kMagic + 8);
    put32(out, kVersion);
    put32(out, 0);
    put64(out, indexOffset);
    put32(out, count);
    put32(out, 0);
  }

  static void encodeFrame(const TRasterImage &image, std::vector<unsigned char> &out) {
    TRasterP ras = image.getRaster();
    // A grey raster is kept at one byte a pixel; other kinds go through toRgbm32 and take four.
    TRasterGR8P grey = ras;
    TRaster32P rgbm = grey ? TRaster32P() : toRgbm32(image);
    TRasterP src = grey ? TRasterP(grey) : TRasterP(rgbm);
    int lx = src->getLx(), ly = src->getLy();
    size_t rowBytes = size_t(src->getRowSize());
    std::vector<unsigned char> pixels(rowBytes * size_t(ly));
    // Copied row by row because rows may lie further apart in memory than they are long, while the
    // reader expects them packed: 3 by 2 RGBM pixels give 2 rows of 12 bytes, 24 in all.
    for (int y = 0; y < ly; ++y) std::memcpy(&pixels[rowBytes * y], src->getRawData(0, y), rowBytes);
    // The worst case, as room for compress2, which then sets it to the length really used. Level 1
    // is zlib's fastest.
    uLongf packedLength = compressBound(uLong(pixels.size()));
    std::vector<unsigned char> packed(packedLength);
    if (compress2(packed.data(), &packedLength, pixels.data(), uLong(pixels.size()), 1) != Z_OK)
      throw TException("Can't compress frame");
    packed.resize(packedLength);
    double dpiX, dpiY;
    image.getDpi(dpiX, dpiY);
    put32(out, std::uint32_t(lx));
    put32(out, std::uint32_t(ly));
    put8(out, grey ? kKindGrey8 : kKindRgbm32);
    put8(out, kDeflate);
    put16(out, 0);
    putF64(out, dpiX);
    putF64(out, dpiY);
    put64(out, packed.size());
    put32(out, 0);
    out.insert(out.end(), packed.begin(), packed.end());
  }

  // Makes the temporary file on the first frame, or in close() if there was none. The empty header
  // holds the place of the real one and moves m_end to 32, the lowest offset readIndex accepts.
  void start() {
    if (m_file) return;
    try {
      m_file = std::make_unique<TSaveFile>(getPath());
    } catch (const TException &e) {
      throw TImageException(getPath(), e.getMessage());
    }
    std::vector<unsigned char> header;
    writeHeader(header, 0, 0);
    append(header);
  }

  void append(const std::vector<unsigned char> &bytes) {
    try {
      m_file->write(bytes.data(), bytes.size());
    } catch (const TException &e) {
      throw TImageException(getPath(), e.getMessage());
    }
    // Moves only after a successful write, so it stays the offset at which the next block begins.
    m_end += bytes.size();
  }

  void discard() { m_file.reset(); }

  std::unique_ptr<TSaveFile> m_file;
  std::uint64_t m_end = 0;
  bool m_closed = false;
  std::map<TFrameId, IndexEntry> m_index;
};

class NolFrameWriter final : public TImageWriter {
public:
  NolFrameWriter(NolLevelWriter *owner, const TFrameId &fid)
      : TImageWriter(owner->getPath()), m_owner(owner), m_fid(fid) {}
  void save(const TImageP &image) override {
    static_cast<NolLevelWriter *>(m_owner.getPointer())->addFrame(m_fid, image);
  }

private:
  TSmartPointerT<TLevelWriter> m_owner;
  TFrameId m_fid;
};

TImageWriterP NolLevelWriter::getFrameWriter(const TFrameId &fid) {
  // Gives a null writer for what addFrame would refuse with an exception: a closed file or an
  // unusable id.
  if (m_closed || fid.isNoFrame() || fid.isEmptyFrame() || fid.getNumber() < 0) return TImageWriterP();
  return TImageWriterP(new NolFrameWriter(this, fid));
}

}  // namespace

namespace TNolFile {

// One file holds every frame: "walk..nol" and "walk.0001.nol" name "walk.nol".
TLevelReader *makeReader(const TFilePath &path) {
  return new NolLevelReader(path.withFrame(TFrameId(TFrameId::NO_FRAME)));
}
TLevelWriter *makeWriter(const TFilePath &path, TWriterInfo *info) {
  return new NolLevelWriter(path.withFrame(TFrameId(TFrameId::NO_FRAME)), info);
}

std::vector<std::pair<TFrameId, TRasterImageP>> decode(const unsigned char *data, size_t size) {
  MemorySource src(data, size);
  // Puts the frames in order and lets the later of two equal ids win, as the level reader does.
  // One damaged frame fails the whole call.
  std::map<TFrameId, IndexEntry> index;
  for (const IndexEntry &e : readIndex(src)) index[e.fid] = e;
  std::vector<std::pair<TFrameId, TRasterImageP>> frames;
  for (const auto &entry : index) frames.emplace_back(entry.first, readFrame(src, entry.second));
  return frames;
}

}  // namespace TNolFile

// The "pli" vector level format under the level reader and writer: frames
// are vector images, the level's palette a TVectorPalette.
#include <map>
#include <set>

#include "timageexception.h"
#include "tlevelreader.h"
#include "tlevelwriter.h"
#include "tpli.h"

namespace {

class PliLevelReader final : public TLevelReader {
public:
  explicit PliLevelReader(const TFilePath &path) : TLevelReader(path) {}

  TLevelP loadInfo() override {
    read();
    TLevelP level(new TLevel);
    level->setName(getPath().getWideName());
    for (auto &[fid, image] : m_level.frames) level->setFrame(fid, TImageP());
    level->setPalette(m_level.palette.getPointer());
    return level;
  }

  TImageReaderP getFrameReader(const TFrameId &fid) override;

  // The decoded image itself the first time a frame is asked for (its
  // regions were found while decoding: a clone would find them again); a
  // frame asked for again is decoded again, since the caller owns the
  // first one.
  TImageP loadFrame(const TFrameId &fid) {
    read();
    for (auto &[id, image] : m_level.frames) {
      if (id != fid) continue;
      if (!m_handedOut.insert(fid).second) {
        m_read = false;
        m_handedOut.clear();
        return loadFrame(fid);
      }
      TImageP result(image ? image.getPointer() : new TVectorImage());
      image = TVectorImageP();
      return result;
    }
    throw TImageException(getPath(), "Frame not found");
  }

private:
  void read() {
    if (m_read) return;
    try {
      m_level = TPli::load(getPath());
    } catch (const TImageException &) {
      throw;
    } catch (const TException &e) {
      throw TImageException(getPath(), e.getMessage());
    }
    m_read = true;
  }

  TPliLevel m_level;
  bool m_read = false;
  std::set<TFrameId> m_handedOut;
};

class PliFrameReader final : public TImageReader {
public:
  PliFrameReader(PliLevelReader *owner, const TFrameId &fid)
      : TImageReader(owner->getPath()), m_owner(owner), m_fid(fid) {}
  TImageP load() override { return static_cast<PliLevelReader *>(m_owner.getPointer())->loadFrame(m_fid); }

private:
  TSmartPointerT<TLevelReader> m_owner;
  TFrameId m_fid;
};

TImageReaderP PliLevelReader::getFrameReader(const TFrameId &fid) {
  return TImageReaderP(new PliFrameReader(this, fid));
}

// Frames are kept until close(), which writes the whole file at once.
class PliLevelWriter final : public TLevelWriter {
public:
  PliLevelWriter(const TFilePath &path, TWriterInfo *info) : TLevelWriter(path, info) {}
  ~PliLevelWriter() override {
    try {
      close();
    } catch (...) {
      // A writer released without close() cannot report; the target stays as it was.
    }
  }

  TImageWriterP getFrameWriter(const TFrameId &fid) override;

  void save(const TLevelP &level) override {
    if (level) {
      if (auto *palette = dynamic_cast<TVectorPalette *>(level->getPalette())) m_palette = palette;
      for (const auto &entry : *level)
        if (entry.second) addFrame(entry.first, entry.second);
    }
    close();
  }

  void close() override {
    if (m_closed) return;
    m_closed = true;
    TPliLevel level;
    level.palette = m_palette;
    for (auto &[fid, image] : m_frames) level.frames.push_back({fid, image});
    try {
      TPli::save(getPath(), level);
    } catch (const TException &e) {
      throw TImageException(getPath(), e.getMessage());
    }
  }

  void addFrame(const TFrameId &fid, const TImageP &image) {
    if (m_closed) throw TImageException(getPath(), "The file is closed");
    TVectorImageP vi(image);
    if (!vi) throw TImageException(getPath(), "Can't save this kind of image");
    if (!m_palette && vi->getPalette()) m_palette = vi->getPalette();
    m_frames[fid] = vi;
  }

private:
  TVectorPaletteP m_palette;
  std::map<TFrameId, TVectorImageP> m_frames;
  bool m_closed = false;
};

class PliFrameWriter final : public TImageWriter {
public:
  PliFrameWriter(PliLevelWriter *owner, const TFrameId &fid)
      : TImageWriter(owner->getPath()), m_owner(owner), m_fid(fid) {}
  void save(const TImageP &image) override {
    static_cast<PliLevelWriter *>(m_owner.getPointer())->addFrame(m_fid, image);
  }

private:
  TSmartPointerT<TLevelWriter> m_owner;
  TFrameId m_fid;
};

TImageWriterP PliLevelWriter::getFrameWriter(const TFrameId &fid) {
  if (m_closed || fid.isNoFrame() || fid.isEmptyFrame()) return TImageWriterP();
  return TImageWriterP(new PliFrameWriter(this, fid));
}

struct PliRegistration {
  PliRegistration() {
    TLevelReader::define("pli", [](const TFilePath &path, int) -> TLevelReader * { return new PliLevelReader(path); });
    TLevelWriter::define("pli", [](const TFilePath &path, TWriterInfo *info) -> TLevelWriter * {
      return new PliLevelWriter(path, info);
    });
  }
} g_pliRegistration;

}  // namespace

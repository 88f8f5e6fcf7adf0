// The "swf" level reader: the frames of a Flash movie, drawn.
#include <new>

#include "timageexception.h"
#include "timagereader.h"
#include "tlevelreader.h"
#include "trasterimage.h"
#include "tswfmovie.h"

namespace {

class SwfLevelReader;

class SwfFrameReader final : public TImageReader {
public:
  // Holding the level reader keeps the movie it parsed at hand, so each frame is drawn from the
  // one parsed copy.
  SwfFrameReader(const TFilePath &path, TSmartPointerT<TLevelReader> owner, int frame)
      : TImageReader(path), m_owner(owner), m_frame(frame) {}
  TImageP load() override;

private:
  TSmartPointerT<TLevelReader> m_owner;
  int m_frame;
};

class SwfLevelReader final : public TLevelReader {
public:
  explicit SwfLevelReader(const TFilePath &path) : TLevelReader(path) {}

  TLevelP loadInfo() override {
    open();
    TLevelP level(new TLevel);
    level->setName(getPath().getWideName());
    // Frame ids count from 1 while frames counts from 0, so id 1 stands for frames[0] and
    // getFrameReader takes the 1 off again. The images stay empty here; drawing waits for load().
    for (size_t i = 0; i < m_movie.frames.size(); ++i) level->setFrame(TFrameId(int(i) + 1), TImageP());
    return level;
  }

  TImageReaderP getFrameReader(const TFrameId &fid) override {
    return TImageReaderP(new SwfFrameReader(getPath(), TSmartPointerT<TLevelReader>(this),
                                            fid.getNumber() - 1));
  }

  TImageP loadFrame(int frame) {
    open();
    // An id without a frame is refused here: id 0 arrives as -1, and in a movie of 10 frames id 11
    // arrives as 10.
    if (frame < 0 || frame >= int(m_movie.frames.size()))
      throw TImageException(getPath(), "Frame not found");
    try {
      return TImageP(new TRasterImage(m_movie.render(frame)));
    } catch (const TException &e) {
      throw TImageException(getPath(), e.getMessage());
    } catch (const std::bad_alloc &) {
      throw TImageException(getPath(), "Out of memory");
    }
  }

private:
  void open() {
    if (m_open) return;
    std::vector<unsigned char> bytes = TImageReader::readFile(getPath(), (256ULL << 20) + 8);
    try {
      m_movie = Swf::Movie::parse(bytes.data(), bytes.size());
    } catch (const TException &e) {
      throw TImageException(getPath(), e.getMessage());
    } catch (const std::bad_alloc &) {
      throw TImageException(getPath(), "Out of memory");
    }
    // Set only after a complete parse, so after a failure the next call reads the file again.
    m_open = true;
  }

  bool m_open = false;
  Swf::Movie m_movie;
};

TImageP SwfFrameReader::load() {
  // The cast holds because getFrameReader, the one place that makes these readers, passes a
  // SwfLevelReader as owner.
  return static_cast<SwfLevelReader *>(m_owner.getPointer())->loadFrame(m_frame);
}

}  // namespace

namespace TSwfFile {
TLevelReader *makeReader(const TFilePath &path) {
  return new SwfLevelReader(path.withFrame(TFrameId(TFrameId::NO_FRAME)));
}
}  // namespace TSwfFile

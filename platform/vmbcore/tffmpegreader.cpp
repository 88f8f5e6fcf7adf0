#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "tffmpegmovie.h"
#include "timageexception.h"
#include "timagereader.h"
#include "tiio_codecs.h"
#include "tlevelreader.h"
#include "trasterimage.h"

namespace {

// More packets than this in the video stream is not a movie we read.
constexpr size_t kMaxFrames = 10'000'000;
// Bytes read for the headers and the probe of the streams, and between two
// video packets, before a file is refused: junk that keeps a demuxer
// searching (some resync byte by byte) is not read on.
constexpr int64_t kMaxHeaderBytes = 32 << 20;
constexpr int64_t kMaxBytesBeforeAFrame = 16 << 20;
// Time for reading the headers, probing the streams and reading on to the
// first picture: a movie shows one long before, junk behind a movie's
// headers (packets found in noise, decoding to nothing) is refused then.
// The time the reading thread works or waits for the file, not the time it
// waits for a processor: a busy machine gives the thread less of each
// second, and must not make a movie unreadable; a file that comes slowly (a
// network share) must not keep it reading for minutes.
constexpr std::chrono::milliseconds kProbeTime(1500);

using Clock = std::chrono::steady_clock;
constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

// The time the calling thread has waited for a processor while it could
// run (the kernel's run delay); 0 where the kernel does not tell.
std::chrono::nanoseconds runDelay() {
  int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[96] = {};
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  unsigned long long running = 0, waiting = 0;
  if (n <= 0 || std::sscanf(text, "%llu %llu", &running, &waiting) != 2) return {};
  return std::chrono::nanoseconds(waiting);
}

// The pictures every reader has decoded.
std::atomic<long> g_decodedPictures{0};
// Tests only: the probe time is up as soon as the streams are probed.
std::atomic<bool> g_probeTimeUpAfterStreams{false};
// Tests only: bytes a second that reads take as long as (0: at once).
std::atomic<long> g_readRate{0};

class MovieReader;

class MovieFrameReader final : public TImageReader {
public:
  MovieFrameReader(const TFilePath &path, TSmartPointerT<TLevelReader> owner, int frame)
      : TImageReader(path), m_owner(owner), m_frame(frame) {}
  TImageP load() override;

private:
  TSmartPointerT<TLevelReader> m_owner;
  int m_frame;
};

class MovieReader final : public TLevelReader {
public:
  explicit MovieReader(const TFilePath &path) : TLevelReader(path) {}
  ~MovieReader() override { release(); }

  TLevelP loadInfo() override {
    open();
    TLevelP level(new TLevel);
    level->setName(getPath().getWideName());
    for (size_t i = 0; i < m_frames.size(); ++i) level->setFrame(TFrameId(int(i) + 1), TImageP());
    return level;
  }

  TImageReaderP getFrameReader(const TFrameId &fid) override {
    return TImageReaderP(
        new MovieFrameReader(getPath(), TSmartPointerT<TLevelReader>(this), fid.getNumber() - 1));
  }

  TImageP loadFrame(int index) {
    open();
    if (index < 0 || index >= int(m_frames.size())) throw TImageException(getPath(), "Frame not found");
    try {
      return TImageP(new TRasterImage(decode(size_t(index))));
    } catch (const std::bad_alloc &) {
      throw TImageException(getPath(), "Out of memory");
    }
  }

private:
  struct Entry {
    int64_t pts;
    bool key;
  };

  [[noreturn]] void fail(const std::string &why) { throw TImageException(getPath(), why); }

  void startProbeTime() {
    m_probeDeadline = Clock::now() + kProbeTime;
    m_runDelay = runDelay();
  }

  // Past the deadline, the time the thread waited for a processor since it
  // was set moves it on.
  bool probeTimeIsUp() {
    if (m_probeDeadline == kNoDeadline || Clock::now() <= m_probeDeadline) return false;
    std::chrono::nanoseconds delay = runDelay();
    m_probeDeadline += delay - m_runDelay;
    m_runDelay = delay;
    return Clock::now() > m_probeDeadline;
  }

  // FFmpeg's reads: none once the probe time is up (demuxers that search
  // byte by byte check no interrupt), none beyond the bytes left to read.
  static int readPacket(void *opaque, uint8_t *buf, int size) {
    auto *self = static_cast<MovieReader *>(opaque);
    if (self->probeTimeIsUp()) return AVERROR_EXIT;
    if (self->m_bytesLeft <= 0) return AVERROR_EOF;
    size = int(std::min<int64_t>(size, self->m_bytesLeft));
    ssize_t n;
    do n = ::read(self->m_fd, buf, size_t(size));
    while (n < 0 && errno == EINTR);
    if (n > 0) self->m_bytesLeft -= n;
    if (long rate = g_readRate; rate > 0 && n > 0)
      std::this_thread::sleep_for(std::chrono::nanoseconds(n * 1'000'000'000LL / rate));
    return n > 0 ? int(n) : n == 0 ? AVERROR_EOF : AVERROR(errno);
  }

  static int64_t seekInput(void *opaque, int64_t offset, int whence) {
    int fd = static_cast<MovieReader *>(opaque)->m_fd;
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
      struct stat st = {};
      return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
  }

  // The file is opened as the other readers open theirs: a regular file,
  // without waiting on a FIFO or a device; FFmpeg reads it through us.
  void openFile() {
    m_fd = ::open(getPath().getString().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) fail(errno == ENOENT ? "File not found" : "Can't open file");
    struct stat st = {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) fail("Not a regular file");
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    m_ic = avformat_alloc_context();
    unsigned char *buffer = static_cast<unsigned char *>(av_malloc(1 << 16));
    if (!m_ic || !buffer) {
      av_free(buffer);
      fail("Out of memory");
    }
    m_pb = avio_alloc_context(buffer, 1 << 16, 0, this, readPacket, nullptr, seekInput);
    if (!m_pb) {
      av_free(buffer);
      fail("Out of memory");
    }
    m_ic->pb = m_pb;
    m_ic->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Damaged files cost bounded work: the movie demuxers only, a short
    // probe and analysis.
    m_ic->format_whitelist = av_strdup("avi,mov,mp4,m4a,3gp,3g2,mj2");
    m_ic->probesize = 1 << 20;
    m_ic->max_analyze_duration = 5 * int64_t(AV_TIME_BASE);
    m_ic->interrupt_callback.callback = [](void *opaque) {
      return static_cast<MovieReader *>(opaque)->probeTimeIsUp() ? 1 : 0;
    };
    m_ic->interrupt_callback.opaque = this;
    if (avformat_open_input(&m_ic, nullptr, nullptr, nullptr) < 0) {
      m_ic = nullptr;  // freed by the failed open
      fail("Bad file format");
    }
  }

  void open() {
    if (m_ic) return;
    try {
      startProbeTime();
      m_bytesLeft = kMaxHeaderBytes;
      openFile();
      if (avformat_find_stream_info(m_ic, nullptr) < 0) fail("Bad file format");
      if (g_probeTimeUpAfterStreams) m_probeDeadline = {};  // the clock's start
      const AVCodec *codec = nullptr;
      m_stream = av_find_best_stream(m_ic, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
      if (m_stream < 0 || !codec) fail("No video stream");
      AVCodecParameters *par = m_ic->streams[m_stream]->codecpar;
      try {
        Tiio::detail::checkRasterSize(par->width, par->height);
      } catch (const TException &) {
        fail("Bad image size");
      }
      m_decoder = avcodec_alloc_context3(codec);
      if (!m_decoder || avcodec_parameters_to_context(m_decoder, par) < 0) fail("Bad file format");
      m_decoder->thread_count = 1;
      if (avcodec_open2(m_decoder, codec, nullptr) < 0) fail("Unsupported video codec");
      // Count the frames: every packet of the stream, in presentation order.
      // Junk is no movie: the reading ends, as at the end of the file, after
      // megabytes that bring no picture; until the first picture is decoded
      // the probe's time runs on.
      m_bytesLeft = kMaxBytesBeforeAFrame;
      AVPacket *pkt = av_packet_alloc();
      // The first picture is kept: it is the first frame's, asked for next.
      AVFrame *picture = av_frame_alloc();
      bool pictureSeen = false;
      auto receive = [&] {
        while (!pictureSeen && avcodec_receive_frame(m_decoder, picture) == 0) {
          ++g_decodedPictures;
          pictureSeen = true;
          m_probeDeadline = kNoDeadline;
        }
      };
      int64_t order = 0;
      // Once the time is up before a picture, packets the demuxer still holds
      // (those of the probe) are neither read nor decoded.
      while (!(!pictureSeen && probeTimeIsUp()) && av_read_frame(m_ic, pkt) >= 0) {
        if (pkt->stream_index == m_stream) {
          int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts != AV_NOPTS_VALUE ? pkt->dts : order;
          m_frames.push_back({pts, (pkt->flags & AV_PKT_FLAG_KEY) != 0});
          ++order;
          // Packets found in junk bring no picture: until one is decoded
          // the bytes run down whatever the packets.
          if (pictureSeen) m_bytesLeft = kMaxBytesBeforeAFrame;
          if (!pictureSeen) {
            avcodec_send_packet(m_decoder, pkt);  // damaged packets are skipped
            receive();
          }
        }
        av_packet_unref(pkt);
        if (m_frames.size() > kMaxFrames) {
          av_packet_free(&pkt);
          av_frame_free(&picture);
          fail("Bad file format");
        }
      }
      av_packet_free(&pkt);
      if (pictureSeen)
        m_first = picture;
      else
        av_frame_free(&picture);
      // Time or bytes ran out before a picture: the reading stopped short of
      // the end.
      if (!pictureSeen && (probeTimeIsUp() || m_bytesLeft <= 0)) fail("Bad file format");
      m_probeDeadline = kNoDeadline;
      m_bytesLeft = INT64_MAX;
      if (m_frames.empty()) fail("No video frames");
      // Frames are decoded from their keyframe on (m_next is 0).
      avcodec_flush_buffers(m_decoder);
      std::stable_sort(m_frames.begin(), m_frames.end(),
                       [](const Entry &a, const Entry &b) { return a.pts < b.pts; });
    } catch (...) {
      release();
      m_frames.clear();
      throw;
    }
  }

  TRaster32P decode(size_t index) {
    // The picture the opening decoded is the first frame's, as a decoding
    // from the first keyframe gives it; the decoder goes on from a seek.
    if (m_first) {
      AVFrame *first = m_first;
      m_first = nullptr;
      TRaster32P result;
      if (index == 0) {
        try {
          result = convert(first);
        } catch (...) {
          av_frame_free(&first);
          throw;
        }
      }
      av_frame_free(&first);
      if (result) {
        m_next = 0;
        return result;
      }
    }
    const int64_t target = m_frames[index].pts;
    if (!(m_next > 0 && index == m_next)) {
      size_t key = index;
      while (key > 0 && !m_frames[key].key) --key;
      if (av_seek_frame(m_ic, m_stream, m_frames[key].pts, AVSEEK_FLAG_BACKWARD) < 0)
        fail("Can't read frame");
      avcodec_flush_buffers(m_decoder);
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    TRaster32P result;
    bool ended = false;
    // Bounded: at most every packet of the file once.
    for (size_t steps = 0; !result && steps <= m_frames.size() + 16; ++steps) {
      int rc = avcodec_receive_frame(m_decoder, frame);
      if (rc == 0) {
        ++g_decodedPictures;
        int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        if (pts >= target || pts == AV_NOPTS_VALUE) result = convert(frame);
        av_frame_unref(frame);
        continue;
      }
      if (rc != AVERROR(EAGAIN) || ended) break;
      bool sent = false;
      while (!sent) {
        if (av_read_frame(m_ic, pkt) < 0) {
          avcodec_send_packet(m_decoder, nullptr);
          ended = sent = true;
          break;
        }
        if (pkt->stream_index == m_stream) {
          avcodec_send_packet(m_decoder, pkt);  // damaged packets are skipped
          sent = true;
        }
        av_packet_unref(pkt);
      }
    }
    av_packet_free(&pkt);
    av_frame_free(&frame);
    if (!result) {
      m_next = 0;
      fail("Can't read frame");
    }
    m_next = index + 1;
    return result;
  }

  TRaster32P convert(const AVFrame *frame) {
    int lx = frame->width, ly = frame->height;
    try {
      Tiio::detail::checkRasterSize(lx, ly);
    } catch (const TException &) {
      fail("Bad file format");
    }
    m_sws = sws_getCachedContext(m_sws, lx, ly, AVPixelFormat(frame->format), lx, ly, AV_PIX_FMT_BGRA,
                                 SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                 nullptr, nullptr);
    if (!m_sws) fail("Can't convert frame");
    TRaster32P ras(lx, ly);
    uint8_t *dst[1] = {ras->getRawData(0, ly - 1)};
    int stride[1] = {-ras->getWrap() * 4};
    sws_scale(m_sws, frame->data, frame->linesize, 0, ly, dst, stride);
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    bool alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
    for (int y = 0; y < ly; ++y) {
      TPixelRGBM32 *row = ras->pixels(y);
      for (int x = 0; x < lx; ++x) row[x] = alpha ? Tiio::detail::premultiplied(row[x]) : (row[x].m = 255, row[x]);
    }
    return ras;
  }

  void release() {
    sws_freeContext(m_sws), m_sws = nullptr;
    av_frame_free(&m_first);
    avcodec_free_context(&m_decoder);
    if (m_ic) avformat_close_input(&m_ic);
    if (m_pb) {
      av_freep(&m_pb->buffer);
      avio_context_free(&m_pb);
    }
    if (m_fd >= 0) ::close(m_fd), m_fd = -1;
    m_next = 0;
    m_bytesLeft = INT64_MAX;
    m_probeDeadline = kNoDeadline;
  }

  int m_fd = -1;
  Clock::time_point m_probeDeadline = kNoDeadline;
  std::chrono::nanoseconds m_runDelay{};  // runDelay() when the deadline last moved
  int64_t m_bytesLeft = INT64_MAX;  // that FFmpeg may read before it is refused
  AVIOContext *m_pb = nullptr;
  AVFormatContext *m_ic = nullptr;
  AVCodecContext *m_decoder = nullptr;
  SwsContext *m_sws = nullptr;
  AVFrame *m_first = nullptr;  // the first picture, decoded by the opening
  int m_stream = -1;
  std::vector<Entry> m_frames;
  size_t m_next = 0;  // the frame the decoder gives next, when not 0
};

TImageP MovieFrameReader::load() {
  return static_cast<MovieReader *>(m_owner.getPointer())->loadFrame(m_frame);
}

}  // namespace

TLevelReader *kovMovieMakeReader(const TFilePath &path) {
  return new MovieReader(path.withFrame(TFrameId(TFrameId::NO_FRAME)));
}

long kovMovieDecodedPictures() { return g_decodedPictures.load(); }

void kovMovieSetProbeTimeUpAfterStreams(bool up) { g_probeTimeUpAfterStreams = up; }

void kovMovieSetReadRate(long bytesPerSecond) { g_readRate = bytesPerSecond; }

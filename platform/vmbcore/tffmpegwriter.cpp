/*
 * Encodes raster frames, and a sound track if there is one, into an avi, mov or 3gp file through
 * FFmpeg. The first frame fixes the picture size and opens the encoders, the container and a
 * temporary file; each frame is then converted, encoded and interleaved with the sound up to that
 * moment, and the bytes reach the temporary through the SaveOutput callbacks. The sound must be
 * handed over before the first frame, because the container's streams are settled when its header
 * is written. close() drains the encoders, writes the trailer and commits the file, while fail()
 * drops it and leaves the writer closed.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "tffmpegmovie.h"
#include "timageexception.h"
#include "timagewriter.h"
#include "tiio_codecs.h"
#include "tlevelreader.h"
#include "tlevelwriter.h"
#include "trasterimage.h"
#include "tsafefile.h"
#include "tsop.h"
#include "tsoundtrack.h"
#include "twriterinfo.h"


namespace {

using TFfmpegMovie::codecs;

bool isH263Size(int w, int h) {
  static const int sizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
  for (auto &s : sizes)
    if (s[0] == w && s[1] == h) return true;
  return false;
}

// The movie's bytes go to a file written aside; FFmpeg seeks back to fill
// in headers.
struct SaveOutput {
  // Borrowed from MovieWriter::m_file, which must outlive the FFmpeg output that writes through
  // it.
  TSaveFile *file = nullptr;
  unsigned long long pos = 0, size = 0;
  // C++ exceptions must not pass through FFmpeg's C code, so the callback keeps the message here
  // and returns an error code; fail() and close() report the message.
  std::wstring error;
};

int writePacket(void *opaque, uint8_t *buf, int size) {
  auto *out = static_cast<SaveOutput *>(opaque);
  try {
    // Writing at the end appends, anything else overwrites. With 1000 bytes written, a seek to 4
    // and a write of 4 bytes leaves pos at 8 and size at 1000.
    if (out->pos == out->size)
      out->file->write(buf, size_t(size));
    else
      out->file->writeAt(out->pos, buf, size_t(size));
  } catch (const TException &e) {
    out->error = e.getMessage();
    return AVERROR(EIO);
  }
  out->pos += unsigned(size);
  out->size = std::max(out->size, out->pos);
  return size;
}

int64_t seekOutput(void *opaque, int64_t offset, int whence) {
  auto *out = static_cast<SaveOutput *>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return int64_t(out->size);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(out->pos) : int64_t(out->size);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
  // Positions beyond the end are refused, so pos never passes size and the file gets no holes.
  if (base + offset < 0 || base + offset > int64_t(out->size)) return AVERROR(EINVAL);
  out->pos = static_cast<unsigned long long>(base + offset);
  return int64_t(out->pos);
}

// BGRA (premultiplied: the picture over black, row 0 at the bottom) to
// 4:2:0 YCbCr, BT.601, limited or full range, with 8-bit coefficients so that
// the loops vectorise in 16-bit lanes (in 256-bit registers where the
// processor has them); the frame's odd sides beyond the raster repeat its
// last column and row. One thread: helpers waiting for a busy processor
// cost more than they save.
struct YuvCoefficients {
  // The luma weights add up to 220 (limited) or 256 (full range). White gives (220 * 255 + 128) /
  // 256 + 16 = 235, or (256 * 255 + 128) / 256 = 255; the largest sum, 65408, still fits an
  // unsigned 16-bit lane.
  int yr, yg, yb, yo;  // luma: (yr R + yg G + yb B + 128) / 256 + yo
  int ur, ug, ub, vr, vg, vb;
};

inline void unpack(const TPixelRGBM32 *p, int x, int &r, int &g, int &b) {
  uint32_t w;
  // Copying the four bytes avoids reading a pixel through an integer pointer. The high byte,
  // alpha, is dropped: premultiplied colour is already the picture over black.
  std::memcpy(&w, p + x, 4);  // blue in the low byte
  b = int(w & 255), g = int((w >> 8) & 255), r = int((w >> 16) & 255);
}

[[gnu::optimize("O3"), gnu::target_clones("avx2", "default")]] void lumaRow(const TPixelRGBM32 *src, uint8_t *dst, int n,
                                     const YuvCoefficients &k) {
  for (int x = 0; x < n; ++x) {
    int r, g, b;
    unpack(src, x, r, g, b);
    dst[x] = uint8_t(uint16_t(uint16_t(k.yr * r + k.yg * g + k.yb * b + 128) >> 8) + k.yo);
  }
}

[[gnu::optimize("O3"), gnu::target_clones("avx2", "default")]] void chromaRow(const TPixelRGBM32 *a, const TPixelRGBM32 *b, uint8_t *u,
                                       uint8_t *v, int pairs, const YuvCoefficients &k) {
  for (int i = 0; i < pairs; ++i) {
    int r0, g0, b0, r1, g1, b1, r2, g2, b2, r3, g3, b3;
    unpack(a, 2 * i, r0, g0, b0), unpack(a, 2 * i + 1, r1, g1, b1);
    unpack(b, 2 * i, r2, g2, b2), unpack(b, 2 * i + 1, r3, g3, b3);
    // One chroma sample covers two by two pixels, averaged with rounding: 10, 11, 11 and 12 give
    // (44 + 2) >> 2 = 11.
    const int red = (r0 + r1 + r2 + r3 + 2) >> 2, green = (g0 + g1 + g2 + g3 + 2) >> 2,
              blue = (b0 + b1 + b2 + b3 + 2) >> 2;
    u[i] = uint8_t(((int16_t(k.ur * red + k.ug * green + k.ub * blue + 128)) >> 8) + 128);
    v[i] = uint8_t(((int16_t(k.vr * red + k.vg * green + k.vb * blue + 128)) >> 8) + 128);
  }
}

void toYuv420(const TRaster32P &ras, AVFrame *frame, bool fullRange) {
  // The frame must be as large as the raster or one larger on a side, as open() rounds it; the
  // right edge below pads a single column.
  const int lx = ras->getLx(), ly = ras->getLy(), w = frame->width, h = frame->height;
  const YuvCoefficients k = fullRange ? YuvCoefficients{77, 150, 29, 0, -43, -85, 128, 128, -107, -21}
                                      : YuvCoefficients{66, 129, 25, 16, -38, -74, 112, 112, -94, -18};
  uint8_t *Y = frame->data[0], *U = frame->data[1], *V = frame->data[2];
  const int ys = frame->linesize[0], us = frame->linesize[1], vs = frame->linesize[2];
  const int pairs = lx / 2;
  for (int y = 0; y < h; y += 2) {
    // Frame row 0 is the top, raster row 0 the bottom. With ly = 5 and h = 6 the last pass, y = 4,
    // takes raster row 0 for both rows, which repeats the bottom line.
    const TPixelRGBM32 *r0 = ras->pixels(ly - 1 - std::min(y, ly - 1));
    const TPixelRGBM32 *r1 = ras->pixels(ly - 1 - std::min(y + 1, ly - 1));
    uint8_t *y0 = Y + y * ys, *y1 = Y + std::min(y + 1, h - 1) * ys;
    uint8_t *u = U + (y / 2) * us, *v = V + (y / 2) * vs;
    lumaRow(r0, y0, lx, k);
    if (y + 1 < h) lumaRow(r1, y1, lx, k);
    chromaRow(r0, r1, u, v, pairs, k);
    // With lx = 5 and w = 6, the two pairs cover columns 0 to 3. Column 4 is copied to column 5
    // and, doubled, gives the third chroma sample.
    if (w > lx) {
      // The padding column, and the chroma of the last odd column.
      y0[lx] = y0[lx - 1];
      if (y + 1 < h) y1[lx] = y1[lx - 1];
      const TPixelRGBM32 a[2] = {r0[lx - 1], r0[lx - 1]}, b[2] = {r1[lx - 1], r1[lx - 1]};
      chromaRow(a, b, u + pairs, v + pairs, 1, k);
    }
  }
}

class MovieWriter final : public TLevelWriter {
public:
  MovieWriter(const TFilePath &path, TWriterInfo *info)
      : TLevelWriter(path, info), m_type(toLowerAscii(path.getType())) {}

  ~MovieWriter() override {
    // A file still held means the movie was begun and neither committed nor dropped, so it is
    // finished here. Errors end here because a destructor must not throw.
    if (!m_file) return;
    try {
      close();
    } catch (...) {
      discard();
    }
  }

  TImageWriterP getFrameWriter(const TFrameId &fid) override;

  void saveSoundTrack(TSoundTrack *track) override {
    if (m_closed) throw TImageException(getPath(), "The file is closed");
    if (!track || track->getSampleCount() <= 0) return;
    int channels = std::clamp(track->getChannelCount(), 1, 2);
    // Whatever the source format, the track is kept as signed 16-bit samples with one or two
    // channels, the input format openAudio() declares to the resampler.
    TSoundTrackP s16 = TSop::convert(TSoundTrackP(track),
                                     TSoundTrackFormat(track->getSampleRate(), 16, channels, true));
    m_soundRate = s16->getSampleRate();
    m_soundChannels = channels;
    // Samples are interleaved: in stereo, the right channel of sample 3 is at 3 * 2 + 1 = 7.
    m_sound.resize(size_t(s16->getSampleCount()) * channels);
    for (int i = 0; i < s16->getSampleCount(); ++i)
      for (int c = 0; c < channels; ++c)
        m_sound[size_t(i) * channels + c] = int16_t(std::clamp(s16->getSample(i, c), -32768, 32767));
  }

  void addFrame(const TImageP &image) {
    if (m_closed) throw TImageException(getPath(), "The file is closed");
    TRasterImageP ri(image);
    if (!ri || !ri->getRaster()) throw TImageException(getPath(), "Can't save this kind of image");
    TRaster32P raster;
    try {
      raster = Tiio::detail::toRgbm32(*ri);
    } catch (const TException &e) {
      throw TImageException(getPath(), e.getMessage());
    }
    // Opening waits for the first frame because the encoders and the container header need the
    // picture size.
    if (!m_oc) open(raster->getLx(), raster->getLy());
    encodeVideo(raster);
    // Sending the sound along with the pictures keeps both streams close together, so the muxer
    // has little to hold back while interleaving.
    writeSound(false);
  }

  // A movie is one file: the level's frames in order, then close. A frame
  // that fails leaves nothing under the target name.
  void save(const TLevelP &level) override {
    if (!level) return;
    try {
      // Entries without an image are skipped and take up no time: if the second of three is empty,
      // the others become pictures 0 and 1.
      for (const auto &entry : *level)
        if (entry.second) addFrame(entry.second);
    } catch (...) {
      // An error may come from fail(), which has already cleaned up, or from an image that can't
      // be converted, with the encoders still open. Both calls can be repeated, as they leave null
      // pointers behind.
      release();
      discard();
      m_closed = true;
      throw;
    }
    close();
  }

  void close() override {
    if (m_closed) return;
    // Set before anything can throw, so a second close() after a failure does nothing.
    m_closed = true;
    if (!m_oc) {
      discard();
      throw TImageException(getPath(), "The movie has no frames");
    }
    // A failure here has dropped the movie (fail) and throws.
    encode(m_video, nullptr);
    // An encoder takes no frames after its null frame, so the remaining sound has to go in before
    // the audio encoder is drained, and both must be drained before the trailer.
    writeSound(true);
    if (m_audio) encode(m_audio, nullptr);
    bool ok = av_write_trailer(m_oc) == 0;
    // The last bytes may still be in FFmpeg's buffer. They must pass through writePacket() now, so
    // that a full disk shows in pb->error before the commit.
    avio_flush(m_oc->pb);
    ok = ok && m_oc->pb->error == 0;
    release();
    std::wstring error = m_output.error;
    try {
      if (ok) m_file->commit();
    } catch (const TException &e) {
      ok = false, error = e.getMessage();
    }
    if (!ok) {
      discard();
      if (!error.empty()) throw TImageException(getPath(), error);
      throw TImageException(getPath(), "Can't write file");
    }
    m_file.reset();
  }

private:
  int setting(const std::string &name, int def) const {
    // Settings given to this writer come before those registered for the type; a type with
    // neither, such as 3gp, gets the default.
    TWriterInfo *info = getWriterInfo() ? getWriterInfo() : TWriterInfo::getWriterInfo(m_type);
    return info ? info->getPropertyValue(name, def) : def;
  }

  // A failure to write the file is told with the system's reason.
  [[noreturn]] void fail(const std::string &what) {
    // A recorded write error is preferred to `what`, which only names the step that failed. As
    // this function throws, callers must free their own packets and frames first.
    std::wstring error = m_output.error;
    release();
    discard();
    m_closed = true;
    if (!error.empty()) throw TImageException(getPath(), error);
    throw TImageException(getPath(), what);
  }

  void open(int lx, int ly) {
    // The video codec.
    const auto &table = codecs(m_type);
    std::string name;
    if (m_type == "3gp") {
      // For example 352x288 is written as H.263 when that encoder exists, 640x480 as MPEG-4.
      name = isH263Size(lx, ly) && avcodec_find_encoder_by_name("h263") ? "h263" : "mpeg4";
    } else {
      int choice = setting("Codec", 0);
      if (choice < 0 || choice >= int(table.size())) choice = 0;
      name = table[size_t(choice)].encoder;
    }
    const AVCodec *codec = avcodec_find_encoder_by_name(name.c_str());
    // The encoder is looked up before the temporary is created, so a missing one leaves no file
    // behind.
    if (!codec) fail("No " + name + " encoder");
    m_codecName = name;
    m_keepAlpha = name == "png" || name == "qtrle";

    try {
      m_file = std::make_unique<TSaveFile>(getPath());
    } catch (const TImageException &) {
      throw;
    } catch (const TException &e) {
      throw TImageException(getPath(), e.getMessage());
    }
    m_output.file = m_file.get();
    const char *format = m_type == "3gp" ? "3gp" : m_type == "mov" ? "mov" : "avi";
    if (avformat_alloc_output_context2(&m_oc, nullptr, format, nullptr) < 0 || !m_oc)
      fail("Can't make the movie");
    unsigned char *buffer = static_cast<unsigned char *>(av_malloc(1 << 16));
    m_oc->pb = avio_alloc_context(buffer, 1 << 16, 1, &m_output, nullptr, writePacket, seekOutput);
    if (!m_oc->pb) fail("Out of memory");

    bool yuv420 = name == "mpeg4" || name == "h263" || name == "mjpeg";
    m_lx = lx, m_ly = ly;
    // 4:2:0 chroma has half the size each way, so odd sides are rounded up: 101 becomes 102 and
    // 100 stays. The other formats keep the exact size.
    int w = yuv420 ? (lx + 1) & ~1 : lx, h = yuv420 ? (ly + 1) & ~1 : ly;
    // The clamp keeps zero or negative rates out of the time base. A rate of 12.5 becomes 25/2 and
    // its inverse, 2/25 s, is one frame, so a picture's timestamp is simply its number.
    AVRational rate = av_d2q(std::clamp(getFrameRate(), 0.01, 1000.0), 65535);
    m_video = avcodec_alloc_context3(codec);
    m_video->width = w, m_video->height = h;
    m_video->time_base = av_inv_q(rate);
    m_video->framerate = rate;
    m_video->thread_count = 1;
    m_video->gop_size = 12;
    m_video->pix_fmt = name == "mjpeg" ? AV_PIX_FMT_YUVJ420P
                       : yuv420        ? AV_PIX_FMT_YUV420P
                       : name == "png" ? AV_PIX_FMT_RGBA
                       : name == "qtrle" ? AV_PIX_FMT_ARGB
                                         : AV_PIX_FMT_BGR24;
    if (name == "mpeg4" || name == "mjpeg" || name == "h263") {
      int quality = m_type == "mov" ? setting("Quality", 100) : 90;
      // Quality 100 to 0 maps to quantiser 2 to 31, where lower is better: 90 gives 2 + 290 / 100
      // = 4, and 50 gives 2 + 1450 / 100 = 16.
      int q = 2 + (100 - std::clamp(quality, 0, 100)) * 29 / 100;
      m_video->flags |= AV_CODEC_FLAG_QSCALE;
      m_video->global_quality = FF_QP2LAMBDA * q;
    }
    // Containers with this flag keep the codec headers in their own header instead of in the
    // packets; the encoder must know before it is opened.
    if (m_oc->oformat->flags & AVFMT_GLOBALHEADER) m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_video, codec, nullptr) < 0) fail("Can't open the " + name + " encoder");
    AVStream *vs = avformat_new_stream(m_oc, nullptr);
    if (!vs) fail("Out of memory");
    avcodec_parameters_from_context(vs->codecpar, m_video);
    // Only a proposal: writing the header may choose another time base, which is why encode()
    // rescales each packet.
    vs->time_base = m_video->time_base;
    vs->avg_frame_rate = rate;
    m_videoStream = vs;

    m_width = w, m_height = h;
    // Needs the size and pixel format set above. This picture is still unused when encodeVideo()
    // asks for one, so the first frame fills it.
    nextFrame();
    if (!yuv420) {
      // 4:2:0 pictures are made by toYuv420.
      m_sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, m_video->pix_fmt, SWS_POINT, nullptr,
                             nullptr, nullptr);
      if (!m_sws) fail("Can't convert frames");
    }

    // Streams can't be added once the header is written, so the audio stream is created before it.
    if (!m_sound.empty()) openAudio();
    if (avformat_write_header(m_oc, nullptr) < 0) fail("Can't write file");
  }

  void openAudio() {
    std::string name = m_type == "avi" ? "pcm_s16le" : m_type == "mov" ? "pcm_s16be" : "";
    if (m_type == "3gp")
      name = avcodec_find_encoder_by_name("libopencore_amrnb") ? "libopencore_amrnb" : "aac";
    const AVCodec *codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) fail("No " + name + " encoder");
    m_audio = avcodec_alloc_context3(codec);
    int channels = m_soundChannels, rate = m_soundRate;
    // AMR-NB is mono at 8000 Hz, so the resampler set up below also mixes down and changes the
    // rate.
    if (name == "libopencore_amrnb") channels = 1, rate = 8000, m_audio->bit_rate = 12200;
    if (name == "aac") m_audio->bit_rate = 64000 * channels;
    m_audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    m_audio->sample_rate = rate;
    av_channel_layout_default(&m_audio->ch_layout, channels);
    m_audio->time_base = AVRational{1, rate};
    m_audio->thread_count = 1;
    if (m_oc->oformat->flags & AVFMT_GLOBALHEADER) m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_audio, codec, nullptr) < 0) fail("Can't open the " + name + " encoder");
    AVStream *as = avformat_new_stream(m_oc, nullptr);
    if (!as) fail("Out of memory");
    avcodec_parameters_from_context(as->codecpar, m_audio);
    as->time_base = m_audio->time_base;
    m_audioStream = as;

    AVChannelLayout in;
    av_channel_layout_default(&in, m_soundChannels);
    // Converts from the interleaved 16-bit samples of m_sound to the layout, sample format and
    // rate of the encoder.
    if (swr_alloc_set_opts2(&m_swr, &m_audio->ch_layout, m_audio->sample_fmt, rate, &in,
                            AV_SAMPLE_FMT_S16, m_soundRate, 0, nullptr) < 0 ||
        swr_init(m_swr) < 0)
      fail("Can't convert the sound");
    m_fifo = av_audio_fifo_alloc(m_audio->sample_fmt, channels, 4096);
    if (!m_fifo) fail("Out of memory");
    // PCM encoders report a frame size of 0 because they take any number of samples; those get
    // blocks of 1024.
    m_audioFrameSize = m_audio->frame_size > 0 ? m_audio->frame_size : 1024;
  }

  void encodeVideo(const TRaster32P &raster) {
    nextFrame();
    int lx = std::min(raster->getLx(), m_lx), ly = std::min(raster->getLy(), m_ly);
    // The first frame's size holds for the whole movie. In a 100x80 movie, a 120x60 frame loses
    // its right 20 columns and fills the top 60 rows. The copy has the movie's size, so the call
    // below goes no deeper.
    if (raster->getLx() != m_lx || raster->getLy() != m_ly) {
      // A frame of another size is placed at the top left of the movie's.
      TRaster32P fit(m_lx, m_ly);
      for (int y = 0; y < ly; ++y)
        std::copy(raster->pixels(raster->getLy() - 1 - y), raster->pixels(raster->getLy() - 1 - y) + lx,
                  fit->pixels(m_ly - 1 - y));
      encodeVideo(fit);
      return;
    }
    if (m_video->pix_fmt == AV_PIX_FMT_YUV420P || m_video->pix_fmt == AV_PIX_FMT_YUVJ420P) {
      toYuv420(raster, m_frame, m_video->pix_fmt == AV_PIX_FMT_YUVJ420P);
    } else {
      convert(raster);
    }
    // After this, m_frameCount includes the picture, and writeSound() uses it as the length of the
    // movie so far.
    m_frame->pts = m_frameCount++;
    // With a fixed quantiser the encoder reads the quality from each frame, so it is set on every
    // picture.
    m_frame->quality = m_video->global_quality;
    encode(m_video, m_frame);
  }

  // A picture the encoder no longer holds: reused, so that no frame is
  // copied or freshly allocated.
  void nextFrame() {
    for (AVFrame *f : m_pool)
      if (av_frame_is_writable(f)) {
        m_frame = f;
        return;
      }
    AVFrame *f = av_frame_alloc();
    if (!f) fail("Out of memory");
    // Put in the pool before its buffers are allocated, so that release() frees it if the
    // allocation fails.
    m_pool.push_back(f);
    f->format = m_video->pix_fmt, f->width = m_width, f->height = m_height;
    if (av_frame_get_buffer(f, 0) < 0) fail("Out of memory");
    m_frame = f;
  }

  // Through libswscale: straight alpha for the formats that keep it.
  void convert(const TRaster32P &raster) {
    const uint8_t *src;
    int stride;
    const int w = m_frame->width, h = m_frame->height;
    if (m_keepAlpha || w != m_lx || h != m_ly) {
      // Straight alpha, and odd sides of 4:2:0 pictures padded by repeating
      // the last column and row; top row first.
      m_straight.resize(size_t(w) * h);
      for (int y = 0; y < h; ++y) {
        const TPixelRGBM32 *row = raster->pixels(m_ly - 1 - std::min(y, m_ly - 1));
        TPixelRGBM32 *out = &m_straight[size_t(y) * w];
        for (int x = 0; x < w; ++x) {
          const TPixelRGBM32 &p = row[std::min(x, m_lx - 1)];
          out[x] = m_keepAlpha ? Tiio::detail::straight(p) : p;
        }
      }
      src = reinterpret_cast<const uint8_t *>(m_straight.data()), stride = w * 4;
    } else {
      // Row 0 is at the bottom: start at the top row and step down.
      src = raster->getRawData(0, m_ly - 1), stride = -raster->getWrap() * 4;
    }
    // Source and target have the same size; only the pixel format changes.
    sws_scale(m_sws, &src, &stride, 0, h, m_frame->data, m_frame->linesize);
  }

  void encode(AVCodecContext *ctx, AVFrame *frame) {
    // A null frame drains the encoder: it gives out the packets it still holds and then reports
    // the end.
    if (avcodec_send_frame(ctx, frame) < 0) fail("Can't encode the movie");
    AVPacket *pkt = av_packet_alloc();
    AVStream *st = ctx == m_video ? m_videoStream : m_audioStream;
    while (true) {
      int rc = avcodec_receive_packet(ctx, pkt);
      // One frame may bring no packet or several. EAGAIN means the encoder wants more input, EOF
      // that it is drained.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
      if (rc < 0) {
        av_packet_free(&pkt);
        fail("Can't encode the movie");
      }
      // From the encoder's time base to the one the muxer settled on: picture 10 at 1/25 s becomes
      // 5120 at 1/12800 s.
      av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
      pkt->stream_index = st->index;
      // The muxer takes over the packet's data and leaves it blank, so the same packet serves the
      // next round.
      if (av_interleaved_write_frame(m_oc, pkt) < 0) {
        av_packet_free(&pkt);
        fail("Can't write file");
      }
    }
    av_packet_free(&pkt);
  }

  // Sound up to the end of the frames written so far; all of it at the end.
  void writeSound(bool all) {
    if (!m_audio) return;
    // Counted per channel, like upTo and m_soundPos; only the index into m_sound is multiplied by
    // the channels.
    size_t total = m_sound.size() / size_t(m_soundChannels);
    // One frame at 24 a second with 44100 Hz sound reaches 1837.5, rounded up to 1838 samples.
    // Sound longer than the pictures is written in full by the last call.
    size_t upTo = all ? total
                      : std::min(total, size_t(std::ceil(m_frameCount / getFrameRate() * m_soundRate)));
    while (m_soundPos < upTo) {
      int n = int(std::min<size_t>(upTo - m_soundPos, 4096));
      const uint8_t *in = reinterpret_cast<const uint8_t *>(&m_sound[m_soundPos * m_soundChannels]);
      convertSound(&in, n);
      m_soundPos += size_t(n);
    }
    // Null input makes the resampler give out the samples it has held back.
    if (all) convertSound(nullptr, 0);
    // Until the end only full frames are sent. With 2500 samples queued and frames of 1024, two go
    // out and 452 wait for more sound or for the last call.
    while (av_audio_fifo_size(m_fifo) >= m_audioFrameSize ||
           (all && av_audio_fifo_size(m_fifo) > 0)) {
      int n = std::min(av_audio_fifo_size(m_fifo), m_audioFrameSize);
      AVFrame *f = av_frame_alloc();
      // A short last frame keeps its length if the encoder accepts that; otherwise it has the full
      // size, and the silence set below fills what the queue can't.
      f->nb_samples = m_audioFrameSize == n || (m_audio->codec->capabilities &
                                                (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME))
                          ? n
                          : m_audioFrameSize;
      f->format = m_audio->sample_fmt;
      f->sample_rate = m_audio->sample_rate;
      av_channel_layout_copy(&f->ch_layout, &m_audio->ch_layout);
      if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        fail("Out of memory");
      }
      av_samples_set_silence(f->data, 0, f->nb_samples, m_audio->ch_layout.nb_channels, m_audio->sample_fmt);
      av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(f->data), n);
      f->pts = m_audioPts;
      // Counts samples, as the audio time base is one sample; added silence counts too.
      m_audioPts += f->nb_samples;
      try {
        encode(m_audio, f);
      } catch (...) {
        av_frame_free(&f);
        throw;
      }
      av_frame_free(&f);
    }
  }

  void convertSound(const uint8_t **in, int n) {
    // An upper bound that includes samples held by the resampler; the extra 16 keep the allocation
    // from being empty when nothing is left to flush.
    int room = swr_get_out_samples(m_swr, n) + 16;
    uint8_t **out = nullptr;
    if (av_samples_alloc_array_and_samples(&out, nullptr, m_audio->ch_layout.nb_channels, room,
                                           m_audio->sample_fmt, 0) < 0)
      fail("Out of memory");
    int got = swr_convert(m_swr, out, room, in, n);
    if (got > 0) av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(out), got);
    // The first pointer owns the samples of all channels and the array is a separate allocation,
    // so both are freed.
    av_freep(&out[0]);
    av_freep(&out);
  }

  void release() {
    // FFmpeg leaves a caller's own I/O context to the caller, so it is freed before m_oc, through
    // which it is reached. The buffer is taken from the context because FFmpeg may have replaced
    // the one given in open().
    if (m_oc && m_oc->pb) {
      av_freep(&m_oc->pb->buffer);
      avio_context_free(&m_oc->pb);
    }
    avformat_free_context(m_oc), m_oc = nullptr;
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    for (AVFrame *&f : m_pool) av_frame_free(&f);
    m_pool.clear();
    m_frame = nullptr;
    sws_freeContext(m_sws), m_sws = nullptr;
    swr_free(&m_swr);
    if (m_fifo) av_audio_fifo_free(m_fifo), m_fifo = nullptr;
  }

  // Drops the temporary; the target stays as it was.
  void discard() { m_file.reset(); }

  std::string m_type, m_codecName;
  // Held from open() until the commit or discard(); the destructor tells an unfinished movie by
  // it.
  std::unique_ptr<TSaveFile> m_file;
  SaveOutput m_output;
  bool m_closed = false, m_keepAlpha = false;
  // The first frame's size, then the encoded size, which 4:2:0 rounds up to even: 101x75 and
  // 102x76.
  int m_lx = 0, m_ly = 0, m_width = 0, m_height = 0;
  int64_t m_frameCount = 0;
  AVFormatContext *m_oc = nullptr;
  AVCodecContext *m_video = nullptr, *m_audio = nullptr;
  // Owned by m_oc and freed with it.
  AVStream *m_videoStream = nullptr, *m_audioStream = nullptr;
  AVFrame *m_frame = nullptr;     // the picture being filled, one of the pool's
  std::vector<AVFrame *> m_pool;  // pictures the encoder may still hold
  SwsContext *m_sws = nullptr;
  SwrContext *m_swr = nullptr;
  AVAudioFifo *m_fifo = nullptr;
  int m_audioFrameSize = 1024;
  int64_t m_audioPts = 0;
  std::vector<TPixelRGBM32> m_straight;
  std::vector<int16_t> m_sound;
  int m_soundRate = 0, m_soundChannels = 1;
  size_t m_soundPos = 0;
};

// Passes an image on to the movie it came from. The frame number plays no part: pictures follow
// each other in the order of the save() calls.
class MovieFrameWriter final : public TImageWriter {
public:
  explicit MovieFrameWriter(MovieWriter *owner) : TImageWriter(owner->getPath()), m_owner(owner) {}
  void save(const TImageP &image) override {
    static_cast<MovieWriter *>(m_owner.getPointer())->addFrame(image);
  }

private:
  // Keeps the movie writer alive as long as one of its frame writers is in use.
  TSmartPointerT<TLevelWriter> m_owner;
};

TImageWriterP MovieWriter::getFrameWriter(const TFrameId &fid) {
  // Gives an empty pointer, not an exception, for a closed movie or an id that names no frame.
  if (m_closed || fid.isNoFrame() || fid.isEmptyFrame() || fid.getNumber() < 0) return TImageWriterP();
  return TImageWriterP(new MovieFrameWriter(this));
}

// The settings of avi and mov with the encoders this FFmpeg has.
TWriterInfo *makeInfo(const std::string &type) {
  TWriterInfo::Choices choices;
  const auto &table = codecs(type);
  // The value of a choice is its index in the full table, as open() expects, not its place among
  // those offered. If avi lacks "mjpeg", the values are 0, 2 and 3.
  for (size_t i = 0; i < table.size(); ++i)
    if (avcodec_find_encoder_by_name(table[i].encoder)) choices.push_back({table[i].label, int(i)});
  if (choices.empty()) return nullptr;
  auto *info = new TWriterInfo;
  info->addProperty("Codec", choices);
  if (type == "mov") info->addProperty("Quality", {{"Best", 100}, {"High", 75}, {"Medium", 50}, {"Low", 25}});
  return info;
}


}  // namespace

void kovMovieDefineWriters() {
  for (const char *type : {"avi", "mov", "3gp"}) {
    bool any = false;
    for (const auto &c : codecs(type)) any = any || avcodec_find_encoder_by_name(c.encoder);
    // A type without a usable encoder is not defined at all, so it isn't offered for writing.
    if (!any) continue;
    // 3gp has no settings, as open() picks its codec by the picture size.
    if (std::string(type) != "3gp")
      if (TWriterInfo *info = makeInfo(type)) TWriterInfo::define(type, info);
    TLevelWriter::define(type, [](const TFilePath &path, TWriterInfo *info) -> TLevelWriter * {
      // The frame number is taken off the path because the whole level goes into one file.
      return new MovieWriter(path.withFrame(TFrameId(TFrameId::NO_FRAME)), info);
    });
  }
}

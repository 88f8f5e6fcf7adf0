// Movie writers against libavcodec alone doing the same work on the same
// frames (conversion, encoding, muxing), the opening of a large movie
// against libavcodec alone reading its first picture, and a Flash movie of
// ten thousand-stroke drawings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "benchdrawings.h"
#include "benchsupport.h"
#include "tffmpegmovie.h"
#include "tflash.h"
#include "tlevelreader.h"
#include "tlevelwriter.h"
#include "trasterimage.h"
#include "twriterinfo.h"

namespace {

constexpr int kFrames = 200;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A scratch folder, removed at exit.
struct ScratchDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kovbench-movie-" + std::to_string(getpid()));
  ScratchDir() { std::filesystem::create_directories(path); }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::filesystem::path scratch() {
  static ScratchDir dir;
  return dir.path;
}

// Frames like rendered drawings, a little different each.
std::vector<TRaster32P> makeFrames(int lx, int ly) {
  std::vector<TRaster32P> frames;
  for (int k = 0; k < 4; ++k) {
    TRaster32P ras(lx, ly);
    for (int y = 0; y < ly; ++y)
      for (int x = 0; x < lx; ++x) {
        double dx = x - lx / 2.0 - 10 * k, dy = y - ly / 2.0;
        int b = dx * dx + dy * dy < 150.0 * 150.0 ? 220 : 40;
        ras->pixels(y)[x] = TPixelRGBM32(x * 255 / lx, y * 255 / ly, b);
      }
    frames.push_back(ras);
  }
  return frames;
}

// libavcodec alone doing the writer's work: each frame converted from the
// same BGRA rasters with libswscale, encoded with the writer's settings
// (quantiser 4, keyframe every 12, one thread) and muxed into a file of the
// same container.
double libavcodecMs(const char *encoder, const char *container, const std::vector<TRaster32P> &frames) {
  const AVCodec *codec = avcodec_find_encoder_by_name(encoder);
  int lx = frames[0]->getLx(), ly = frames[0]->getLy();
  std::string file = (scratch() / (std::string("reference.") + container)).string();
  auto start = std::chrono::steady_clock::now();
  AVFormatContext *oc = nullptr;
  avformat_alloc_output_context2(&oc, nullptr, container, file.c_str());
  avio_open(&oc->pb, file.c_str(), AVIO_FLAG_WRITE);
  AVCodecContext *c = avcodec_alloc_context3(codec);
  c->width = lx, c->height = ly;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  c->pix_fmt = std::string(encoder) == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  c->thread_count = 1;
  c->gop_size = 12;
  c->flags |= AV_CODEC_FLAG_QSCALE;
  c->global_quality = FF_QP2LAMBDA * 4;
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  avcodec_open2(c, codec, nullptr);
  AVStream *st = avformat_new_stream(oc, nullptr);
  avcodec_parameters_from_context(st->codecpar, c);
  st->time_base = c->time_base;
  avformat_write_header(oc, nullptr);
  SwsContext *sws = sws_getContext(lx, ly, AV_PIX_FMT_BGRA, lx, ly, c->pix_fmt, SWS_POINT, nullptr,
                                   nullptr, nullptr);
  AVFrame *f = av_frame_alloc();
  f->format = c->pix_fmt, f->width = lx, f->height = ly;
  av_frame_get_buffer(f, 0);
  AVPacket *pkt = av_packet_alloc();
  for (int i = 0; i <= kFrames; ++i) {
    if (i < kFrames) {
      av_frame_make_writable(f);
      const TRaster32P &r = frames[size_t(i) % frames.size()];
      const uint8_t *src = r->getRawData(0, ly - 1);
      int stride = -r->getWrap() * 4;
      sws_scale(sws, &src, &stride, 0, ly, f->data, f->linesize);
      f->pts = i;
      f->quality = c->global_quality;
    }
    avcodec_send_frame(c, i < kFrames ? f : nullptr);
    while (avcodec_receive_packet(c, pkt) == 0) {
      av_packet_rescale_ts(pkt, c->time_base, st->time_base);
      pkt->stream_index = st->index;
      av_interleaved_write_frame(oc, pkt);
    }
  }
  av_write_trailer(oc);
  avio_closep(&oc->pb);
  double ms = millisecondsSince(start);
  av_packet_free(&pkt);
  av_frame_free(&f);
  sws_freeContext(sws);
  avcodec_free_context(&c);
  avformat_free_context(oc);
  return ms / kFrames;
}

// Our writer on the same frames, to a file.
double writerMs(const std::string &type, const char *codecLabel, const std::vector<TRaster32P> &frames) {
  if (TWriterInfo *info = TWriterInfo::getWriterInfo(type))
    for (auto &c : boost::any_cast<TWriterInfo::Choices>(info->getProperty("Codec")))
      if (c.first == codecLabel) info->setPropertyValue("Codec", boost::any(c.second));
  if (TWriterInfo *info = TWriterInfo::getWriterInfo(type))
    if (!info->getProperty("Quality").empty()) info->setPropertyValue("Quality", boost::any(93));
  std::vector<TImageP> images;
  for (const TRaster32P &r : frames) images.push_back(TImageP(new TRasterImage(r)));
  auto start = std::chrono::steady_clock::now();
  TLevelWriterP writer(TFilePath((scratch() / ("bench." + type)).string()));
  writer->setFrameRate(25);
  for (int i = 0; i < kFrames; ++i) writer->getFrameWriter(i + 1)->save(images[size_t(i) % images.size()]);
  writer->close();
  return millisecondsSince(start) / kFrames;
}

// Per frame: our writer and libavcodec alone, measured one after the other
// in the same run; the counter "ratio" is writer / libavcodec.
void BM_MovieWriter(benchmark::State &state, std::string type, const char *label, const char *encoder,
                    int lx, int ly) {
  const char *container = type == "3gp" ? "3gp" : type == "mov" ? "mov" : "avi";
  std::vector<TRaster32P> frames = makeFrames(lx, ly);
  double ours = 0, alone = 0;
  int runs = 0;
  for (auto _ : state) {
    double a = writerMs(type, label, frames), b = libavcodecMs(encoder, container, frames);
    ours += a, alone += b, ++runs;
    state.SetIterationTime(a / 1000);
  }
  state.counters["writer_ms"] = ours / runs;
  state.counters["libavcodec_ms"] = alone / runs;
  benchsupport::reportGoal(state, ours / alone, 1.3, "ratio");
}

// writerMs sets "Quality" 93 for mov, whose quantiser is then 4 as here.
BENCHMARK_CAPTURE(BM_MovieWriter, avi_mpeg4, "avi", "MPEG-4", "mpeg4", 640, 480)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_MovieWriter, avi_mjpeg, "avi", "Motion JPEG", "mjpeg", 640, 480)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_MovieWriter, mov_mpeg4, "mov", "MPEG-4", "mpeg4", 640, 480)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_MovieWriter, 3gp_h263, "3gp", "", "h263", 704, 576)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// An intra-coded (PNG) avi movie of two 7680 x 4320 frames, written once.
std::string largeIntraMovie() {
  static std::string file;
  if (!file.empty()) return file;
  file = (scratch() / "large.avi").string();
  if (TWriterInfo *info = TWriterInfo::getWriterInfo("avi"))
    for (auto &c : boost::any_cast<TWriterInfo::Choices>(info->getProperty("Codec")))
      if (c.first == "PNG") info->setPropertyValue("Codec", boost::any(c.second));
  const int lx = 7680, ly = 4320;
  TRaster32P ras(lx, ly);
  for (int y = 0; y < ly; ++y)
    for (int x = 0; x < lx; ++x) {
      double dx = x - lx / 2.0, dy = y - ly / 2.0;
      ras->pixels(y)[x] = TPixelRGBM32(x * 255 / lx, y * 255 / ly, dx * dx + dy * dy < 1500.0 * 1500.0 ? 220 : 40);
    }
  TLevelWriterP writer{TFilePath(file)};
  writer->setFrameRate(25);
  for (int i = 1; i <= 2; ++i) writer->getFrameWriter(i)->save(TImageP(new TRasterImage(ras)));
  writer->close();
  return file;
}

// libavcodec alone reading the movie's first picture: the streams found,
// the first picture decoded and converted to BGRA with the reader's
// settings.
double firstPictureAloneMs(const std::string &file) {
  auto start = std::chrono::steady_clock::now();
  AVFormatContext *ic = nullptr;
  if (avformat_open_input(&ic, file.c_str(), nullptr, nullptr) < 0) return 0;
  avformat_find_stream_info(ic, nullptr);
  const AVCodec *codec = nullptr;
  int stream = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  AVCodecContext *c = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(c, ic->streams[stream]->codecpar);
  c->thread_count = 1;
  avcodec_open2(c, codec, nullptr);
  AVPacket *pkt = av_packet_alloc();
  AVFrame *f = av_frame_alloc();
  bool got = false;
  while (!got && av_read_frame(ic, pkt) >= 0) {
    if (pkt->stream_index == stream && avcodec_send_packet(c, pkt) >= 0) got = avcodec_receive_frame(c, f) == 0;
    av_packet_unref(pkt);
  }
  if (got) {
    SwsContext *sws = sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                     AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                     nullptr, nullptr, nullptr);
    TRaster32P ras(f->width, f->height);
    uint8_t *dst[1] = {ras->getRawData(0, f->height - 1)};
    int stride[1] = {-ras->getWrap() * 4};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    sws_freeContext(sws);
  }
  double ms = millisecondsSince(start);
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&c);
  avformat_close_input(&ic);
  return ms;
}

// A large intra-coded movie opened as a level is (its frames counted, its
// first frame read): against libavcodec alone reading the first picture
// (goal: 1.3 times that, one decoding of the picture). "decodes": the
// pictures the reader decoded.
void BM_OpenLargeIntraMovie(benchmark::State &state) {
  const std::string file = largeIntraMovie();
  double ours = 0, alone = 0;
  long decodes = 0;
  int runs = 0;
  for (auto _ : state) {
    long before = TFfmpegMovie::decodedPictures();
    auto start = std::chrono::steady_clock::now();
    {
      TLevelReaderP reader{TFilePath(file)};
      TLevelP level = reader->loadInfo();
      TImageP first = reader->getFrameReader(TFrameId(1))->load();
      if (!first || level->getFrameCount() != 2) state.SkipWithError("the movie did not read");
    }
    double a = millisecondsSince(start);
    decodes += TFfmpegMovie::decodedPictures() - before;
    double b = firstPictureAloneMs(file);
    ours += a, alone += b, ++runs;
    state.SetIterationTime(a / 1000);
  }
  state.counters["open_ms"] = ours / runs;
  state.counters["libavcodec_ms"] = alone / runs;
  state.counters["decodes"] = double(decodes) / runs;
  benchsupport::reportGoal(state, ours / alone, 1.3, "ratio");
}
BENCHMARK(BM_OpenLargeIntraMovie)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A 100-frame Flash movie of 640 x 480 showing ten thousand-stroke drawings
// in turn, written to a file (goal: 1 s).
void BM_FlashTenDrawings(benchmark::State &state) {
  TVectorPaletteP palette(new TVectorPalette());
  int styles[5];
  for (int i = 0; i < 5; ++i) styles[i] = palette->addStyle(TPixelRGBM32(40 * i, 200 - 30 * i, 90));
  std::vector<TVectorImageP> drawings;
  for (unsigned seed = 1; seed <= 10; ++seed) drawings.push_back(thousandStrokes(palette.getPointer(), styles, seed));
  TFilePath path((scratch() / "bench.swf").string());
  double totalMs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    TFlash flash(640, 480, 0, 24);
    flash.cleanCachedImages();
    flash.setBackgroundColor(TPixelRGBM32::White);
    for (int i = 0; i < 100; ++i) {
      flash.beginFrame(i + 1);
      flash.pushMatrix();
      flash.multMatrix(TTranslation(i % 7, 0));
      flash.draw(drawings[size_t(i) % drawings.size()]);
      flash.popMatrix();
      flash.endFrame(i == 99, 0, true);
    }
    flash.writeMovie(path);
    totalMs += millisecondsSince(start);
  }
  benchsupport::reportGoal(state, totalMs / double(std::max<int64_t>(1, state.iterations())), 1000);
  state.counters["bytes"] = double(std::filesystem::file_size(path.getString()));
}
BENCHMARK(BM_FlashTenDrawings)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

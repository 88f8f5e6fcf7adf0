/*
 * Makes readers for "avi", "mov" and "3gp" known at static initialisation, while the FFmpeg module
 * behind them is loaded only when something first needs it. The public functions go through
 * module(), which loads once, keeps the outcome, good or bad, and holds the entry points found by
 * name. Without the module load() returns false, reading throws with the stored reason, and the
 * remaining calls give 0 or do nothing.
 */
#include "tffmpegmovie.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "timageexception.h"
#include "tlevelreader.h"

namespace TFfmpegMovie {

// The position in a list is the value of the "Codec" setting, so reordering a list changes what a
// stored value selects. An unknown type gets the empty list.
const std::vector<Codec> &codecs(const std::string &type) {
  static const std::vector<Codec> avi = {
      {"MPEG-4", "mpeg4"}, {"Motion JPEG", "mjpeg"}, {"PNG", "png"}, {"Uncompressed", "rawvideo"}};
  static const std::vector<Codec> mov = {
      {"Animation (RLE)", "qtrle"}, {"PNG", "png"}, {"Motion JPEG", "mjpeg"}, {"MPEG-4", "mpeg4"}};
  static const std::vector<Codec> gp3 = {{"H.263", "h263"}, {"MPEG-4", "mpeg4"}};
  static const std::vector<Codec> none;
  return type == "avi" ? avi : type == "mov" ? mov : type == "3gp" ? gp3 : none;
}

namespace {

struct Module {
  void *handle = nullptr;
  std::string error;
  TLevelReader *(*makeReader)(const TFilePath &) = nullptr;
  long (*decodedPictures)() = nullptr;
  void (*setProbeTimeUpAfterStreams)(bool) = nullptr;
  void (*setReadRate)(long) = nullptr;
};

// The module beside this library, by its full path only.
Module &module() {
  static Module m;
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info self = {};
    std::string path;
    if (dladdr(reinterpret_cast<void *>(&codecs), &self) && self.dli_fname) {
      path = self.dli_fname;
      size_t slash = path.rfind('/');
      // For example "/usr/lib/libx.so" gives "/usr/lib/libkovmovie.so". A name without a slash
      // leaves the path empty, so dlopen() is not left to search the library directories.
      path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + "libkovmovie.so";
    }
    if (path.empty()) {
      m.error = "the movie module was not found";
      return;
    }
    m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
      const char *why = dlerror();
      m.error = why ? why : "the movie module can't be loaded";
      return;
    }
    auto define = reinterpret_cast<void (*)()>(dlsym(m.handle, "kovMovieDefineWriters"));
    m.makeReader = reinterpret_cast<TLevelReader *(*)(const TFilePath &)>(dlsym(m.handle, "kovMovieMakeReader"));
    m.decodedPictures = reinterpret_cast<long (*)()>(dlsym(m.handle, "kovMovieDecodedPictures"));
    m.setProbeTimeUpAfterStreams =
        reinterpret_cast<void (*)(bool)>(dlsym(m.handle, "kovMovieSetProbeTimeUpAfterStreams"));
    m.setReadRate = reinterpret_cast<void (*)(long)>(dlsym(m.handle, "kovMovieSetReadRate"));
    if (!define || !m.makeReader) {
      m.error = "the movie module is damaged";
      // load() and makeReader() test this pointer alone, so it must be null after any failure. The
      // other entry points are optional and are checked at each call.
      m.makeReader = nullptr;
      return;
    }
    define();
  });
  return m;
}

TLevelReader *makeReader(const TFilePath &path, int) {
  Module &m = module();
  if (!m.makeReader) throw TImageException(path, "Can't read movies: " + m.error);
  return m.makeReader(path);
}

struct Registration {
  Registration() {
    for (const char *type : {"avi", "mov", "3gp"}) TLevelReader::define(type, makeReader);
  }
} g_registration;

}  // namespace

bool load() { return module().makeReader != nullptr; }

long decodedPictures() {
  Module &m = module();
  return m.decodedPictures ? m.decodedPictures() : 0;
}

void setProbeTimeUpAfterStreams(bool up) {
  Module &m = module();
  if (m.setProbeTimeUpAfterStreams) m.setProbeTimeUpAfterStreams(up);
}

void setReadRate(long bytesPerSecond) {
  Module &m = module();
  if (m.setReadRate) m.setReadRate(bytesPerSecond);
}

}  // namespace TFfmpegMovie

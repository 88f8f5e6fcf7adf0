#pragma once
// Movie files through FFmpeg (private to vmbcore): "avi", "mov" and "3gp"
// written and read as levels of raster frames.
//
// The FFmpeg code lives in a module beside vmbcore (libkovmovie.so, its
// libraries take a good part of a start-up to load), loaded at the first
// movie read, movie writer asked for or list of writable types.
//
// Writers: the "Codec" setting of the type's TWriterInfo picks the video
// encoder (only encoders this FFmpeg has are offered), "Quality" (mov) its
// quality; 3gp takes H.263 at the picture sizes H.263 has, else MPEG-4.
// Sound: 16-bit PCM (avi little-endian, mov big-endian), AMR-NB for 3gp
// when an encoder exists, else AAC. The file is written beside the target
// and renamed in at close().
//
// Readers count frames by demuxing and decode frame i from the keyframe
// before it; damaged files throw TImageException.
#include <string>
#include <vector>

class TFilePath;
class TLevelReader;
class TLevelWriter;
class TWriterInfo;

namespace TFfmpegMovie {

struct Codec {
  const char *label;    // the choice's text
  const char *encoder;  // FFmpeg's encoder name
};

// The video codecs a type may offer, in the order of their choice values.
const std::vector<Codec> &codecs(const std::string &type);

// Loads the module once and has it define the writers and their settings
// for the encoders present; false when it cannot be loaded.
bool load();

// The pictures the movie readers have decoded so far (0 without module).
long decodedPictures();

// For tests: with `up`, a reader's probe time is up once it has probed the
// streams (nothing without module).
void setProbeTimeUpAfterStreams(bool up);

// For tests: the readers' reads of a movie file take as long as at that
// many bytes a second, as from a slow network share; 0 reads at once
// (nothing without module).
void setReadRate(long bytesPerSecond);

}  // namespace TFfmpegMovie

// The module's entry points.
extern "C" {
// Defines the movie writers (TLevelWriter::define, TWriterInfo::define).
void kovMovieDefineWriters();
// A reader of the movie file; throws TImageException.
TLevelReader *kovMovieMakeReader(const TFilePath &path);
// The pictures its readers have decoded.
long kovMovieDecodedPictures();
// See TFfmpegMovie::setProbeTimeUpAfterStreams.
void kovMovieSetProbeTimeUpAfterStreams(bool up);
// See TFfmpegMovie::setReadRate.
void kovMovieSetReadRate(long bytesPerSecond);
}

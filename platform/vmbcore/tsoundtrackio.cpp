// Sound files through libsndfile.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "texception.h"
#include "tfilepath.h"
#include "tsafefile.h"
#include "tsop.h"
#include "tsoundtrackreader.h"
#include "tsoundtrackwriter.h"

namespace {

constexpr int kChunkFrames = 8192;

TException soundError(const std::string &what, const TFilePath &path) {
  return TException(what + ": " + path.getString());
}

// A sample of -1..1 as 16 bits: NaN is silence, the rest is clamped.
int32_t toSample16(double value) {
  // Clamping would let NaN through, and converting it to an integer is undefined. Otherwise 0.5
  // gives 16384, and 1.0 gives 32768, clamped to 32767.
  if (std::isnan(value)) return 0;
  return int32_t(std::clamp(std::nearbyint(value * 32768.0), -32768.0, 32767.0));
}

// Owns the libsndfile handle and, when fd is set, the descriptor under it. Files are opened with
// SF_FALSE, so sf_close leaves the descriptor open and the destructor closes it second.
struct SoundFile {
  SNDFILE *file = nullptr;
  int fd = -1;  // closed here, after the file
  ~SoundFile() {
    if (file) sf_close(file);
    if (fd >= 0) close(fd);
  }
};

// Opens the file and reads its header, throwing what load says of a file
// missing, unreadable or no sound.
void openSound(const TFilePath &path, SoundFile &sound, SF_INFO &info) {
  // libsndfile expects a zeroed SF_INFO when opening a file to read.
  info = {};
  sound.fd = TSafeFile::openRegularFile(path);
  // errno is tested straight after the failed open, before another call can change it. Other open
  // failures leave file null and get the general message below.
  if (sound.fd < 0 && errno == ENOENT) throw soundError("File not found", path);
  if (sound.fd >= 0) sound.file = sf_open_fd(sound.fd, SFM_READ, &info, SF_FALSE);
  if (!sound.file) throw soundError("Not a readable sound file", path);
}

}  // namespace

void TSoundTrackReader::checkHeader(const TFilePath &path) {
  SF_INFO info;
  SoundFile sound;
  openSound(path, sound, info);
  // The 16 is a sample size that always passes, so only rate and channels are judged; load settles
  // on a supported size for every subtype.
  if (!TSoundTrackFormat(info.samplerate, 16, info.channels, true).isValid())
    throw soundError("Unsupported sound format", path);
}

TSoundTrackP TSoundTrackReader::load(const TFilePath &path) {
  SF_INFO info;
  SoundFile sound;
  openSound(path, sound, info);

  int bits = 16;
  bool isSigned = true;
  bool integer = true;
  switch (info.format & SF_FORMAT_SUBMASK) {
  case SF_FORMAT_PCM_S8: bits = 8; break;
  case SF_FORMAT_PCM_U8: bits = 8, isSigned = false; break;
  case SF_FORMAT_PCM_16: bits = 16; break;
  case SF_FORMAT_PCM_24: bits = 24; break;
  case SF_FORMAT_PCM_32: bits = 32; break;
  // These are read as doubles and rounded to 16 bits by toSample16.
  default: bits = 16, integer = false; break;  // floating point, compressed
  }
  TSoundTrackFormat format(info.samplerate, bits, info.channels, isSigned);
  // Must precede the division by channels below, which needs at least one channel.
  if (!format.isValid()) throw soundError("Unsupported sound format", path);

  // Grow with the samples actually read: a damaged header may claim more.
  const int channels = info.channels;
  // Keeps frames * channels within int, the limit create also enforces, and makes the cast of
  // frames to int exact. Stereo allows 1073741823 frames.
  const long long maxFrames = std::numeric_limits<int>::max() / channels;
  std::vector<int32_t> samples;
  // The header's count is only a hint, capped at 4194304 frames, so a false one cannot demand a
  // huge allocation up front.
  samples.reserve(size_t(std::clamp<sf_count_t>(info.frames, 0, 1 << 22)) * channels);
  std::vector<int> chunk(size_t(kChunkFrames) * channels);
  std::vector<double> realChunk(integer ? 0 : size_t(kChunkFrames) * channels);
  // Undoes the left justification: a 16-bit sample of 1000 arrives as 65536000 and is shifted
  // right by 16. The shift keeps the sign.
  const int shift = 32 - bits;
  long long frames = 0;
  for (;;) {
    // Integer samples arrive left-justified in an int; others as -1..1.
    sf_count_t got = integer ? sf_readf_int(sound.file, chunk.data(), kChunkFrames)
                             : sf_readf_double(sound.file, realChunk.data(), kChunkFrames);
    // The end of the file and a read error both stop here, keeping the samples read so far.
    if (got <= 0) break;
    frames += got;
    if (frames > maxFrames) throw soundError("The sound file is too long", path);
    for (size_t i = 0; i < size_t(got) * channels; ++i)
      samples.push_back(integer ? chunk[i] >> shift : toSample16(realChunk[i]));
  }
  TSoundTrackP track = TSoundTrack::create(format, int(frames));
  std::copy(samples.begin(), samples.end(), track->getSamples());
  return track;
}

// Picks the libsndfile format from the path's type, then writes left-justified integers in chunks
// to a TSaveFile. The track, type and format are checked before the TSaveFile is made, so a
// refusal there comes before anything is written.
void TSoundTrackWriter::save(const TFilePath &path, const TSoundTrackP &track) {
  if (!track) throw soundError("No soundtrack to save", path);
  std::string type = toLowerAscii(path.getType());

  TSoundTrackP data = track;
  TSoundTrackFormat format = track->getFormat();
  int bits = format.m_bitPerSample;
  // Captures bits by reference, so the flac branch can lower it to 24 before calling. Only "wav"
  // asks for unsigned 8-bit samples.
  auto pcm = [&](bool unsigned8) {
    switch (bits) {
    case 8: return unsigned8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    case 16: return SF_FORMAT_PCM_16;
    case 24: return SF_FORMAT_PCM_24;
    default: return SF_FORMAT_PCM_32;
    }
  };
  int sfFormat = 0;
  if (type == "wav") {
    sfFormat = SF_FORMAT_WAV | pcm(true);
  } else if (type == "aiff" || type == "aif") {
    sfFormat = SF_FORMAT_AIFF | pcm(false);
  } else if (type == "au") {
    sfFormat = SF_FORMAT_AU | pcm(false);
  } else if (type == "flac") {
    if (bits == 32) {
      // format and bits change together: bits sets the shift used when writing, which must match
      // the converted data.
      format.m_bitPerSample = bits = 24;
      data = TSop::convert(track, format);
    }
    sfFormat = SF_FORMAT_FLAC | pcm(false);
  } else if (type == "ogg") {
    sfFormat = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  } else {
    throw soundError("Unsupported sound file type", path);
  }

  SF_INFO info = {};
  info.samplerate = format.m_sampleRate;
  info.channels = format.m_channelCount;
  info.format = sfFormat;
  if (!sf_format_check(&info)) throw soundError("Unsupported sound format", path);

  // Written beside the target, then renamed over it.
  std::unique_ptr<TSaveFile> out;
  try {
    out = std::make_unique<TSaveFile>(path);
  } catch (const TException &e) {
    throw TException(L"Can't write the sound file: " + e.getMessage());
  }
  {
    SoundFile sound;
    // sound.fd stays -1, so SoundFile does not close the descriptor, which belongs to out.
    sound.file = sf_open_fd(out->getFd(), SFM_WRITE, &info, SF_FALSE);
    bool ok = sound.file != nullptr;
    const int channels = format.m_channelCount;
    const int shift = 32 - bits;
    std::vector<int> chunk(size_t(kChunkFrames) * channels);
    const int32_t *samples = data->getSamples();
    const int total = data->getSampleCount();
    for (int first = 0; ok && first < total; first += kChunkFrames) {
      int count = std::min(kChunkFrames, total - first);
      const int32_t *in = samples + size_t(first) * channels;
      for (size_t i = 0; i < size_t(count) * channels; ++i)
        chunk[i] = int(uint32_t(in[i]) << shift);
      ok = sf_writef_int(sound.file, chunk.data(), count) == count;
    }
    // The text is fetched before sf_close, which frees the handle. When the open itself failed the
    // handle is null, and sf_strerror then reports that last failure.
    std::string why = ok ? std::string() : std::string(" (") + sf_strerror(sound.file) + ")";
    if (sound.file) {
      // Closing completes the header and can itself fail, so it comes before commit and its result
      // counts. Clearing the pointer keeps the destructor from closing it twice.
      ok = sf_close(sound.file) == 0 && ok;
      sound.file = nullptr;
    }
    if (!ok) throw soundError("Can't write the sound file" + why, path);
    try {
      out->commit();
    } catch (const TException &e) {
      throw TException(L"Can't write the sound file: " + e.getMessage());
    }
  }
}

// The movie generators: kinds, Flash rules, alpha, the soundtrack of a clip
// list, the style frame after a cancelled run, frames against the scene's
// own rendering, and every clip's sound in step with its frames.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "exportpopups.h"
#include "exporttest.h"
#include "movieoptions.h"
#include "moviegenerator.h"
#include "tcolorstyle.h"
#include "tiio.h"
#include "timagereader.h"
#include "tofflinegl.h"
#include "tswfmovie.h"
#include "tsystem.h"
#include "tvectorpalette.h"
#include "testpaths.h"

namespace {

using namespace moviegenerator;
namespace fs = std::filesystem;

// Small 160 by 120 camera shared by the export tests. Code that renders a frame for comparison has
// to use this same size.
SceneProperties properties(int fps = 12) {
  SceneProperties p;
  p.setCameraSize({160, 120});
  p.setFps(fps);
  return p;
}

// The path alone decides the kind, so nothing is written. A double dot marks a numbered sequence,
// and the match is case-sensitive: "a.SWF" is not taken as Flash and comes out as an image
// sequence.
TEST(MovieGenerator, KindFollowsTheOutputType) {
  struct Case {
    const char *path;
    bool flash, sequence;
  } cases[] = {{"/tmp/a.swf", true, false}, {"/tmp/a.scr", true, false},  {"/tmp/a.avi", false, false},
               {"/tmp/a.mov", false, false}, {"/tmp/a.3gp", false, false}, {"/tmp/a..png", false, true},
               {"/tmp/a..tif", false, true}, {"/tmp/a.SWF", false, true}};
  for (const Case &c : cases) {
    MovieGenerator generator(TFilePath(c.path), properties());
    EXPECT_EQ(generator.isFlash(), c.flash) << c.path;
    EXPECT_EQ(generator.isImageSequence(), c.sequence) << c.path;
  }
}

TEST(FlashMovieGenerator, LoopTargetAndStartPause) {
  // With one clip the target is 0 for a single frame and 1 for a longer range. With several clips
  // it is the number of frames, last - first + 1: rows 0..23 give 24, rows 5..5 give 1.
  struct Loop {
    int clips, first, last, target;
  } loops[] = {{1, 0, 0, 0}, {1, 0, 9, 1}, {3, 0, 23, 24}, {3, 5, 5, 1}};
  for (const Loop &l : loops)
    EXPECT_EQ(flashLoopTarget(l.clips, l.first, l.last), l.target) << l.clips << " " << l.first << ".." << l.last;
  // The movie pauses when both 0x80 and 0x10 are clear. Other bits have no say, so 0x60 and 0x42
  // still pause while 0x90 does not.
  struct Pause {
    unsigned char flags;
    bool pauses;
  } pauses[] = {{0x00, true}, {0x60, true}, {0x80, false}, {0x10, false}, {0x90, false}, {0x42, true}};
  for (const Pause &p : pauses) EXPECT_EQ(flashPausesAtStart(p.flags), p.pauses) << int(p.flags);
}

// A colon after a leading word is enough to count as a scheme, so "my_site:80" stays untouched. A
// path such as "/index.html" simply gets the prefix, which gives three slashes, and an empty
// address stays empty.
TEST(FlashMovieGenerator, UrlsWithoutSchemeGetOne) {
  struct Case {
    const char *typed, *used;
  } cases[] = {{"", ""},
               {"www.example.org", "http://www.example.org"},
               {"/index.html", "http:///index.html"},
               {"example", "http://example"},
               {"mailto:me@example.org", "mailto:me@example.org"},
               {"https://example.org", "https://example.org"},
               {"my_site:80", "my_site:80"}};
  for (const Case &c : cases) EXPECT_EQ(normalizeUrl(c.typed), c.used) << c.typed;
  FlashMovieOptions options;
  // Looping (0x40), compression (0x20) and curve quality 2 in the low bits. The bits 0x80 and 0x10
  // are left clear, so the properties must report noAutoPlay and no preloader.
  options.flags = 0x40 | 0x20 | 0x02;
  options.jpegQuality = 60;
  options.url = "example.org";
  TFlash::Properties p = flashProperties(options);
  EXPECT_EQ(p.curveQuality, 2);
  EXPECT_TRUE(p.compressed && p.looping && p.noAutoPlay && !p.preloader);
  EXPECT_EQ(p.jpegQuality, 60);
  EXPECT_EQ(p.url, "http://example.org");
}

// Each row sets one writer property and lets the checker visit the whole group. The result must
// come from the property's value, not from the file type: the same "png" or "tif" gives both
// answers.
TEST(AlphaChecker, KeepsAlphaThroughAlphaChannelOrThirtyTwoBits) {
  struct Case {
    const char *type;
    const char *name;
    const wchar_t *value;  // enumeration value, or L"1"/L"0" for a boolean
    bool alpha;
  } cases[] = {{"png", "Alpha Channel", L"1", true}, {"png", "Alpha Channel", L"0", false},
               {"tif", "Resolution", L"32 bits", true}, {"tif", "Resolution", L"24 bits", false},
               {"tga", "Resolution", L"32 bits", true}, {"bmp", "Resolution", L"24 bits", false},
               {"jpg", nullptr, nullptr, false}};
  for (const Case &c : cases) {
    // The group belongs to this test. It may be null for a format without properties, which is
    // tolerated just for rows that name no property, such as "jpg".
    std::unique_ptr<TPropertyGroup> group(Tiio::makeWriterProperties(c.type));
    if (c.name) {
      ASSERT_TRUE(group) << c.type;
      TProperty *p = group->getProperty(c.name);
      ASSERT_TRUE(p) << c.type << " " << c.name;
      // The property is either boolean or an enumeration, so one of these two casts yields null
      // and is skipped.
      if (auto *b = dynamic_cast<TBoolProperty *>(p)) b->setValue(std::wstring(c.value) == L"1");
      if (auto *e = dynamic_cast<TEnumProperty *>(p)) e->setValue(c.value);
    }
    AlphaChecker checker;
    if (group) group->accept(checker);
    EXPECT_EQ(checker.getResult(), c.alpha) << c.type << " " << (c.name ? c.name : "");
  }
}

// The accumulated track: silence and clip sound, sample by sample.
TEST(MovieSoundtrack, EveryClipStartsInStepWithItsFrames) {
  // The tones must be in the sound column's own format, as the expected lengths below count
  // samples at that rate.
  const TSoundTrackFormat format = TXshSoundColumn::getSoundFormat();
  // A constant level of 1000 makes sound easy to tell from silence, which is 0, at the exact
  // sample where one turns into the other.
  auto tone = [&](int samples) {
    TSoundTrackP t = TSoundTrack::create(format, samples);
    for (int i = 0; i < samples; ++i) t->setSample(i, 0, 1000);
    return t;
  };
  struct Clip {
    int frames;
    int soundSamples;  // 0: silent clip
  };
  // Lengths follow from whole samples per frame, rounded down: 11025 / 12 gives 918 and 11025 / 24
  // gives 459. Ten silent frames at 12 fps are thus 9180 samples. A 500 sample sound over ten
  // frames is padded to 9180, and a 5000 sample sound over two frames is cut to 1836.
  struct Case {
    const char *what;
    int fps;
    std::vector<Clip> clips;
    int silenceBefore;  // samples before the first sound
    int length;         // of the whole track
  } cases[] = {
      {"10 silent frames then sound at 12 fps", 12, {{10, 0}, {12, 12 * 918}}, 9180, 9180 + 12 * 918},
      {"10 silent frames then sound at 24 fps", 24, {{10, 0}, {12, 12 * 459}}, 4590, 4590 + 12 * 459},
      {"silent 10 and 5 frames add up", 12, {{10, 0}, {5, 0}, {4, 4 * 918}}, 15 * 918, 19 * 918},
      {"a short sound is padded to its frames", 12, {{10, 500}, {2, 2 * 918}}, 0, 12 * 918},
      {"a long sound is cut to its frames", 12, {{2, 5000}, {1, 918}}, 0, 3 * 918},
  };
  for (const Case &c : cases) {
    // One soundtrack per case: clips are appended in order and take() hands out the joined track
    // at the end.
    MovieSoundtrack soundtrack(c.fps);
    std::vector<int> starts;
    int at = 0;
    for (const Clip &clip : c.clips) {
      if (clip.soundSamples)
        soundtrack.addClip(tone(clip.soundSamples), 0, clip.frames - 1);
      else
        soundtrack.addSilence(clip.frames);
      // Start of this clip in samples, noted before its own length is added. It uses the same
      // integer division as the expected values, so rounding cannot drift between them.
      starts.push_back(at);
      at += clip.frames * (11025 / c.fps);
    }
    TSoundTrackP track = soundtrack.take();
    ASSERT_TRUE(track) << c.what;
    EXPECT_EQ(track->getSampleCount(), c.length) << c.what;
    // The scan is bounded by the track's length, so a track that is silent throughout fails the
    // comparison instead of reading past the end.
    int firstSound = 0;
    while (firstSound < track->getSampleCount() && track->getSample(firstSound, 0) == 0) ++firstSound;
    EXPECT_EQ(firstSound, c.silenceBefore) << c.what;
    // The last clip's sound begins exactly at its first frame.
    EXPECT_EQ(track->getSample(starts.back(), 0), 1000) << c.what;
    // A start above 0 means there is a clip before the last one, so size() - 2 is a valid index.
    // The sample just before the start must be silent only if that previous clip had no sound.
    if (starts.back() > 0 && c.clips[c.clips.size() - 2].soundSamples == 0)
      EXPECT_EQ(track->getSample(starts.back() - 1, 0), 0) << c.what;
  }
}

// For "swf" the switches map to bits: looping and auto play give 0xC0, compression, preloader and
// quality 1 give 0x31. For "scr" looping and compression are set whatever the controls say, auto
// play and preloader are dropped, and the address is emptied, so all switches off with quality 2
// still gives 0x62. JPEG quality is truncated: 75.9 becomes 75.
TEST(ExportPopups, FlashRecordFromTheControls) {
  using exportpopups::flashOptionsFromControls;
  struct Case {
    const char *type;
    bool compression, looping, autoPlay, preloader;
    int quality;
    double jpeg;
    int flags, jpegQuality;
    const char *url;
  } cases[] = {
      {"swf", false, true, true, false, 0, 90, 0xC0, 90, "www.example.org"},
      {"swf", true, false, false, true, 1, 75.9, 0x31, 75, "www.example.org"},
      {"scr", false, false, false, false, 2, 50, 0x62, 50, ""},
      {"scr", true, true, true, true, 1, 100, 0x61, 100, ""},
  };
  for (const Case &c : cases) {
    FlashMovieOptions o = flashOptionsFromControls(c.type, c.compression, c.looping, c.autoPlay, c.preloader,
                                                   L"www.example.org", c.quality, c.jpeg);
    EXPECT_EQ(int(o.flags), c.flags) << c.type << " " << c.quality;
    EXPECT_EQ(o.jpegQuality, c.jpegQuality);
    EXPECT_EQ(o.url, c.url);
  }
  FramesMovieOptions frames;
  EXPECT_EQ(frames.format, "tif");
  EXPECT_EQ(frames.properties, nullptr);
}

// Exports that do not ask use what the popups show from the start.
TEST(ExportPopups, RecordsStartAsTheControlsShow) {
  // The false argument asks for the record without showing a popup, so the test runs unattended.
  // The test relies on the records not having been changed earlier in the process.
  FlashMovieOptions *flash = getFlashMovieOptions(false);
  ASSERT_TRUE(flash);
  EXPECT_EQ(int(flash->flags), FlashMovieOptions::Looping | FlashMovieOptions::AutoPlay);
  EXPECT_EQ(flash->jpegQuality, 90);
  FlashMovieOptions *scr = getScreenSaverOptions(false);
  ASSERT_TRUE(scr);
  EXPECT_EQ(int(scr->flags), FlashMovieOptions::Looping | FlashMovieOptions::FileCompression);
  EXPECT_NE(flash, scr) << "two popups, two records";
  FramesMovieOptions frames;
  // Preset to another format to prove that the call overwrites the caller's record.
  frames.format = "png";
  EXPECT_TRUE(getFramesMovieOptions(frames, false));
  EXPECT_EQ(frames.format, "tif");
  // A null result is the expected answer for this type, so callers have to check the pointer.
  EXPECT_EQ(getRasterMovieWriterInfo("3gp", false), nullptr);
}

// Decodes the video stream and counts its frames instead of trusting the header. The leading "0"
// keeps stoi from throwing when ffprobe prints nothing: the result is then 0, while "3" is read as
// "03" and gives 3.
int movieFrames(const std::string &movie) {
  std::string probe = exporttest::run("ffprobe -v error -count_frames -select_streams v -show_entries "
                                      "stream=nb_read_frames -of csv=p=0 '" + movie + "'");
  return std::stoi("0" + probe);
}

// Asks for cancellation by returning false once the given row is complete. The frames up to and
// including that row have been made by then.
class Cancelling final : public MovieGenerator::Listener {
public:
  explicit Cancelling(int row) : m_row(row) {}
  bool onFrameCompleted(int row) override { return row != m_row; }

private:
  int m_row;
};

TEST(MovieGenerator, CancelEndsAfterTheFrameAndRestoresTheStyleFrame) {
  TSceneModel &scene = exporttest::makeScene(6, 12);
  // Row 4 lies outside the rows reached before the cancel (0 to 2), so a style frame left over
  // from the run would differ from the restored one.
  TApplication::instance()->setCurrentRow(4);
  std::string dir = kovtest::makeTempDir("export-cancel");
  for (const char *type : {"..png", ".swf", ".avi"}) {
    MovieGenerator generator(TFilePath(dir + "/clip" + type), properties());
    // Stopping at row 2 leaves three frames. File numbers start at 1, so row 2 is clip.0003.png
    // and clip.0004.png must not exist.
    Cancelling listener(2);
    generator.setListener(&listener);
    generator.addSoundtrack(&scene, 0, 5);
    try {
      generator.generate(&scene, 0, 5);
      ADD_FAILURE() << type << ": not cancelled";
    } catch (const TException &e) {
      // Cancelling is reported as an exception with this exact text, so callers can tell it from a
      // writer failure only by the message.
      EXPECT_EQ(e.getMessage(), L"Execution canceled by user") << type;
    }
    EXPECT_EQ(TColorStyle::m_currentFrame, 4) << type;
    generator.close();  // what was made so far stays playable
  }
  EXPECT_TRUE(fs::exists(dir + "/clip.0003.png"));
  EXPECT_FALSE(fs::exists(dir + "/clip.0004.png"));
  EXPECT_EQ(movieFrames(dir + "/clip.avi"), 3);
  EXPECT_GT(fs::file_size(dir + "/clip.swf"), 0u);
}

// Peak signal to noise ratio in decibels over all four channels; higher means more alike. Both
// rasters must have the same size, as b is read at a's coordinates. A uniform difference of 8 per
// channel gives 10 * log10(65025 / 64), about 30.1.
double psnr(const TRaster32P &a, const TRaster32P &b) {
  double sum = 0;
  for (int y = 0; y < a->getLy(); ++y)
    for (int x = 0; x < a->getLx(); ++x) {
      TPixelRGBM32 p = a->pixels(y)[x], q = b->pixels(y)[x];
      int d[4] = {p.r - q.r, p.g - q.g, p.b - q.b, p.m - q.m};
      for (int v : d) sum += v * v;
    }
  // Identical images would divide by zero below, so they get a value far above any threshold used
  // here.
  if (sum == 0) return 1000;
  return 10 * std::log10(255.0 * 255.0 / (sum / (4.0 * a->getLx() * a->getLy())));
}

TEST(MovieGenerator, ImageSequenceFramesAreTheScenesRows) {
  TSceneModel &scene = exporttest::makeScene(4, 12);
  std::string dir = kovtest::makeTempDir("export-png");
  MovieGenerator generator(TFilePath(dir + "/clip..png"), properties());
  // The background has to match the one the scene draws itself, otherwise the comparison with
  // renderFrame() would fail over the whole paper.
  generator.setBackgroundColor(scene.getBackgroundColor());
  ASSERT_TRUE(generator.generate(&scene, 0, 3));
  EXPECT_FALSE(fs::exists(dir + "/clip.0001.png")) << "frames go in at close";
  generator.close();
  // Same size as the camera in properties(), so that both images can be compared pixel by pixel.
  TOfflineGL *gl = TOfflineGL::getStock(TDimension(160, 120));
  for (int row = 0; row < 4; ++row) {
    char name[32];
    std::snprintf(name, sizeof name, "/clip.%04d.png", row + 1);
    TRasterP written;
    TImageReader::load(TFilePath(dir + name), written);
    TRaster32P frame(written);
    ASSERT_TRUE(frame) << name;
    scene.renderFrame(gl, row);
    // Above 30 dB the root mean square error is below about 8 of 255, which leaves room for small
    // rendering differences but not for a wrong row.
    EXPECT_GT(psnr(frame, gl->getRaster()), 30) << name;
  }
  EXPECT_FALSE(fs::exists(dir + "/clip.0005.png"));
}

TEST(MovieGenerator, WriterFailureIsNoSuccessAndLeavesNothing) {
  TSceneModel &scene = exporttest::makeScene(3, 12);
  std::string dir = kovtest::makeTempDir("export-fail");
  // A plain file stands where the export needs a folder, so nothing can be created under this
  // path, whatever rights the user has.
  std::ofstream(dir + "/output") << "a plain file";
  for (const char *type : {"..png", ".avi", ".swf"}) {
    MovieGenerator generator(TFilePath(dir + "/output/clip" + type), properties());
    // The failure may show up in generate() or only in close(), depending on when the writer opens
    // its file. Either one counts, but at least one must throw.
    bool failed = false;
    try {
      generator.generate(&scene, 0, 2);
    } catch (const TException &) {
      failed = true;
    }
    try {
      generator.close();
    } catch (const TException &) {
      failed = true;
    }
    EXPECT_TRUE(failed) << type;
    EXPECT_NO_THROW(generator.close()) << type << ": a second close is quiet";
  }
  // Just the plain file itself is left: no partial output was put beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

std::string bytesOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files of a folder with their bytes (not the hidden ones being written).
std::map<std::string, std::string> filesOf(const std::string &dir) {
  std::map<std::string, std::string> files;
  for (const auto &entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name[0] != '.') files[name] = bytesOf(entry.path().string());
  }
  return files;
}

// Calls `check` after every frame.
class Watching final : public MovieGenerator::Listener {
public:
  explicit Watching(std::function<void()> check) : m_check(std::move(check)) {}
  bool onFrameCompleted(int) override {
    m_check();
    return true;
  }

private:
  std::function<void()> m_check;
};

// Exports rows 0 .. frames - 1; the failure's message, empty when none.
std::wstring exportRows(TSceneModel &scene, const std::string &path, int frames,
                        MovieGenerator::Listener *listener = nullptr) {
  MovieGenerator generator{TFilePath(path), properties()};
  generator.setListener(listener);
  generator.setBackgroundColor(scene.getBackgroundColor());
  try {
    generator.addSoundtrack(&scene, 0, frames - 1);
    if (!generator.generate(&scene, 0, frames - 1)) return L"not generated";
    generator.close();
  } catch (const TException &e) {
    // Ends the failed export while keeping its first error: an exception from this close() is
    // swallowed so that the original message is the one returned.
    try {
      generator.close();
    } catch (const TException &) {
    }
    return e.getMessage();
  }
  return L"";
}

// A new export replaces the earlier one only once it is complete: while it
// runs and after it failed on a full disk (its message names the reason),
// the earlier one is whole; a complete shorter sequence leaves no frame of
// the longer one.
TEST(MovieGenerator, AnEarlierExportStaysUntilTheNewOneIsComplete) {
  TSceneModel &scene = exporttest::makeScene(6, 12);
  for (const char *type : {"..png", ".avi"}) {
    std::string dir = kovtest::makeTempDir("export-again");
    std::string path = dir + "/clip" + type;
    ASSERT_EQ(exportRows(scene, path, 6), L"") << type;
    // The baseline for the run below: one file for the movie, six numbered files for the sequence.
    std::map<std::string, std::string> earlier = filesOf(dir);
    ASSERT_EQ(earlier.size(), std::string(type) == ".avi" ? 1u : 6u) << type;

    int checks = 0;
    Watching watching([&] {
      ++checks;
      // Compared inside EXPECT_TRUE so that a failure does not print the bytes of whole movies.
      EXPECT_TRUE(filesOf(dir) == earlier) << type << ": the earlier export changed while the new one runs";
    });
    ASSERT_EQ(exportRows(scene, path, 6, &watching), L"") << type;
    // One check per row proves that the comparison really ran during the export.
    EXPECT_EQ(checks, 6) << type;

    // A full disk: the writes fail beyond 200 bytes a file.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with EFBIG and the writer can report it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The soft limit alone is lowered, as a process without privileges could not raise its hard
    // limit again.
    small.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &small);
    // Taken anew, since the second export has replaced the files of the first and need not match
    // them byte for byte.
    earlier = filesOf(dir);
    std::wstring failure = exportRows(scene, path, 4);
    // The limit holds for the whole process, so it is lifted before anything else here writes to a
    // file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // Widened character by character, which is enough for a plain ASCII message.
    std::string reason = std::strerror(EFBIG);
    EXPECT_NE(failure.find(std::wstring(reason.begin(), reason.end())), std::wstring::npos)
        << type << ": " << std::string(failure.begin(), failure.end());
    EXPECT_TRUE(filesOf(dir) == earlier) << type << ": a failed export changed the earlier one";

    // Three rows after six: the frames 0004 to 0006 of the sequence have to disappear, not merely
    // be left unwritten.
    ASSERT_EQ(exportRows(scene, path, 3), L"") << type;
    if (std::string(type) == ".avi") {
      EXPECT_EQ(filesOf(dir).size(), 1u);
      EXPECT_EQ(movieFrames(path), 3);
    } else {
      std::map<std::string, std::string> files = filesOf(dir);
      std::vector<std::string> names;
      for (const auto &entry : files) names.push_back(entry.first);
      EXPECT_EQ(names, (std::vector<std::string>{"clip.0001.png", "clip.0002.png", "clip.0003.png"}));
    }
  }
}

// What a killed export left beside its target (hidden ".part" files of a
// process that is gone, or of an earlier process with this one's pid) goes
// when an export of the same target starts; what a running writer writes
// stays. The folder was written once before, as in a session that exported
// there and then met another program's leftovers.
TEST(MovieGenerator, AStartingExportRemovesTheLeftoversOfItsTarget) {
  TSceneModel &scene = exporttest::makeScene(3, 12);
  // Yields the pid of a process that has ended. The child leaves by _exit() so it runs none of the
  // test program's exit handlers, and waitpid() reaps it, as an unreaped child would still hold
  // its pid.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  // Builds the hidden name of an unfinished file: for "clip.avi", pid 41 and number 0 it is
  // ".clip.avi.41-0.part".
  auto part = [](const std::string &name, pid_t pid, int n) {
    return "." + name + "." + std::to_string(pid) + "-" + std::to_string(n) + ".part";
  };
  // The parent process is alive, so its files stand for a running writer. Number 999999 with this
  // process's own pid stands for an earlier process that had the same pid. Frame 0009 lies beyond
  // the exported rows yet belongs to the same sequence and must go, while the "tif" part belongs
  // to another target and stays.
  struct Case {
    const char *type;
    std::vector<std::string> gone, kept;
  } cases[] = {
      {".avi", {part("clip.avi", dead, 0), part("clip.avi", getpid(), 999999)}, {part("clip.avi", getppid(), 0)}},
      {".swf", {part("clip.swf", dead, 4)}, {part("clip.swf", getppid(), 1)}},
      {"..png",
       {part("clip.0001.png", dead, 0), part("clip.0009.png", dead, 3)},
       {part("clip.0001.png", getppid(), 0), part("clip.0001.tif", dead, 0)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    std::string dir = kovtest::makeTempDir("export-leftovers");
    std::string path = dir + "/clip" + c.type;
    ASSERT_EQ(exportRows(scene, path, 2), L"");
    for (const auto *names : {&c.gone, &c.kept})
      for (const std::string &name : *names) std::ofstream(dir + "/" + name) << "part";
    auto check = [&] {
      for (const std::string &name : c.gone) EXPECT_FALSE(fs::exists(dir + "/" + name)) << name;
      for (const std::string &name : c.kept) EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
    };
    int checks = 0;
    Watching watching([&] {
      // Checked at the first completed frame, which shows that the leftovers go when the export
      // starts and not at close(). The check after the export makes sure that the kept files
      // survive the end too.
      if (checks++ == 0) check();
    });
    ASSERT_EQ(exportRows(scene, path, 3, &watching), L"");
    EXPECT_EQ(checks, 3);
    check();
  }
}

// A second close after a complete export changes nothing and is quiet.
TEST(MovieGenerator, ASecondCloseLeavesTheOutputAsItIs) {
  TSceneModel &scene = exporttest::makeScene(3, 12);
  std::string dir = kovtest::makeTempDir("export-close");
  for (const char *type : {".avi", ".mov", "..png", ".swf"}) {
    MovieGenerator generator(TFilePath(dir + "/clip" + type), properties());
    generator.setBackgroundColor(scene.getBackgroundColor());
    ASSERT_TRUE(generator.generate(&scene, 0, 2)) << type;
    generator.close();
    // The folder is shared by all the types, so this also catches a second close() that touches
    // the output of an earlier one.
    std::map<std::string, std::string> made = filesOf(dir);
    EXPECT_NO_THROW(generator.close()) << type;
    EXPECT_TRUE(filesOf(dir) == made) << type;
  }
  EXPECT_EQ(movieFrames(dir + "/clip.avi"), 3);
  EXPECT_EQ(movieFrames(dir + "/clip.mov"), 3);
}

// Frames that keep their alpha over a half-transparent paper hold the paper
// premultiplied by its matte.
TEST(MovieGenerator, AlphaOverAHalfTransparentPaperIsPremultiplied) {
  TSceneModel &scene = exporttest::makeScene(2, 12);
  const TPixelRGBM32 paper(200, 100, 50, 128);
  // Must come before getBackgroundColor() below, so that the exported paper is the
  // half-transparent one.
  scene.getPalette()->getStyle(21)->setMainColor(paper);
  std::string dir = kovtest::makeTempDir("export-alpha");
  MovieGenerator generator(TFilePath(dir + "/clip..png"), properties());
  ASSERT_TRUE(generator.askOptions(false));  // the sequence popup's first format: TIFF, 32 bits
  generator.setBackgroundColor(scene.getBackgroundColor());
  ASSERT_TRUE(generator.generate(&scene, 0, 1));
  generator.close();
  TRasterP written;
  // The path is asked from the generator because the options may have changed its extension: the
  // test began with "png" but the chosen format is TIFF.
  TImageReader::load(generator.getPath().withFrame(TFrameId(1)), written);
  TRaster32P frame(written);
  ASSERT_TRUE(frame) << generator.getPath().getString();
  // A pixel near the corner, where the paper is expected to show without any drawing over it. Each
  // channel is scaled by 128 / 255: 200 becomes about 100, 100 about 50 and 50 about 25.
  TPixelRGBM32 corner = frame->pixels(2)[2];
  EXPECT_NEAR(corner.m, 128, 1);
  EXPECT_NEAR(corner.r, 100, 2);
  EXPECT_NEAR(corner.g, 50, 2);
  EXPECT_NEAR(corner.b, 25, 2);
}

// Every click of the sound column is heard within 2 ms of its frame's start,
// also after a silent first clip: raster movies decoded by ffmpeg, Flash
// movies by our reader (streamed sound plays from the start of its frame).
TEST(MovieGenerator, ClipSoundStaysInStepWithTheFrames) {
  const int rate = 11025;
  std::string dir = kovtest::makeTempDir("export-sound");
  for (int fps : {12, 24}) {
    for (bool silentFirst : {false, true}) {
      TSceneModel &clicks = exporttest::makeScene(48, fps);
      TFilePath wav(dir + "/clicks" + std::to_string(fps) + ".wav");
      exporttest::writeClicks(wav, 48, fps);
      clicks.setSoundtrack(0, 2, wav);
      {
        // The mix is checked on its own first, so a click lost there is not blamed on a movie
        // writer or a decoder.
        TSoundTrackP mix = clicks.getXsheet()->mixSoundtrack(fps);
        ASSERT_TRUE(mix);
        std::vector<int> m(size_t(mix->getSampleCount()));
        for (int i = 0; i < mix->getSampleCount(); ++i) m[size_t(i)] = mix->getSample(i, 0);
        ASSERT_EQ(exporttest::clickTimes(m, rate, 5000, 10).size(), 48u) << "the mix " << mix->getSampleCount() << " " << mix->getMaxPressure(0);
      }
      TSceneModel silent;
      silent.getProperties()->setFps(fps);
      silent.setSpecialLevel(0, 1, silent.getLevelSet()->createLevelNamed(L"s", scenetest::makeVectorLevel(7)));
      silent.updateLayout();
      // The silent clip covers rows 0 to 6, so every click is due 7 frames later: at 12 fps the
      // first one moves from 0 to 7 / 12, about 0.583 s.
      int lead = silentFirst ? 7 : 0;  // frames before the clicks
      for (const char *type : {"avi", "mov", "3gp", "swf"}) {
        std::string what = std::string(type) + " at " + std::to_string(fps) + (silentFirst ? " after silence" : "");
        std::string path = dir + "/" + std::to_string(fps) + (silentFirst ? "s." : ".") + type;
        {
          MovieGenerator generator(TFilePath(path), properties(fps));
          // The clip count and the sound of both clips are given before the first frame is
          // generated, and the clips' frames then follow in the same order as their sound.
          generator.setClipCount(silentFirst ? 2 : 1);
          if (silentFirst) generator.addSoundtrack(&silent, 0, 6);
          generator.addSoundtrack(&clicks, 0, 47);
          if (silentFirst) ASSERT_TRUE(generator.generate(&silent, 0, 6));
          ASSERT_TRUE(generator.generate(&clicks, 0, 47));
          // The file is complete only after close(), so it is read back after this block.
          generator.close();
        }
        std::vector<double> heard;
        if (std::string(type) == "swf") {
          std::ifstream in(path, std::ios::binary);
          std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
          Swf::Movie movie = Swf::Movie::parse(bytes.data(), bytes.size());
          for (size_t f = 0; f < movie.frames.size(); ++f) {
            const auto &s = movie.frames[f].sound;
            std::vector<int> block(s.begin(), s.end());
            // Times within a block count from its frame's start, hence the added f / fps. The 4 ms
            // used below to join split clicks is far less than a frame (about 42 ms at 24 fps), so
            // two real clicks are not merged.
            for (double t : exporttest::clickTimes(block, rate, 5000, 1)) heard.push_back(double(f) / fps + t);
          }
          // A click split over two blocks counts once.
          heard.erase(std::unique(heard.begin(), heard.end(),
                                  [](double a, double b) { return b - a < 0.004; }),
                      heard.end());
        } else {
          // The 3gp sound is decoded at 8000 samples a second and searched with a lower level than
          // the others. The last argument follows the rate: 55 samples at 11025 and 40 at 8000,
          // about 5 ms each.
          int decodeRate = std::string(type) == "3gp" ? 8000 : rate;
          heard = exporttest::clickTimes(exporttest::decodeSound(path, decodeRate), decodeRate,
                                         std::string(type) == "3gp" ? 3000 : 5000, decodeRate / 200);
        }
        // Stops here on a wrong count, as the loop below indexes 48 entries.
        ASSERT_EQ(heard.size(), 48u) << what;
        for (int k = 0; k < 48; ++k)
          EXPECT_NEAR(heard[size_t(k)], double(k + lead) / fps, 0.002) << what << " frame " << k;
      }
    }
  }
}

}  // namespace

// The export pane in the running program, used as a new user would: a scene
// file dropped on the clip list from a file manager, the format menu, Ctrl+E
// with the options popups, Ctrl+J, the progress popup's Cancel, and an
// output folder that cannot be written. Movies are checked by ffprobe and
// their frames against the scene's own rendering.
#include <gtest/gtest.h>

#include "programtest.h"

#include <sys/stat.h>

#include <cstring>

#include "exporttest.h"
#include "timagereader.h"
#include "tlevelreader.h"
#include "tofflinegl.h"
#include "tswfmovie.h"
#include "tvectorpalette.h"

namespace {

using namespace programtest;

// Where the pane's parts are in the compositing room of a 1024 x 768 main
// window (y down).
const int kClipListX = 720, kClipListY = 200;
const int kFormatMenuX = 835, kFormatMenuY = 381;
const int kExportButtonX = 843, kExportButtonY = 430;
// The result list's area.
const int kResultX = 670, kResultY = 453, kResultLx = 115, kResultLy = 107;
// The format menu's options, in menu order.
enum { Flash, Mov, Avi, ThreeGp, Images, Scr };
const char *const kFormatKeys[] = {"W_flash", "W_mov", "W_avi", "W_3gp", "W_images", "W_scr"};

// Runs body in a child process (keeping OpenGL and its threads out of this
// process, which forks the program); its exit code.
int inChild(const std::function<int()> &body) { return exitCodeInChild(body); }

// A scene file of `frames` drawings at 160 x 120 (or `camera`) and 12 fps
// (or `fps`), with clicks in its sound column and, when `clearPaper`, a
// transparent paper. With `light`, every drawing has three strokes.
std::string writeScene(const std::string &dir, const std::string &name, int frames, bool clearPaper,
                       bool light = false, TDimensionT<int> camera = {160, 120}, int fps = 12) {
  std::string path = dir + "/" + name + ".kov";
  int code = inChild([&] {
    TSceneModel scene;
    scene.getProperties()->setFps(fps);
    scene.getProperties()->setCameraSize(camera);
    TLevelP level = scenetest::makeVectorLevel(light ? 0 : frames);
    for (int i = 1; light && i <= frames; ++i) level->setFrame(TFrameId(i), scenetest::makeDrawing(3));
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"main", level));
    TFilePath wav(dir + "/" + name + "-clicks.wav");
    exporttest::writeClicks(wav, frames, 12);
    scene.setSoundtrack(0, 2, wav);
    if (clearPaper) scene.getPalette()->getStyle(21)->setMainColor(TPixelRGBM32(255, 255, 255, 0));
    scene.updateLayout();
    scene.save(TFilePath(path));
    return 0;
  });
  EXPECT_EQ(code, 0);
  return path;
}

// The lowest PSNR (dB, colours over white) of the frames against the
// scene's rendering of the same rows, measured in a child process.
double framesAgainstScene(const std::string &scenePath, const std::vector<std::string> &frames) {
  std::string result = kovtest::makeTempDir("export-psnr") + "/psnr";
  inChild([&] {
    TSceneModel scene;
    scene.load(TFilePath(scenePath));
    TOfflineGL *gl = TOfflineGL::getStock(TDimension(160, 120));
    double worst = 1000;
    for (size_t row = 0; row < frames.size(); ++row) {
      TRasterP raster;
      try {
        TImageReader::load(TFilePath(frames[row]), raster);
      } catch (const TException &) {
      }
      TRaster32P frame(raster);
      if (!frame) {
        worst = 0;
        continue;
      }
      scene.renderFrame(gl, int(row));
      TRaster32P expected = gl->getRaster();
      double sum = 0;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
          TPixelRGBM32 p = frame->pixels(y)[x], q = expected->pixels(y)[x];
          auto white = [](int c, int m) { return std::min(255, c + 255 - m); };
          int d[3] = {white(p.r, p.m) - white(q.r, q.m), white(p.g, p.m) - white(q.g, q.m),
                      white(p.b, p.m) - white(q.b, q.m)};
          for (int v : d) sum += v * v;
        }
      double psnr = sum == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * 160 * 120)));
      worst = std::min(worst, psnr);
    }
    std::ofstream(result) << worst;
    return 0;
  });
  double worst = 0;
  std::ifstream(result) >> worst;
  return worst;
}

// The frames of a movie as png files, decoded by ffmpeg.
std::vector<std::string> decodeFrames(const std::string &movie) {
  std::string dir = kovtest::makeTempDir("export-frames");
  exporttest::run("ffmpeg -v error -i '" + movie + "' -vsync 0 '" + dir + "/f%04d.png'");
  std::vector<std::string> frames;
  for (int k = 1; fs::exists(dir + "/f" + std::string(4 - std::to_string(k).size(), '0') + std::to_string(k) + ".png"); ++k)
    frames.push_back(dir + "/f" + std::string(4 - std::to_string(k).size(), '0') + std::to_string(k) + ".png");
  return frames;
}

std::string probe(const std::string &movie, const std::string &entries, const std::string &stream = "v:0") {
  std::string out = exporttest::run("ffprobe -v error -count_frames -select_streams " + stream +
                                    " -show_entries " + entries + " -of csv=p=0 '" + movie + "'");
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

int lines(const std::string &file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// Windows of the program may go while the test looks at them.
int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

class ExportPane : public ::testing::Test {
protected:
  void SetUp() override { XSetErrorHandler(ignoreXErrors); }

  // Starts the program in the compositing room with the format chosen.
  Window start(int format) {
    fs::create_directories(p.config + "/kovstudio");
    std::ofstream(p.config + "/kovstudio/settings")
        << "<settings>\n  <variable name=\"CurrentExportFormat\">" << kFormatKeys[format]
        << "</variable>\n  <variable name=\"CurrentLayoutName\">compositing</variable>\n</settings>\n";
    m_format = format;
    return p.startFocused();
  }

  // The format menu's option, chosen with the pointer (the menu opens with
  // the current option under it).
  // Presses on an option menu, drags to the option dy pixels from the
  // current one (the menu opens with it under the pointer) and releases.
  void chooseOption(Window w, int x, int y, int dy) {
    p.moveTo(w, x, y);
    p.button(1, true);
    // The options open under the pointer.
    p.waitUntil([&] {
      return p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
               return a.override_redirect && a.height > 20;
             }) != 0;
    });
    for (int step = 1; step <= 6; ++step) p.moveTo(w, x + 10, y + dy * step / 6);
    p.button(1, false);
  }

  void chooseFormat(Window w, int format) {
    std::vector<uint32_t> shown = p.pixels(w, kFormatMenuX - 100, kFormatMenuY - 5, 200, 10);
    p.click(w, kFormatMenuX, kFormatMenuY);
    p.click(w, kFormatMenuX + 60, kFormatMenuY + 20 * (format - m_format));
    EXPECT_TRUE(p.waitUntil([&] { return p.pixels(w, kFormatMenuX - 100, kFormatMenuY - 5, 200, 10) != shown; }))
        << "the format menu still shows its old choice";
    m_format = format;
  }

  // The clip list's first cell, for waiting on its changes.
  std::vector<uint32_t> firstClip(Window w) { return p.pixels(w, 668, 45, 100, 100); }

  // Drops a scene file on the clip list once it shows its clip, and waits
  // for the dropped clip to show.
  void dropClip(Window w, const std::string &scene) {
    std::vector<uint32_t> before;
    ASSERT_TRUE(p.waitUntil([&] {
      before = firstClip(w);
      return std::count(before.begin(), before.end(), 0xFFFFFF) < int(before.size());
    })) << "the clip list shows no clip";
    EXPECT_TRUE(p.dropFile(w, kClipListX, kClipListY, scene).finishedAccepted);
    EXPECT_TRUE(p.waitUntil([&] { return firstClip(w) != before; })) << "the dropped clip is not shown";
  }

  // A shown top-level window (a popup of the program) passing the test, or 0.
  Window waitForPopup(const std::function<bool(const XWindowAttributes &)> &test, int ms = 8000) {
    Window found = 0;
    p.waitUntil(
        [&] {
          Window rootWindow, parent, *children = nullptr;
          unsigned count = 0;
          found = 0;
          if (!XQueryTree(p.d, DefaultRootWindow(p.d), &rootWindow, &parent, &children, &count)) return false;
          for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(p.d, children[i], &a) && a.map_state == IsViewable && a.x > 0 && test(a))
              found = children[i];
          }
          if (children) XFree(children);
          return found != 0;
        },
        ms);
    return found;
  }

  static bool isProgress(const XWindowAttributes &a) { return a.width == 600 && a.height == 100; }

  // Waits until no progress popup shows (the run has ended).
  bool waitForRunEnd() {
    return p.waitUntil([&] { return waitForPopup(isProgress, 1) == 0; }, 20000);
  }

  // An options popup: centred on the screen (menus open where they are asked).
  static bool isOptionsPopup(const XWindowAttributes &a) {
    int screen = WidthOfScreen(a.screen);
    return a.width >= 120 && a.width < 600 && a.height >= 110 && a.height < 400 &&
           std::abs(a.x - (screen - a.width) / 2) <= 1;
  }

  // Presses "W_Export" of an options popup (client (20, 12)-(80, 32), y up).
  void pressExport(Window popup) {
    XWindowAttributes a;
    XGetWindowAttributes(p.d, popup, &a);
    p.click(popup, 52, a.height - 25);
  }

  std::string output(const std::string &name) { return p.root + "/output/" + name; }

  // The names in root/output (a plain file there: none), sorted.
  std::vector<std::string> outputFiles() {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(p.root + "/output", error), end; !error && it != end; it.increment(error))
      names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  bool waitForFile(const std::string &path, int ms = 20000) {
    return p.waitUntil([&] { return fs::exists(path); }, ms);
  }

  Program p{"export"};
  int m_format = Flash;
};

TEST_F(ExportPane, MoviesOfADroppedClipHaveItsSizeRateFramesAndSound) {
  std::string dir = kovtest::makeTempDir("export-gui");
  std::string scene = writeScene(dir, "clip", 24, false);
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  dropClip(w, scene);

  struct Case {
    int format;
    const char *file;
    bool popup;
  } cases[] = {{Avi, "clip.avi", true}, {Mov, "clip.mov", true}, {ThreeGp, "clip.3gp", false}};
  int opened = 0;
  for (const Case &c : cases) {
    // Ctrl+E the first time, the export button later.
    if (c.format != m_format) {
      chooseFormat(w, c.format);
      p.click(w, kExportButtonX, kExportButtonY);
    } else {
      p.key(XK_e, {XK_Control_L}, w);
    }
    if (c.popup) {
      Window popup = waitForPopup(isOptionsPopup);
      ASSERT_NE(popup, 0u) << c.file << ": no options popup";
      pressExport(popup);
    }
    std::string movie = output(c.file);
    ASSERT_TRUE(waitForFile(movie)) << c.file << " " << p.lastMessage();
    ASSERT_TRUE(p.waitUntil([&] { return lines(p.opened) == opened + 1; }, 10000)) << c.file << " not opened";
    ++opened;
    EXPECT_EQ(probe(movie, "stream=width,height"), "160,120") << c.file;
    EXPECT_EQ(probe(movie, "stream=r_frame_rate"), "12/1") << c.file;
    EXPECT_EQ(probe(movie, "stream=nb_read_frames"), "24") << c.file;
    EXPECT_EQ(probe(movie, "stream=codec_type", "a"), "audio") << c.file;
    double duration = std::atof(probe(movie, "format=duration", "v:0").c_str());
    EXPECT_NEAR(duration, 2.0, 0.15) << c.file;
    std::vector<std::string> frames = decodeFrames(movie);
    ASSERT_EQ(frames.size(), 24u) << c.file;
    EXPECT_GT(framesAgainstScene(scene, frames), 25) << c.file;
  }
  EXPECT_TRUE(p.messageKeys().empty()) << p.lastMessage();

  // Ctrl+J: the last format again, with no popup.
  fs::remove(output("clip.3gp"));
  p.key(XK_j, {XK_Control_L}, w);
  EXPECT_TRUE(waitForFile(output("clip.3gp")));
  EXPECT_TRUE(p.waitUntil([&] { return lines(p.opened) == opened + 1; }, 10000));
}

// At a frame rate other than 12 the movie has as many frames as the sound
// covers at that rate, and all of the sound.
TEST_F(ExportPane, AMovieAtFifteenFramesASecondHasAllOfItsSound) {
  std::string dir = kovtest::makeTempDir("export-gui");
  std::string scene = dir + "/fifteen.kov";
  int code = inChild([&] {
    TSceneModel model;
    model.getProperties()->setFps(15);
    model.getProperties()->setCameraSize({160, 120});
    model.setSpecialLevel(0, 1, model.getLevelSet()->createLevelNamed(L"main", scenetest::makeVectorLevel(10)));
    TFilePath wav(dir + "/one-and-a-half.wav");
    scenetest::writeSound(wav, 11025 * 3 / 2);  // 1.5 s: 23 rows at 15 fps
    model.setSoundtrack(0, 2, wav);
    model.save(TFilePath(scene));
    return 0;
  });
  ASSERT_EQ(code, 0);
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  dropClip(w, scene);
  p.key(XK_e, {XK_Control_L}, w);
  Window popup = waitForPopup(isOptionsPopup);
  ASSERT_NE(popup, 0u) << "no options popup";
  pressExport(popup);
  std::string movie = output("fifteen.avi");
  ASSERT_TRUE(waitForFile(movie)) << p.lastMessage();
  ASSERT_TRUE(p.waitUntil([&] { return lines(p.opened) == 1; }, 10000)) << "not opened";
  EXPECT_EQ(probe(movie, "stream=r_frame_rate"), "15/1");
  EXPECT_EQ(probe(movie, "stream=nb_read_frames"), "23");
  EXPECT_NEAR(double(exporttest::decodeSound(movie, 11025).size()) / 11025, 1.5, 0.07) << "seconds of sound";
  EXPECT_TRUE(p.messageKeys().empty()) << p.lastMessage();
}

// Frame files name.0001.ext .. of a sequence.
std::vector<std::string> sequence(const std::string &stem, const std::string &ext, int count) {
  std::vector<std::string> files;
  for (int k = 1; k <= count; ++k) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", k);
    files.push_back(stem + "." + number + "." + ext);
  }
  return files;
}

// The matte of a pixel of a written frame.
int matteAt(const std::string &file, int x, int y) {
  TRasterP raster;
  try {
    TImageReader::load(TFilePath(file), raster);
  } catch (const TException &) {
    return -1;
  }
  TRaster32P r(raster);
  return r ? r->pixels(y)[x].m : -1;
}

TEST_F(ExportPane, ImageSequencesKeepAlphaWhenAskedAndFlashMoviesAndScreenSavers) {
  std::string dir = kovtest::makeTempDir("export-gui");
  std::string scene = writeScene(dir, "clear", 24, true);
  Window w = start(Images);
  ASSERT_NE(w, 0u);
  dropClip(w, scene);

  // PNG with its "Alpha Channel" (on at first), then without.
  std::vector<std::string> frames = sequence(output("clear"), "png", 24);
  for (bool alpha : {true, false}) {
    if (alpha)
      p.key(XK_e, {XK_Control_L}, w);
    else
      p.click(w, kExportButtonX, kExportButtonY);
    Window popup = waitForPopup([](const XWindowAttributes &a) { return a.width == 314 && a.height == 200; });
    ASSERT_NE(popup, 0u) << "no image-sequence popup";
    if (alpha) {
      // "Format": the menu opens with TIFF under the pointer, PNG two rows up.
      std::vector<uint32_t> shown = p.pixels(popup, 66, 40, 80, 12);
      chooseOption(popup, 99, 46, -40);
      ASSERT_TRUE(p.waitUntil([&] { return p.pixels(popup, 66, 40, 80, 12) != shown; })) << "PNG not chosen";
    } else {
      std::vector<uint32_t> box = p.pixels(popup, 60, 95, 30, 20);
      p.click(popup, 72, 104);  // "Alpha Channel" off
      EXPECT_TRUE(p.waitUntil([&] { return p.pixels(popup, 60, 95, 30, 20) != box; })) << "the check box did not turn";
    }
    for (const std::string &f : frames) fs::remove(f);
    pressExport(popup);
    ASSERT_TRUE(p.waitUntil([&] { return fs::exists(frames.back()); }, 20000)) << p.lastMessage();
    EXPECT_TRUE(waitForRunEnd());
    EXPECT_FALSE(fs::exists(output("clear.0025.png")));
    EXPECT_EQ(matteAt(frames[0], 2, 2), alpha ? 0 : 255) << "paper with alpha " << alpha;
    EXPECT_GT(framesAgainstScene(scene, frames), 30) << "alpha " << alpha;
  }
  EXPECT_FALSE(fs::exists(p.opened)) << "a sequence is not opened";

  // Flash, with looping switched off in its popup.
  chooseFormat(w, Flash);
  p.click(w, kExportButtonX, kExportButtonY);
  Window flash = waitForPopup([](const XWindowAttributes &a) { return a.width == 260 && a.height == 254; });
  ASSERT_NE(flash, 0u) << "no Flash popup";
  p.click(flash, 88, 82);  // "PU_Flash_Looping"
  pressExport(flash);
  ASSERT_TRUE(waitForFile(output("clear.swf"))) << p.lastMessage();
  ASSERT_TRUE(p.waitUntil([&] { return lines(p.opened) == 1; }, 10000));
  std::ifstream in(output("clear.swf"), std::ios::binary);
  std::vector<unsigned char> swf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Swf::Movie movie = Swf::Movie::parse(swf.data(), swf.size());
  EXPECT_EQ(movie.lx(), 160);
  EXPECT_EQ(movie.ly(), 120);
  EXPECT_EQ(movie.rate, 12u << 8);
  EXPECT_EQ(movie.frames.size(), 24u);
  EXPECT_NE(movie.soundHead, -1) << "the clip's sound";
  EXPECT_FALSE(movie.frames.back().actions.empty()) << "without looping the last frame stops";

  // The screen saver holds the Flash movie's bytes.
  chooseFormat(w, Scr);
  p.click(w, kExportButtonX, kExportButtonY);
  Window scr = waitForPopup([](const XWindowAttributes &a) { return a.width == 260 && a.height == 200; });
  ASSERT_NE(scr, 0u) << "no screen-saver popup";
  pressExport(scr);
  ASSERT_TRUE(waitForFile(output("clear.scr"))) << p.lastMessage();
  std::ifstream scrIn(output("clear.scr"), std::ios::binary);
  std::string scrBytes((std::istreambuf_iterator<char>(scrIn)), std::istreambuf_iterator<char>());
  std::ifstream swfIn(output("clear.swf"), std::ios::binary);
  std::string swfBytes((std::istreambuf_iterator<char>(swfIn)), std::istreambuf_iterator<char>());
  EXPECT_NE(scrBytes.find(swfBytes), std::string::npos);
  EXPECT_TRUE(p.messageKeys().empty()) << p.lastMessage();
}

TEST_F(ExportPane, CancelKeepsAPlayableShorterMovieAndAFailureShowsNoResult) {
  std::string dir = kovtest::makeTempDir("export-gui");
  std::string scene = writeScene(dir, "long", 1500, false, true, {640, 480});
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  dropClip(w, scene);

  // Ctrl+J runs with the settings in force; Ctrl+E meanwhile is ignored.
  p.key(XK_j, {XK_Control_L}, w);
  Window progress = waitForPopup(isProgress);
  ASSERT_NE(progress, 0u) << "no progress popup";
  p.key(XK_e, {XK_Control_L}, w);
  p.click(progress, 300, 81);
  ASSERT_TRUE(p.waitUntil([&] { return !p.messageKeys().empty(); }, 60000))
      << "no message after Cancel; opened: " << fs::exists(p.opened);
  EXPECT_EQ(p.lastMessage(), "E_GeneratingMovie_%1");
  EXPECT_NE(programtest::readFile(p.log).find("Execution canceled by user"), std::string::npos);
  EXPECT_TRUE(p.answer("Error", 0));
  EXPECT_EQ(waitForPopup(isOptionsPopup, 500), 0u) << "Ctrl+E during the export started another";
  int made = std::atoi(probe(output("long.avi"), "stream=nb_read_frames").c_str());
  EXPECT_GT(made, 0) << "a playable movie of the frames made";
  EXPECT_LT(made, 1500);
  EXPECT_FALSE(fs::exists(p.opened)) << "a cancelled run opens nothing";

  // An output folder that is a plain file: the error, nothing else.
  fs::remove_all(p.root + "/output");
  std::ofstream(p.root + "/output") << "not a folder";
  p.click(w, kExportButtonX, kExportButtonY);
  Window popup = waitForPopup(isOptionsPopup);
  ASSERT_NE(popup, 0u);
  pressExport(popup);
  ASSERT_TRUE(p.waitUntil([&] { return p.messageKeys().size() == 2; }, 20000)) << "no error";
  EXPECT_EQ(p.lastMessage(), "E_GeneratingMovie_%1");
  EXPECT_TRUE(p.answer("Error", 0));
  EXPECT_EQ(programtest::readFile(p.root + "/output"), "not a folder");
  EXPECT_FALSE(fs::exists(p.opened));
  // No result: the list stays empty once the message box has gone from it.
  EXPECT_TRUE(p.waitUntil([&] {
    std::vector<uint32_t> shown = p.pixels(w, kResultX, kResultY, kResultLx, kResultLy);
    return std::count(shown.begin(), shown.end(), 0xFFFFFFu) == int(shown.size());
  })) << "a failed run shows a result";
}

// Under a file size limit (ulimit -f) a movie that grows past it fails as on
// a full disk, naming the reason, and the program goes on.
TEST_F(ExportPane, AMoviePastTheFileSizeLimitFailsWithItsReason) {
  std::string dir = kovtest::makeTempDir("export-gui");
  std::string scene = writeScene(dir, "big", 48, false, true, {640, 480});
  p.fileSizeLimit = 64 << 10;
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  dropClip(w, scene);
  p.key(XK_j, {XK_Control_L}, w);
  int ended = -1;  // the exit code, 200 + the signal that ended it
  ASSERT_TRUE(p.waitUntil([&] { return !p.messageKeys().empty() || (ended = p.waitExit(0)) != -1; }, 60000))
      << "no message";
  ASSERT_EQ(ended, -1) << "the program ended";
  EXPECT_EQ(p.lastMessage(), "E_GeneratingMovie_%1");
  std::string log = programtest::readFile(p.log);
  EXPECT_NE(log.find(std::strerror(EFBIG)), std::string::npos) << log;
  EXPECT_TRUE(p.answer("Error", 0));
  EXPECT_FALSE(fs::exists(output("big.avi")));
  EXPECT_EQ(p.waitExit(0), -1) << "the program ended after the message";
}

// A 160 x 120 scene file of 24 rows on a paper of one colour whose first
// row alone shows a wide black band.
std::string writeBandScene(const std::string &path, TPixelRGBM32 paper) {
  int code = inChild([&] {
    TSceneModel scene;
    scene.getProperties()->setFps(12);
    scene.getProperties()->setCameraSize({160, 120});
    TLevelP level(new TLevel());
    auto *first = new TVectorImage();
    TStroke *stroke = new TStroke(std::vector<TThickPoint>{{-70, 0, 25}, {0, 0, 25}, {70, 0, 25}});
    stroke->setStyle(22);
    first->addStroke(stroke, false);
    level->setFrame(TFrameId(1), TImageP(first));
    for (int i = 2; i <= 24; ++i) level->setFrame(TFrameId(i), scenetest::makeDrawing(1));
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"main", level));
    scene.getPalette()->getStyle(21)->setMainColor(paper);
    scene.updateLayout();
    scene.save(TFilePath(path));
    return 0;
  });
  EXPECT_EQ(code, 0);
  return path;
}

// Pixels of an area within `tolerance` of a colour (each channel).
int countNear(const std::vector<uint32_t> &area, TPixelRGBM32 c, int tolerance = 40) {
  return int(std::count_if(area.begin(), area.end(), [&](uint32_t v) {
    return std::abs(int(v >> 16 & 255) - c.r) <= tolerance && std::abs(int(v >> 8 & 255) - c.g) <= tolerance &&
           std::abs(int(v & 255) - c.b) <= tolerance;
  }));
}

// The File menu, its "Make Movie..." row, and the form's buttons (y down).
const int kFileMenuX = 20, kMenuBarY = 10, kMakeMovieItemY = 124;
const int kFormOkX = 152, kFormCancelX = 346, kFormButtonY = 98;

TEST_F(ExportPane, ResultIconShowsFrameOneAndItsMenuViewsTheMovie) {
  std::string dir = kovtest::makeTempDir("export-gui");
  const TPixelRGBM32 yellow(250, 210, 40), green(40, 190, 90), black(0, 0, 0);
  std::string scene = writeBandScene(dir + "/band.kov", yellow);
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  ASSERT_NO_FATAL_FAILURE(dropClip(w, scene));
  auto result = [&] { return p.pixels(w, kResultX, kResultY, kResultLx, kResultLy); };

  // The AVI popup stands as wide as the others: a clear gap between its
  // buttons.
  p.key(XK_e, {XK_Control_L}, w);
  Window popup = waitForPopup(isOptionsPopup);
  ASSERT_NE(popup, 0u) << "no AVI popup";
  XWindowAttributes a;
  XGetWindowAttributes(p.d, popup, &a);
  EXPECT_GE(a.width, 260);
  pressExport(popup);
  ASSERT_TRUE(waitForFile(output("band.avi"))) << p.lastMessage();
  ASSERT_TRUE(p.waitUntil([&] { return lines(p.opened) == 1; }, 20000)) << "not opened";
  // Frame 1: the band over the paper.
  EXPECT_TRUE(p.waitUntil([&] {
    std::vector<uint32_t> shown = result();
    return countNear(shown, yellow) > 300 && countNear(shown, black) > 100;
  }, 10000)) << "the result icon does not show frame 1";

  // The same clip made again on another paper: the icon follows.
  writeBandScene(scene, green);
  p.key(XK_j, {XK_Control_L}, w);
  ASSERT_TRUE(p.waitUntil([&] { return lines(p.opened) == 2; }, 20000)) << p.lastMessage();
  EXPECT_TRUE(p.waitUntil([&] {
    std::vector<uint32_t> shown = result();
    return countNear(shown, green) > 300 && countNear(shown, black) > 100 && countNear(shown, yellow) == 0;
  }, 10000)) << "the result icon still shows the old frame 1";

  // The context menu's "View" opens the movie.
  p.moveTo(w, kResultX + kResultLx / 2, kResultY + kResultLy / 2);
  XTestFakeButtonEvent(p.d, 3, True, CurrentTime);
  XTestFakeButtonEvent(p.d, 3, False, CurrentTime);
  XFlush(p.d);
  Window menu = 0;
  ASSERT_TRUE(p.waitUntil([&] {
    return (menu = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &m) {
              return m.override_redirect && m.height == 30;
            })) != 0;
  })) << "no one-item context menu";
  p.click(menu, 20, 15);
  ASSERT_TRUE(p.waitUntil([&] { return lines(p.opened) == 3; }, 10000)) << "View opened nothing";
  std::string last;
  {
    std::ifstream in(p.opened);
    for (std::string line; std::getline(in, line);) last = line;
  }
  EXPECT_EQ(last, output("band.avi"));
  EXPECT_TRUE(p.messageKeys().empty()) << p.lastMessage();
}

// A first clip beyond the movie limits, far or by one, is refused before
// anything is made, one at the highest frame rate is made; a clip whose file
// no longer loads is named in the message.
TEST_F(ExportPane, OutOfRangeAndUnreadableClipsAreRefused) {
  std::string dir = kovtest::makeTempDir("export-gui");
  std::string scene = writeScene(dir, "clip", 3, false);
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  ASSERT_NO_FATAL_FAILURE(dropClip(w, scene));
  const std::vector<std::string> bundled = outputFiles();
  auto nothingWritten = [&] { return outputFiles() == bundled; };

  struct Case {
    TDimensionT<int> camera;
    int fps;
  } cases[] = {{{9000, 120}, 12}, {{160, 9000}, 12}, {{160, 120}, 300},
               {{8193, 120}, 12}, {{160, 8193}, 12}, {{160, 120}, 256}};
  size_t shown = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.camera.lx << " x " << c.camera.ly << " at " << c.fps);
    writeScene(dir, "clip", 3, false, true, c.camera, c.fps);
    p.key(XK_j, {XK_Control_L}, w);
    ASSERT_TRUE(p.waitUntil([&] { return p.messageKeys().size() > shown; }, 20000)) << "no message";
    ++shown;
    EXPECT_EQ(p.lastMessage(), "E_MovieSettingsOutOfRange");
    EXPECT_TRUE(p.answer("Error", 0));
    EXPECT_TRUE(nothingWritten());
  }

  // The highest frame rate is taken.
  writeScene(dir, "clip", 3, false, true, {160, 120}, 255);
  p.key(XK_j, {XK_Control_L}, w);
  ASSERT_TRUE(p.waitUntil([&] { return lines(p.opened) == 1; }, 20000)) << p.lastMessage();
  EXPECT_EQ(p.messageKeys().size(), shown) << p.lastMessage();
  EXPECT_EQ(probe(output("clip.avi"), "stream=r_frame_rate"), "255/1");
  fs::remove(output("clip.avi"));

  std::ofstream(scene, std::ios::trunc) << "no scene";
  p.key(XK_j, {XK_Control_L}, w);
  ASSERT_TRUE(p.waitUntil([&] { return p.messageKeys().size() > shown; }, 20000)) << "no message";
  EXPECT_EQ(p.lastMessage(), "E_GeneratingMovie_%1");
  std::string logged = programtest::readFile(p.log);
  EXPECT_NE(logged.substr(logged.rfind("E_GeneratingMovie_%1")).find(scene), std::string::npos) << logged;
  EXPECT_TRUE(p.answer("Error", 0));
  EXPECT_TRUE(nothingWritten());
  EXPECT_EQ(lines(p.opened), 1);
}

// A scene loaded and exported is no edit: quitting then asks only whether
// to quit, not whether to save it.
TEST_F(ExportPane, ExportingTheLoadedSceneLeavesItUnchanged) {
  fs::create_directories(p.root + "/work");
  writeScene(p.root + "/work", "shot", 6, false);
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  p.key(XK_l, {XK_Control_L}, w);
  Window load = p.waitFor("Load Scene");
  ASSERT_NE(load, 0u);
  p.waitUntil([&] { return programtest::boxDrawn(p.d, load); });
  p.click(load, 400, 400 - 23);
  std::vector<uint32_t> field = p.pixels(load, 100, 400 - 30, 350, 14);
  p.type({XK_s, XK_h, XK_o, XK_t});
  p.waitUntil([&] { return p.pixels(load, 100, 400 - 30, 350, 14) != field; });
  p.key(XK_Return, {}, load);
  ASSERT_TRUE(p.waitGone("Load Scene"));

  p.key(XK_e, {XK_Control_L}, w);
  Window popup = waitForPopup(isOptionsPopup);
  ASSERT_NE(popup, 0u) << "no options popup";
  pressExport(popup);
  ASSERT_TRUE(p.waitUntil([&] { return lines(p.opened) == 1; }, 20000)) << p.lastMessage();
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(probe(output("shot.avi"), "stream=nb_read_frames"), "6");
  EXPECT_TRUE(p.messageKeys().empty()) << programtest::readFile(p.log);

  p.requestClose(w);
  ASSERT_TRUE(p.waitUntil([&] { return !p.messageKeys().empty(); }, 8000)) << "no question on quitting";
  if (const char *shots = std::getenv("KOV_SHOTS")) {
    p.waitUntil([&] { Window box = p.find("Question"); return box && programtest::boxDrawn(p.d, box); });
    std::string command = "import -window root " + std::string(shots) + "/export_quit.png";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
  EXPECT_EQ(p.lastMessage(), "Q_AreYouSure");
  EXPECT_TRUE(p.answer("Question", 0));
  EXPECT_EQ(p.waitExit(), 0);
}

// The desktop's opener fails with the movie handed to it later than a wait
// for its verdict would have lasted: the user is told all the same, and the
// program answers meanwhile.
TEST_F(ExportPane, AMovieWhoseOpenerFailsLateIsSaidNotShown) {
  std::string dir = kovtest::makeTempDir("export-gui");
  std::string scene = writeScene(dir, "clip", 3, false);
  // It fails past 3.5 s, and not before the test lets it.
  const std::string gate = p.config + "/opener-gate";
  std::ofstream(p.bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" >> " << p.opened << "\nsleep 3.5\nwhile [ ! -e " << gate
                                     << " ]; do sleep 0.05; done\nexit 4\n";
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  dropClip(w, scene);
  p.key(XK_e, {XK_Control_L}, w);
  Window popup = waitForPopup(isOptionsPopup);
  ASSERT_NE(popup, 0u) << "no options popup";
  pressExport(popup);
  ASSERT_TRUE(p.waitUntil([&] { return lines(p.opened) == 1; }, 20000)) << p.lastMessage();
  EXPECT_TRUE(p.showRoom(w, 3)) << "the program does not answer while the opener runs";
  EXPECT_TRUE(p.messageKeys().empty());
  std::ofstream(gate) << "";
  ASSERT_TRUE(p.waitUntil([&] { return !p.messageKeys().empty(); }, 20000)) << "the late failure is not said";
  const std::string log = programtest::readFile(p.log);
  EXPECT_EQ(log, "E_CanNotShowDocument_%1\t" + output("clip.avi") + "\n");
  EXPECT_TRUE(p.answer("Error", 0));
  EXPECT_EQ(probe(output("clip.avi"), "stream=nb_read_frames"), "3");
}

// A movie that cannot take the output's place when it is closed (a folder
// holds it): the failure's reason is said, logged by its key.
TEST_F(ExportPane, AMovieThatCannotTakeItsPlaceSaysWhy) {
  std::string dir = kovtest::makeTempDir("export-gui");
  std::string scene = writeScene(dir, "clip", 3, false);
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  dropClip(w, scene);
  fs::create_directories(output("clip.avi") + "/inside");
  p.key(XK_j, {XK_Control_L}, w);
  ASSERT_TRUE(p.waitUntil([&] { return !p.messageKeys().empty(); }, 20000)) << "no message";
  const std::string log = programtest::readFile(p.log);
  EXPECT_EQ(log.rfind("E_ClosingMovie_%1\t", 0), 0u) << log;
  EXPECT_NE(log.find(output("clip.avi")), std::string::npos) << log;
  EXPECT_NE(log.find(std::strerror(EISDIR)), std::string::npos) << log;
  EXPECT_TRUE(p.answer("Error", 0));
  EXPECT_TRUE(fs::is_directory(output("clip.avi") + "/inside"));
  EXPECT_FALSE(fs::exists(p.opened)) << "a failed run opens nothing";
  EXPECT_EQ(p.messageKeys().size(), 1u) << programtest::readFile(p.log);
}

// "Make Movie..." of the File menu: the form shows "prova.swf" each time it
// opens, takes typing, makes nothing on Ok and goes on Cancel.
TEST_F(ExportPane, MakeMovieFormOpensFromTheFileMenu) {
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  const std::vector<std::string> bundled = outputFiles();
  p.click(w, kFileMenuX, kMenuBarY);
  Window menu = 0;
  ASSERT_TRUE(p.waitUntil([&] {
    return (menu = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
              return a.override_redirect && a.height > 40;
            })) != 0;
  })) << "no File menu";
  p.click(menu, 40, kMakeMovieItemY);
  Window form = waitForPopup([](const XWindowAttributes &a) { return a.width == 500 && a.height == 120; });
  ASSERT_NE(form, 0u) << "no Make movie form";
  auto field = [&] { return p.pixels(form, 10, 11, 420, 24); };
  // The field as drawn once the form has settled: two reads alike, with text.
  std::vector<uint32_t> opened;
  EXPECT_TRUE(p.waitUntil([&] {
    std::vector<uint32_t> now = field();
    const bool settled = now == opened && std::count(now.begin(), now.end(), 0u) > 20;
    opened = std::move(now);
    return settled;
  })) << "no text in the field";
  p.key(XK_x, {}, 0);
  EXPECT_TRUE(p.waitUntil([&] { return field() != opened; })) << "typing does not reach the field";
  p.click(form, kFormOkX, kFormButtonY);
  EXPECT_NE(waitForPopup([](const XWindowAttributes &a) { return a.width == 500 && a.height == 120; }, 500), 0u)
      << "Ok closed the form";
  EXPECT_EQ(outputFiles(), bundled) << "Ok made something";
  p.click(form, kFormCancelX, kFormButtonY);
  EXPECT_TRUE(p.waitUntil([&] {
    return waitForPopup([](const XWindowAttributes &a) { return a.width == 500 && a.height == 120; }, 1) == 0;
  })) << "Cancel left the form open";

  // Open again: the field shows "prova.swf" again.
  p.click(w, kFileMenuX, kMenuBarY);
  ASSERT_TRUE(p.waitUntil([&] {
    return (menu = p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
              return a.override_redirect && a.height > 40;
            })) != 0;
  }));
  p.click(menu, 40, kMakeMovieItemY);
  form = waitForPopup([](const XWindowAttributes &a) { return a.width == 500 && a.height == 120; });
  ASSERT_NE(form, 0u);
  EXPECT_TRUE(p.waitUntil([&] { return field() == opened; })) << "the field does not start from prova.swf";
  EXPECT_TRUE(p.messageKeys().empty()) << p.lastMessage();
}

// Ctrl+E held while its options popup opened, the popup cancelled, a new
// format chosen: the next Ctrl+E asks again at once.
TEST_F(ExportPane, CtrlEAfterACancelledPopupAndAFormatChoiceAsksAgain) {
  Window w = start(Avi);
  ASSERT_NE(w, 0u);
  p.key(XK_e, {XK_Control_L}, w);
  Window popup = waitForPopup(isOptionsPopup);
  ASSERT_NE(popup, 0u) << "no AVI popup";
  XWindowAttributes a;
  XGetWindowAttributes(p.d, popup, &a);
  p.click(popup, a.width - 50, a.height - 25);  // "W_Cancel"
  ASSERT_TRUE(p.waitUntil([&] { return waitForPopup(isOptionsPopup, 1) == 0; })) << "Cancel left the popup";
  chooseFormat(w, Images);
  p.key(XK_e, {XK_Control_L});
  EXPECT_NE(waitForPopup([](const XWindowAttributes &f) { return f.width == 314 && f.height == 200; }), 0u)
      << "Ctrl+E did not reach the pane";
  EXPECT_TRUE(p.messageKeys().empty()) << p.lastMessage();
}

}  // namespace

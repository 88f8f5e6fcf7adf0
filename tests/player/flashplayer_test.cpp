// Our Flash movies in a real web Flash player: the page in this folder, served
// by server.js on 127.0.0.1, plays a movie in headless Chromium, and pixels of
// the screenshot are compared with the offscreen drawing of the same scene.
// scripts/setup installs Chromium and the player (npm ci in this folder).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "flashscene.h"
#include "tswfmovie.h"
#include "testpaths.h"
#include "timagereader.h"

extern char **environ;

namespace {

const std::string kPlayerDir = KOV_PLAYER_DIR;

std::vector<char *> argvOf(std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Ends a child: TERM, then KILL when it lingers.
void stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Runs a program (looked up in PATH) with its output into `log`; its exit
// status, or -1 when it could not start or ran past `seconds`.
int run(std::vector<std::string> args, const std::string &log, int seconds) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  std::vector<char *> argv = argvOf(args);
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  stop(pid);
  return -1;
}

std::string readText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// server.js serving the movies of a folder, for the life of the object.
class PlayerServer {
public:
  explicit PlayerServer(const std::string &movies) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = {"node", kPlayerDir + "/server.js", movies};
    std::vector<char *> argv = argvOf(args);
    if (posix_spawnp(&m_pid, "node", &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The first line is the port.
    std::string line;
    pollfd p = {fds[0], POLLIN, 0};
    char c = 0;
    while (m_pid && line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) == 1 &&
           ::read(fds[0], &c, 1) == 1)
      line += c;
    ::close(fds[0]);
    m_port = std::atoi(line.c_str());
  }
  ~PlayerServer() {
    if (m_pid) stop(m_pid);
  }
  PlayerServer(const PlayerServer &) = delete;
  PlayerServer &operator=(const PlayerServer &) = delete;

  int port() const { return m_port; }

private:
  pid_t m_pid = 0;
  int m_port = 0;
};

// The player's picture of the movie `name` (in the served folder) once the
// page has loaded (the server holds that until the movie has played a
// while), the window the movie's size; null when none came.
TRaster32P screenshot(const PlayerServer &server, const std::string &dir, const std::string &name, int lx,
                      int ly, const std::string &renderer) {
  std::string shot = dir + "/" + name + "-" + renderer + ".png", log = shot + ".log";
  std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/?movie=" + name +
                    "&w=" + std::to_string(lx) + "&h=" + std::to_string(ly) + "&renderer=" + renderer;
  int status = run({"chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    "--user-data-dir=" + dir + "/profile-" + renderer, "--enable-logging=stderr", "--v=0",
                    "--window-size=" + std::to_string(lx) + "," + std::to_string(ly), "--screenshot=" + shot,
                    url},
                   log, 120);
  std::string text = readText(log);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("Used renderer: " + renderer), std::string::npos) << text;
  if (!std::filesystem::exists(shot)) return TRaster32P();
  TRasterP raster;
  TImageReader::load(TFilePath(shot), raster);
  return TRaster32P(raster);
}

struct Probe {
  const char *what;
  double x, y;  // world units, y up
  int tolerance;
};

// The screenshot against the reference at each probe.
void expectSamples(const TRaster32P &got, const TRaster32P &want, const std::vector<Probe> &probes) {
  ASSERT_TRUE(got) << "no screenshot";
  ASSERT_EQ(got->getSize(), want->getSize());
  const int lx = want->getLx(), ly = want->getLy();
  for (const Probe &p : probes) {
    int px = int(lx / 2 + p.x), py = int(ly / 2 + p.y);
    TPixelRGBM32 a = got->pixels(py)[px], b = want->pixels(py)[px];
    // A sample lies inside an even patch of the reference, so the
    // tolerance is for colour, not for where an edge falls.
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        TPixelRGBM32 n = want->pixels(py + dy)[px + dx];
        ASSERT_LE(std::abs(n.r - b.r) + std::abs(n.g - b.g) + std::abs(n.b - b.b), 6)
            << p.what << " at " << p.x << "," << p.y << " is near an edge";
      }
    std::ostringstream where;
    where << p.what << " at " << p.x << "," << p.y << ": player " << int(a.r) << "," << int(a.g) << ","
          << int(a.b) << ", reference " << int(b.r) << "," << int(b.g) << "," << int(b.b);
    EXPECT_NEAR(a.r, b.r, p.tolerance) << where.str();
    EXPECT_NEAR(a.g, b.g, p.tolerance) << where.str();
    EXPECT_NEAR(a.b, b.b, p.tolerance) << where.str();
  }
}

bool playerInstalled() {
  return std::filesystem::exists(kPlayerDir + "/node_modules/@ruffle-rs/ruffle/ruffle.js");
}

}  // namespace

// A frame of a filled region, a thick stroke, a texture fill and a raster
// picture over a background colour, written as a movie whose earlier frames
// show the scene elsewhere: the player must have played to the last frame
// and stopped there.
TEST(FlashPlayer, PlaysOurMovieAsTheOffscreenDrawingShowsIt) {
  ASSERT_TRUE(playerInstalled()) << "the web player is missing: run scripts/setup";
  const int lx = 240, ly = 180;
  const TPixelRGBM32 background(200, 220, 240);
  std::string dir = kovtest::makeTempDir("flashplayer");
  kovtest::FlashScene scene = kovtest::flashScene(dir);
  TRaster32P want = kovtest::renderFlashScene(scene, lx, ly, background);

  struct Case {
    const char *renderer;
    int jpegQuality;
    bool compressed;
  };
  for (Case c : {Case{"webgl", 100, false}, Case{"canvas", 90, true}}) {
    TFlash flash(lx, ly, 0, 12);
    TFlash::Properties props;
    props.jpegQuality = c.jpegQuality;
    props.compressed = c.compressed;
    flash.setProperties(props);
    flash.setBackgroundColor(background);
    const int frames = 3;
    for (int i = 0; i < frames; ++i) {
      flash.beginFrame(i + 1);
      flash.pushMatrix();
      flash.multMatrix(TTranslation(30.0 * (frames - 1 - i), 0));
      kovtest::drawFlashScene(flash, scene);
      flash.popMatrix();
      flash.endFrame(i == frames - 1, 0, true);
    }
    std::string name = std::string("movie-") + c.renderer + ".swf";
    flash.writeMovie(TFilePath(dir + "/" + name));
  }

  PlayerServer server(dir);
  ASSERT_GT(server.port(), 0) << "the player's server did not start (node)";
  for (Case c : {Case{"webgl", 100, false}, Case{"canvas", 90, true}}) {
    SCOPED_TRACE(c.renderer);
    std::string name = std::string("movie-") + c.renderer + ".swf";
    TRaster32P got = screenshot(server, dir, name, lx, ly, c.renderer);
    expectSamples(got, want,
                  {{"region", -20, 0, 12}, {"region", 0, -30, 12}, {"thick stroke", 70, 0, 12},
                   {"thick stroke", 55, -30, 12}, {"texture", 52, 28, 12}, {"texture", 60, 44, 12},
                   {"texture", 84, 68, 12}, {"bitmap", -80, 60, 12}, {"bitmap", -60, 60, 12},
                   {"bitmap", -80, 46, 12}, {"bitmap", -60, 46, 12}, {"background", 100, -80, 4},
                   {"background", -100, 80, 4}});
  }
}

// A mask clipping the drawings up to its clip depth, and an onion skin (a
// colour transform) placed after it, as our own reader draws them.
TEST(FlashPlayer, ClipsByMasksAndFadesOnionSkinsAsOurReaderDoes) {
  ASSERT_TRUE(playerInstalled()) << "the web player is missing: run scripts/setup";
  const int lx = 400, ly = 300;
  std::string dir = kovtest::makeTempDir("flashplayermask");
  TVectorImageP drawing = kovtest::flashDrawing();
  // A blue rectangle over the whole frame.
  TVectorImageP cover(new TVectorImage());
  {
    TVectorPaletteP palette(new TVectorPalette());
    int blue = palette->addStyle(kovtest::kFlashBlue);
    cover->setPalette(palette.getPointer());
    TStroke *edge = kovtest::polyline({{-200, -150}, {200, -150}, {200, 150}, {-200, 150}}, 0.5, true);
    edge->setStyle(blue);
    cover->addStroke(edge);
    cover->findRegions();
    ASSERT_TRUE(cover->fill(TPointD(0, 0), blue));
  }
  TColorFaderRGB fader(TPixelRGBM32::White, 0.5);
  TFlash flash(lx, ly, 0, 12);
  flash.setBackgroundColor(TPixelRGBM32(250, 250, 240));
  flash.beginFrame(1);
  flash.pushMatrix();
  flash.multMatrix(TTranslation(-100, 0));
  flash.beginMask();
  flash.draw(drawing);
  flash.endMask();
  flash.popMatrix();
  flash.enableMask();
  flash.draw(cover);
  flash.disableMask();
  flash.pushMatrix();
  flash.multMatrix(TTranslation(100, 0));
  flash.draw(drawing, &fader);
  flash.popMatrix();
  flash.endFrame(true, 0, true);
  flash.writeMovie(TFilePath(dir + "/mask.swf"));
  std::vector<unsigned char> bytes = flash.getMovie();
  TRaster32P want = Swf::Movie::parse(bytes.data(), bytes.size()).render(0);

  PlayerServer server(dir);
  ASSERT_GT(server.port(), 0) << "the player's server did not start (node)";
  // The player's canvas renderer clips by one path of all the mask's
  // layers, so a pixel ring where the outline overlaps the region drops out
  // of the mask there; its WebGL renderer fills the layers as the format
  // says, as our reader does.
  TRaster32P got = screenshot(server, dir, "mask.swf", lx, ly, "webgl");
  expectSamples(got, want,
                {{"inside the mask's region", -120, 0, 12}, {"inside the mask's stroke", -30, 0, 12},
                 {"outside the mask", -180, 100, 4}, {"outside the mask", 0, -120, 4},
                 {"onion skin region", 80, 0, 12}, {"onion skin stroke", 170, 0, 12},
                 {"background", 150, 120, 4}});
}

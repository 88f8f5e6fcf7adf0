#pragma once
// The web Flash player of this folder driven from a test: server.js serving a
// folder's movies, headless Chromium's screenshot of the page playing one,
// and pixels of a screenshot compared with a reference at sample points.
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
#include <string>
#include <thread>
#include <vector>

#include "timagereader.h"
#include "traster.h"

extern char **environ;

namespace playertest {

inline const std::string kPlayerDir = KOV_PLAYER_DIR;

inline std::vector<char *> argvOf(std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Ends a child: TERM, then KILL when it lingers.
inline void stop(pid_t pid) {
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
inline int run(std::vector<std::string> args, const std::string &log, int seconds) {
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

inline std::string readText(const std::string &path) {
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
// while: `playMs`, or the server's own time when 0), the window the movie's
// size; null when none came.
inline TRaster32P screenshot(const PlayerServer &server, const std::string &dir, const std::string &name,
                             int lx, int ly, const std::string &renderer, int playMs = 0) {
  std::string shot = dir + "/" + name + "-" + renderer + ".png", log = shot + ".log";
  std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/?movie=" + name +
                    "&w=" + std::to_string(lx) + "&h=" + std::to_string(ly) + "&renderer=" + renderer +
                    (playMs > 0 ? "&play=" + std::to_string(playMs) : std::string());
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
inline void expectSamples(const TRaster32P &got, const TRaster32P &want, const std::vector<Probe> &probes) {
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

inline bool playerInstalled() {
  return std::filesystem::exists(kPlayerDir + "/node_modules/@ruffle-rs/ruffle/ruffle.js");
}

}  // namespace playertest

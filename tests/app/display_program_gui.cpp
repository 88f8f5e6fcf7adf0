// The running program and its X display: a start that finds no display
// ends with a message on the error output (no box waits for a click on a
// display that comes back), and a display that ends under the program ends
// it at once, with a message and a failure status.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "programtest.h"
#include "refusingdisplay.h"

namespace {

using namespace programtest;

// An X server of the test's own (ownxserver's is the test's, which must
// outlive the test), on the first free display number.
class PrivateServer {
public:
  PrivateServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "+extension", "GLX",
             "-nolisten", "tcp", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The number comes when the server is ready, then a new line. The pipe
    // stays open: the server ends when it cannot write.
    m_ready = fds[0];
    std::string number;
    for (char c; read(m_ready, &c, 1) == 1 && c != '\n';) number += c;
    if (!number.empty()) m_name = ":" + number;
  }
  ~PrivateServer() { end(); }

  const std::string &name() const { return m_name; }
  // Ends the server, as a closed session or a crash does.
  void end() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    close(m_ready);
  }

private:
  pid_t m_pid = -1;
  int m_ready = -1;
  std::string m_name;
};

// A display of the test's own whose connections never get through: one of
// them (the first or the second to come, as asked) waits `holdMs` before it
// is closed, every other is closed at once. It counts the held connections
// whose client hung up while they waited: a program that ended while a
// thread of it still waited there.
class HoldingDisplay {
public:
  explicit HoldingDisplay(int holdMs) : m_holdMs(holdMs) {
    // An abstract socket, where Xlib looks first.
    for (int number = 4100; number < 4200 && m_listen < 0; ++number) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un a = {};
      a.sun_family = AF_UNIX;
      std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      std::memcpy(a.sun_path + 1, path.data(), path.size());
      socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (bind(fd, reinterpret_cast<sockaddr *>(&a), size) == 0 && listen(fd, 8) == 0) {
        m_listen = fd;
        m_name = ":" + std::to_string(number);
      } else {
        close(fd);
      }
    }
    if (m_listen >= 0) m_thread = std::thread([this] { serve(); });
  }
  ~HoldingDisplay() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) close(m_listen);
  }

  const std::string &name() const { return m_name; }
  // From now on, the n-th connection to come is held.
  void holdArrival(int n) {
    m_hold = n;
    m_arrived = 0;
  }
  int held() const { return m_held; }
  int hungUpWhileHeld() const { return m_hungUp; }

private:
  // Each connection is closed once its client's setup is read, as a server
  // refusing it does (a close before it makes the client's write fail), the
  // held one when its time is up.
  void serve() {
    struct Open {
      int fd;
      bool held, read;
      double until;
    };
    std::vector<Open> open;
    while (!m_stop) {
      std::vector<pollfd> p{{m_listen, POLLIN, 0}};
      for (const Open &o : open) p.push_back({o.fd, POLLIN, 0});
      poll(p.data(), nfds_t(p.size()), 10);
      for (size_t i = 0; i < open.size(); ++i) {
        Open &o = open[i];
        bool ended = false;
        if (p[i + 1].revents) {
          char buffer[4096];
          ended = read(o.fd, buffer, sizeof buffer) <= 0;
          o.read = true;
          if (ended && o.held && nowMs() < o.until) ++m_hungUp;
        }
        if (ended || (o.read && !o.held) || nowMs() >= o.until) {
          close(o.fd);
          o.fd = -1;
        }
      }
      std::erase_if(open, [](const Open &o) { return o.fd < 0; });
      if (!(p[0].revents & POLLIN)) continue;
      int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const bool hold = ++m_arrived == m_hold;
      m_held += hold;
      open.push_back({client, hold, false, nowMs() + (hold ? m_holdMs : 1000)});
    }
    for (const Open &o : open) close(o.fd);
  }

  const int m_holdMs;
  int m_listen = -1;
  std::string m_name;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_hold{1}, m_arrived{0}, m_held{0}, m_hungUp{0};
  std::thread m_thread;
};

// The program starts while the display refuses it, as a server resetting
// after its last client does, and the display is back a moment later: the
// program says on its error output that it cannot open the display and
// ends with a failure at once, with no box on the display that came back.
TEST(ProgramDisplay, AStartThatFindsNoDisplaySaysSoOnItsErrorOutputAndEnds) {
  Program p("nodisplay");
  ASSERT_NE(p.d, nullptr);
  const std::string auth = p.config + "/auth";
  kovtest::RefusingDisplay display(auth);
  ASSERT_FALSE(display.name().empty()) << "no display of the test's own";
  p.environment = {{"DISPLAY", display.name()}, {"XAUTHORITY", auth}};
  p.errors = p.config + "/errors.txt";
  p.start();
  int code = p.waitExit(20000);
  bool boxShown = p.find("Error") != 0;
  EXPECT_EQ(code, 1) << (code == -1 ? "still running" : "");
  EXPECT_FALSE(boxShown) << "a box waits for a click";
  EXPECT_NE(readFile(p.errors).find("Cannot open the X display"), std::string::npos) << readFile(p.errors);
  EXPECT_GE(display.connections(), 1);
}

// The program starts with no display set, an empty one, or a name no
// display answers to, with the bundled splash picture (its thread starts
// before the display is opened): it ends with a failure at once, every
// time, and its error output says which.
TEST(ProgramDisplay, AStartWithoutADisplaySaysWhetherNoneIsSetOrWhichCannotOpen) {
  const std::string noneSet = "No X display is set (DISPLAY is ";
  const std::string cannotOpen = "Cannot open the X display";
  // A display number that nothing answers to: the program tries to connect.
  std::string closed;
  for (int number = 5077; closed.empty() && number < 5177; ++number) {
    std::string name = ":" + std::to_string(number);
    if (Display *open = XOpenDisplay(name.c_str()))
      XCloseDisplay(open);
    else
      closed = name;
  }
  struct Case {
    const char *display;  // nullptr: DISPLAY unset
    std::string says, saysNot;
  };
  const Case cases[] = {
      {nullptr, noneSet + "not set); start kovstudio inside an X session or set DISPLAY.", cannotOpen},
      {"", noneSet + "empty); start kovstudio inside an X session or set DISPLAY.", cannotOpen},
      {"not a display", cannotOpen + " \"not a display\".", noneSet},
      {closed.c_str(), cannotOpen + " \"" + closed + "\".", noneSet},
  };
  // An end that races the splash's thread fails one start in a few.
  constexpr int kStarts = 8;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.display ? "DISPLAY=\"" + std::string(c.display) + "\"" : std::string("DISPLAY unset"));
    Program p("unsetdisplay");
    ASSERT_NE(p.d, nullptr);
    std::filesystem::copy_file(kovtest::sourceRootDir() + "/layouts/splash_startup.bmp",
                               p.root + "/layouts/splash_startup.bmp");
    p.errors = p.config + "/errors.txt";
    std::string codes, ones;
    for (int start = 0; start < kStarts; ++start) {
      // The program takes this process's environment, the test's display with it.
      const std::string own = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
      if (c.display)
        setenv("DISPLAY", c.display, 1);
      else
        unsetenv("DISPLAY");
      p.start();
      setenv("DISPLAY", own.c_str(), 1);
      int code = p.waitExit(20000);
      codes += std::to_string(code) + " ";
      ones += "1 ";
      std::string errors = readFile(p.errors);
      EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
      EXPECT_EQ(errors.find(c.saysNot), std::string::npos) << errors;
    }
    EXPECT_EQ(codes, ones) << "the exit codes (-1: still running, 200 + n: signal n)";
  }
}

// The program starts on a display that lets neither its splash thread nor
// the program in and keeps one of them waiting a while, the splash's in one
// start of two or more: the program ends with a failure each time, but
// never while its splash thread still waits in the window system (whose
// end under a process ending around it crashed it one start in ten).
TEST(ProgramDisplay, AStartWithoutADisplayEndsOnlyOnceItsSplashHasLeftTheDisplay) {
  HoldingDisplay display(600);
  ASSERT_FALSE(display.name().empty()) << "no display of the test's own";
  Program p("heldsplash");
  ASSERT_NE(p.d, nullptr);
  std::filesystem::copy_file(kovtest::sourceRootDir() + "/layouts/splash_startup.bmp",
                             p.root + "/layouts/splash_startup.bmp");
  p.environment = {{"DISPLAY", display.name()}};
  p.errors = p.config + "/errors.txt";
  constexpr int kStarts = 8;
  std::string codes, ones;
  for (int start = 0; start < kStarts; ++start) {
    // The first and the second connection held in turn, whichever thread
    // comes first.
    display.holdArrival(start % 2 + 1);
    p.start();
    const int code = p.waitExit(20000);
    codes += std::to_string(code) + " ";
    ones += "1 ";
    EXPECT_NE(readFile(p.errors).find("Cannot open the X display"), std::string::npos) << readFile(p.errors);
  }
  EXPECT_EQ(codes, ones) << "the exit codes (-1: still running, 200 + n: signal n)";
  EXPECT_EQ(display.held(), kStarts);
  EXPECT_EQ(display.hungUpWhileHeld(), 0) << "the program ended while a thread of it waited for the display";
}

// Once its window shows, the program's display ends: the program ends
// within a few seconds with a failure status and says why.
TEST(ProgramDisplay, ADisplayThatEndsEndsTheProgramWithAMessage) {
  PrivateServer server;
  ASSERT_FALSE(server.name().empty()) << "no X server of the test's own";
  Program p("displayends");
  ASSERT_NE(p.d, nullptr);
  XCloseDisplay(p.d);
  p.d = XOpenDisplay(server.name().c_str());
  ASSERT_NE(p.d, nullptr);
  p.environment = {{"DISPLAY", server.name()}};
  p.errors = p.config + "/errors.txt";
  p.start();
  ASSERT_NE(p.main(), 0u) << "no main window";
  XCloseDisplay(p.d);
  p.d = nullptr;
  server.end();
  double ended = nowMs();
  int code = p.waitExit(10000);
  EXPECT_EQ(code, 1) << (code == -1 ? "still running" : "") << " after " << nowMs() - ended << " ms";
  EXPECT_NE(readFile(p.errors).find("X display"), std::string::npos) << readFile(p.errors);
}

}  // namespace

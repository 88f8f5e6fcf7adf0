// The running program and its X display: a start that finds no display
// ends with a message on the error output (no box waits for a click on a
// display that comes back), and a display that ends under the program ends
// it at once, with a message and a failure status.
#include <gtest/gtest.h>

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

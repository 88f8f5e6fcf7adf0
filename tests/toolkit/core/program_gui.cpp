// The program as the README's run command starts it: kovstudio on a copy of
// the bundled root folder opens its main window titled with the shell's
// name, and quits with exit code 0 when the window is closed and the quit
// question answered yes.
#include <gtest/gtest.h>

#include "programtest.h"

namespace {

namespace fs = std::filesystem;
using programtest::findTopLevel;

TEST(Program, OpensItsMainWindowAndQuitsWhenItIsClosed) {
  fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "kovstudio";
  ASSERT_TRUE(fs::exists(program)) << program;
  std::string root = kovtest::makeTempDir("program-root");
  fs::copy(kovtest::sourceRootDir(), root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::remove(fs::path(root) / "languages" / "current.dat");
  std::string config = kovtest::makeTempDir("program-config");

  // The splash goes while windows are looked at.
  XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
  Display *d = kovtest::openDisplay();
  ASSERT_NE(d, nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    execl(program.c_str(), "kovstudio", static_cast<char *>(nullptr));
    _exit(127);
  }
  Window window = 0;
  programtest::waitUntil([&] { return (window = findTopLevel(d, "the KOV 2.2 Kelm")) != 0; }, 10000);
  EXPECT_NE(window, 0u) << "no window titled the KOV 2.2 Kelm";
  if (window) {
    // The splash (two seconds from the start) would hide the question.
    EXPECT_TRUE(programtest::waitUntil([&] { return programtest::onlyTopLevel(d, window); }, 10000))
        << "the splash stays";
    programtest::requestClose(d, window);
    // Yes, the first button of the question.
    Window box = 0;
    programtest::waitUntil([&] { return (box = findTopLevel(d, "Question")) != 0; }, 10000);
    EXPECT_NE(box, 0u) << "no quit question";
    if (box) {
      programtest::waitUntil([&] { return programtest::boxDrawn(d, box); });
      XWindowAttributes a;
      XGetWindowAttributes(d, box, &a);
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(d, box, DefaultRootWindow(d), (a.width - 120) / 3 + 30, a.height - 22, &x, &y, &child);
      XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      XFlush(d);
    }
  }
  int status = -1;
  if (!programtest::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(fs::path(root) / "languages" / "current.dat")) << "the string table cache";
  XCloseDisplay(d);
}

}  // namespace

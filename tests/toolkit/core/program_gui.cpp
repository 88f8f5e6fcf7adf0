// The program as the README's run command starts it: kovstudio on a copy of
// the bundled root folder opens its main window titled with the shell's
// name, and quits with exit code 0 when the window is closed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testpaths.h"

namespace {

namespace fs = std::filesystem;

// A viewable top-level window with this title, or 0.
Window findWindow(Display *d, const std::string &title) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char *name = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, children[i], &name) && name && title == name &&
        XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
      found = children[i];
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

TEST(Program, OpensItsMainWindowAndQuitsWhenItIsClosed) {
  fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "kovstudio";
  ASSERT_TRUE(fs::exists(program)) << program;
  std::string root = kovtest::makeTempDir("program-root");
  fs::copy(kovtest::sourceRootDir(), root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::remove(fs::path(root) / "languages" / "current.dat");
  std::string config = kovtest::makeTempDir("program-config");

  Display *d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    execl(program.c_str(), "kovstudio", static_cast<char *>(nullptr));
    _exit(127);
  }
  Window window = 0;
  for (int i = 0; i < 200 && !window; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window = findWindow(d, "mainshell");
  }
  EXPECT_NE(window, 0u) << "no window titled mainshell";
  if (window) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
  }
  int status = -1;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (i == 199) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(fs::path(root) / "languages" / "current.dat")) << "the string table cache";
  XCloseDisplay(d);
}

}  // namespace

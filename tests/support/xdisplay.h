#pragma once
// A connection to the test's X server. The server resets when its last
// client leaves (the program or the test before) and may refuse a
// connection while it does: the connection is tried again for a while.
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace kovtest {

// Null without DISPLAY or when no connection comes within ms.
inline Display *openDisplay(int ms = 5000) {
  if (!std::getenv("DISPLAY")) return nullptr;
  auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (Display *d = XOpenDisplay(nullptr)) return d;
    if (std::chrono::steady_clock::now() > due) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Runs child (which ends with _exit) in a child process once the X server
// takes connections, and gives its wait status. A connection of ours, held
// until the child ends, keeps the server from resetting under the child. A
// child still running after ms is killed (SIGKILL) and said so on the
// error output.
inline int runOnReadyServer(const std::function<void()> &child, int ms = 240000) {
  Display *held = openDisplay(20000);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (held) close(ConnectionNumber(held));
    child();
    _exit(0);
  }
  int status = 0;
  auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > due) {
      std::fprintf(stderr, "the child ran past %d s and was killed\n", ms / 1000);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (held) XCloseDisplay(held);
  return status;
}

}  // namespace kovtest

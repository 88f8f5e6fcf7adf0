#pragma once
// A connection to the test's X server. The server resets when its last
// client leaves (the program or the test before) and may refuse a
// connection while it does: the connection is tried again for a while.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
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

}  // namespace kovtest

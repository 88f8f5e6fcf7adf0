#pragma once
// The splash window: a picture in a borderless window centred on the
// screen, run by the calling thread on an X connection of its own, so that
// it can show while the GUI thread starts the program.
#include <atomic>
#include <cstdint>
#include <functional>

#include "wsmessage.h"

namespace ws {

struct SplashPicture {
  int width = 0, height = 0;
  // 32-bit pixels (blue, green, red, alpha; alpha ignored), bottom row first.
  const uint8_t *bottomRow = nullptr;
  int bytesPerRow = 0;
};

// Shows the picture at ((screen width - width) / 2, (screen height - height)
// / 2), above the other windows, until `milliseconds` have passed or `quit` becomes true, then hides
// it. When the time is up (not on quit) the window `raiseAtEnd` gives (0:
// none) is brought to the top. An empty picture shows nothing but waits the
// same. `onMessage` (may be empty) hears what happens, by the numbers of the
// Windows messages it stands for: 1 the window is made, 15 it paints, 275
// its time is up, 1123 the main window is raised. Returns false when no
// display could be opened.
bool runSplash(const SplashPicture &picture, int milliseconds, const std::atomic<bool> &quit,
               const std::function<WinId()> &raiseAtEnd,
               const std::function<void(unsigned)> &onMessage = {});

}  // namespace ws

#pragma once
// Whole-window pixel grabs of widgets on the test display, and their
// comparisons.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../toolkit/core/toolkitrun.h"

namespace stagetest {

using toolkitrun::display;
using toolkitrun::windowOf;

// All pixels of a widget's window, rows from the top.
struct Grab {
  int lx = 0, ly = 0;
  std::vector<uint32_t> pixels;
  explicit Grab(TWidget *w) : lx(w->getLx()), ly(w->getLy()) {
    XSync(display(), False);
    XImage *image = XGetImage(display(), windowOf(w), 0, 0, lx, ly, AllPlanes, ZPixmap);
    pixels.resize(size_t(lx) * ly, 0xDEADBEEF);
    if (!image) return;
    for (int y = 0; y < ly; ++y)
      for (int x = 0; x < lx; ++x) pixels[size_t(y) * lx + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
  }
  // y up, as widgets count.
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= lx || y >= ly) return 0xDEADBEEF;
    return pixels[size_t(ly - 1 - y) * lx + x];
  }
  int countIn(int x0, int y0, int x1, int y1, uint32_t colour) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += at(x, y) == colour;
    return n;
  }
  // Pixels of the colour along a segment, on the best of the lines one
  // pixel either side of it (rounding may move a line by a pixel).
  int countNear(int x0, int y0, int x1, int y1, uint32_t colour) const {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    int best = 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        int n = 0;
        for (int i = 0; i <= steps; ++i) {
          const int x = x0 + (x1 - x0) * i / std::max(steps, 1);
          const int y = y0 + (y1 - y0) * i / std::max(steps, 1);
          n += at(x + dx, y + dy) == colour;
        }
        best = std::max(best, n);
      }
    return best;
  }
};

inline std::uint64_t hashOf(const Grab &g) {
  std::uint64_t h = 1469598103934665603ull;
  for (uint32_t p : g.pixels) h = (h ^ p) * 1099511628211ull;
  return h;
}


inline int differing(const Grab &a, const Grab &b) {
  int n = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n + int(a.pixels.size() != b.pixels.size());
}

// The largest difference of one channel between the two.
inline int farthest(const Grab &a, const Grab &b) {
  if (a.pixels.size() != b.pixels.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift : {0, 8, 16})
      most = std::max(most, std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255)));
  return most;
}

}  // namespace stagetest

/*
 * Paints a square icon in code and returns it at three sizes. The shapes are fractions of the
 * side, so one routine serves all three. Pixels are sampled on a 4 by 4 grid; the hits set the
 * opacity and their mean the colour.
 */
#include "tprogramicon.h"

#include <algorithm>
#include <cmath>

namespace qesk {

namespace {

// A rounded dark tile holding a white frame with an orange stroke across
// it, with coverage-weighted edges.
ws::IconImage drawIcon(int size) {
  ws::IconImage icon;
  icon.width = icon.height = size;
  icon.argb.resize(size_t(size) * size);
  const double s = size, radius = 0.2 * s;
  auto inTile = [&](double x, double y) {
    // Both distances are 0 inside the inner square, so only the corners are rounded.
    double dx = std::max({radius - x, x - (s - radius), 0.0});
    double dy = std::max({radius - y, y - (s - radius), 0.0});
    return dx * dx + dy * dy <= radius * radius;
  };
  auto inFrame = [&](double x, double y) {
    return x >= 0.22 * s && x <= 0.78 * s && y >= 0.28 * s && y <= 0.72 * s;
  };
  auto onStroke = [&](double x, double y) {
    // Distance to the line from (0.3, 0.65) to (0.7, 0.35), in icon units.
    const double ax = 0.3 * s, ay = 0.65 * s, bx = 0.7 * s, by = 0.35 * s;
    const double vx = bx - ax, vy = by - ay;
    // Clamping t to the segment's ends gives the stroke round caps.
    const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(x - ax - t * vx, y - ay - t * vy) <= 0.07 * s;
  };
  const int n = 4;  // samples per pixel side
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      double a = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          double x = px + (sx + 0.5) / n, y = py + (sy + 0.5) / n;
          if (!inTile(x, y)) continue;
          double cr = 40, cg = 52, cb = 72;  // the tile
          if (onStroke(x, y)) cr = 255, cg = 150, cb = 40;
          else if (inFrame(x, y)) cr = cg = cb = 250;
          a += 1, r += cr, g += cg, b += cb;
        }
      // A pixel without hits keeps its zero, fully transparent, and the divisions by a below are
      // avoided.
      if (a == 0) continue;
      // Opacity counts hits out of 16, while colours are divided by the hits alone, so edges fade
      // without darkening: 8 hits give alpha 128 and an undimmed colour.
      const uint32_t alpha = uint32_t(std::lround(255 * a / (n * n)));
      icon.argb[size_t(py) * size + px] = alpha << 24 | uint32_t(std::lround(r / a)) << 16 |
                                          uint32_t(std::lround(g / a)) << 8 | uint32_t(std::lround(b / a));
    }
  return icon;
}

}  // namespace

std::vector<ws::IconImage> programIcon() { return {drawIcon(16), drawIcon(32), drawIcon(48)}; }

}  // namespace qesk

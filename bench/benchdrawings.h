#pragma once
// Drawings shared by the benchmarks.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"

// Five styles the drawings use, added to the palette.
inline void addFiveStyles(TVectorPalette *palette, int styles[5]) {
  for (int i = 0; i < 5; ++i) styles[i] = palette->addStyle(TPixelRGBM32(40 * i + 30, 200 - 35 * i, 90 + 30 * i));
}

// A drawing of `count` strokes on a grid of cells of 16 x 19 units,
// centred on the origin (40 x 25 cells for 1,000 strokes, as many more
// cells each way for more): half of them closed loops filled with one of
// the five styles, half open thick curves.
inline TVectorImageP manyStrokes(TVectorPalette *palette, const int styles[5], unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  TVectorImageP image = new TVectorImage();
  image->setPalette(palette);
  image->enableRegionComputing(false);
  const double k = std::sqrt(count / 1000.0);
  const int columns = std::max(1, int(std::lround(40 * k))), rows = (count + columns - 1) / columns;
  auto centre = [&](int cell) {
    return TPointD((cell % columns) * 16 - 8.0 * columns + 8, (cell / columns) * 19 - 9.6 * rows + 9.5);
  };
  for (int cell = 0; cell < count; ++cell) {
    const TPointD c = centre(cell);
    std::vector<TThickPoint> points;
    if (cell % 2 == 0) {
      const int chunks = 6;
      double r = 4 + 2 * unit(random), h = M_PI / chunks;
      for (int i = 0; i <= 2 * chunks; ++i) {
        double kr = (i % 2) ? r / std::cos(h) : r;
        points.push_back(TThickPoint(c.x + kr * std::cos(i * h), c.y + kr * std::sin(i * h), 0.8));
      }
    } else {
      for (int i = 0; i <= 8; ++i)
        points.push_back(TThickPoint(c.x - 6 + 1.5 * i, c.y + 6 * (unit(random) - 0.5),
                                     0.5 + 2 * unit(random)));
    }
    TStroke *stroke = new TStroke(points);
    stroke->setSelfLoop(cell % 2 == 0);
    stroke->setStyle(styles[cell % 5]);
    image->addStroke(stroke, false);
  }
  image->enableRegionComputing(true);
  image->findRegions(true);
  for (int cell = 0; cell < count; cell += 2) image->fill(centre(cell), styles[(cell / 2) % 5]);
  return image;
}

// The drawing of 1,000 strokes: 40 x 25 cells, 640 x 475 units.
inline TVectorImageP thousandStrokes(TVectorPalette *palette, const int styles[5], unsigned seed) {
  return manyStrokes(palette, styles, seed, 1000);
}

#pragma once
// Drawings shared by the benchmarks.
#include <cmath>
#include <random>
#include <vector>

#include "tstroke.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"

// A drawing of 1,000 strokes on a grid of 40 x 25 cells of 16 x 19 units,
// centred on the origin: half of them closed loops filled with one of the
// five styles, half open thick curves.
inline TVectorImageP thousandStrokes(TVectorPalette *palette, const int styles[5], unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  TVectorImageP image = new TVectorImage();
  image->setPalette(palette);
  image->enableRegionComputing(false);
  // A grid of 40 x 25 cells of 16 x 19 units, centred on the origin.
  for (int cell = 0; cell < 1000; ++cell) {
    double cx = (cell % 40) * 16 - 320 + 8, cy = (cell / 40) * 19 - 240 + 9.5;
    std::vector<TThickPoint> points;
    if (cell % 2 == 0) {
      const int chunks = 6;
      double r = 4 + 2 * unit(random), h = M_PI / chunks;
      for (int i = 0; i <= 2 * chunks; ++i) {
        double k = (i % 2) ? r / std::cos(h) : r;
        points.push_back(TThickPoint(cx + k * std::cos(i * h), cy + k * std::sin(i * h), 0.8));
      }
    } else {
      for (int i = 0; i <= 8; ++i)
        points.push_back(TThickPoint(cx - 6 + 1.5 * i, cy + 6 * (unit(random) - 0.5),
                                     0.5 + 2 * unit(random)));
    }
    TStroke *stroke = new TStroke(points);
    stroke->setSelfLoop(cell % 2 == 0);
    stroke->setStyle(styles[cell % 5]);
    image->addStroke(stroke, false);
  }
  image->enableRegionComputing(true);
  image->findRegions(true);
  for (int cell = 0; cell < 1000; cell += 2) {
    double cx = (cell % 40) * 16 - 320 + 8, cy = (cell / 40) * 19 - 240 + 9.5;
    image->fill(TPointD(cx, cy), styles[(cell / 2) % 5]);
  }
  return image;
}

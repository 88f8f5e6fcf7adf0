// Traces small rasters made from the input bytes: two bytes of size, one
// of pixel coding (bits, grey bytes or raw premultiplied pixels), then the
// pixels row by row; missing pixels are white.
#include <cstddef>
#include <cstdint>

#include "texception.h"
#include "trasterimage.h"
#include "vectorizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const int lx = 1 + data[0] % 64, ly = 1 + data[1] % 64, coding = data[2] % 3;
  data += 3, size -= 3;
  TRaster32P raster(lx, ly);
  raster->fill(TPixelRGBM32::White);
  for (int i = 0; i < lx * ly; ++i) {
    TPixelRGBM32 &p = raster->pixels(i / lx)[i % lx];
    if (coding == 0) {
      if (size_t(i / 8) >= size) break;
      if (data[i / 8] >> (i % 8) & 1) p = TPixelRGBM32::Black;
    } else if (coding == 1) {
      if (size_t(i) >= size) break;
      p = TPixelRGBM32(data[i], data[i], data[i]);
    } else {
      if (size_t(4 * i + 3) >= size) break;
      const uint8_t m = data[4 * i + 3];
      auto premultiplied = [m](uint8_t c) { return c * m / 255; };
      p = TPixelRGBM32(premultiplied(data[4 * i]), premultiplied(data[4 * i + 1]),
                       premultiplied(data[4 * i + 2]), m);
    }
  }
  try {
    TVectorImageP result = vectorize(TImageP(new TRasterImage(TRasterP(raster))));
    for (int i = 0; i < result->getStrokeCount(); ++i)
      if (!result->getStroke(i)) __builtin_trap();
  } catch (const TException &) {
  }
  return 0;
}

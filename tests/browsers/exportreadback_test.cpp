// Frames read back from the offscreen buffer through the ring of pixel
// buffers: each frame as it was when pushed, in order, with or without
// pixel buffers and for every depth.
#include <gtest/gtest.h>

#include "framereadback.h"
#include "texception.h"
#include "tofflinegl.h"

namespace {

TPixelRGBM32 colourOf(int frame) { return TPixelRGBM32(10 * frame, 255 - 20 * frame, 7 * frame, 255); }

TEST(FrameReadback, GivesEveryFrameAsDrawnInOrder) {
  TOfflineGL gl(TDimension(64, 48));
  for (bool pixelBuffers : {true, false})
    for (int depth : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "pixel buffers " << pixelBuffers << ", depth " << depth);
      FrameReadback readback(&gl, depth, pixelBuffers);
      EXPECT_EQ(readback.usesPixelBuffers(), pixelBuffers) << "Mesa has pixel buffers";
      std::vector<std::pair<int, TRaster32P>> got;
      for (int frame = 0; frame < 7; ++frame) {
        gl.clear(colourOf(frame));
        readback.push([&got, frame](const TRaster32P &r) { got.push_back({frame, r}); });
        // What is drawn after the push is no part of the frame.
        gl.clear(TPixelRGBM32(1, 2, 3, 255));
        EXPECT_LE(readback.pending(), depth);
        if (!pixelBuffers) EXPECT_EQ(readback.pending(), 0);
      }
      readback.flush();
      EXPECT_EQ(readback.pending(), 0);
      ASSERT_EQ(got.size(), 7u);
      for (int frame = 0; frame < 7; ++frame) {
        EXPECT_EQ(got[frame].first, frame);
        const TRaster32P &r = got[frame].second;
        ASSERT_EQ(r->getSize(), TDimension(64, 48));
        for (TPoint p : {TPoint(0, 0), TPoint(63, 47), TPoint(30, 20)}) {
          TPixelRGBM32 c = r->pixels(p.y)[p.x], want = colourOf(frame);
          EXPECT_TRUE(c.r == want.r && c.g == want.g && c.b == want.b && c.m == 255)
              << "frame " << frame << " at " << p.x << "," << p.y;
        }
      }
    }
}

TEST(FrameReadback, DroppedFramesAreNotGivenAndTheRingIsReused) {
  TOfflineGL gl(TDimension(32, 32));
  FrameReadback readback(&gl, 2);
  int given = 0;
  for (int frame = 0; frame < 2; ++frame) {
    gl.clear(colourOf(frame));
    readback.push([&](const TRaster32P &) { ++given; });
  }
  readback.drop();
  EXPECT_EQ(given, 0);
  TPixelRGBM32 last;
  gl.clear(colourOf(5));
  readback.push([&](const TRaster32P &r) { last = r->pixels(0)[0], ++given; });
  readback.flush();
  EXPECT_EQ(given, 1);
  EXPECT_EQ(last.g, colourOf(5).g);
}

// A receiver's failure leaves the ring whole: later frames still come out.
TEST(FrameReadback, AFailingReceiverLeavesTheRingWhole) {
  TOfflineGL gl(TDimension(32, 32));
  FrameReadback readback(&gl, 1);
  gl.clear(colourOf(1));
  readback.push([](const TRaster32P &) { throw TException("disk full"); });
  gl.clear(colourOf(2));
  EXPECT_THROW(readback.push([](const TRaster32P &) {}), TException);
  EXPECT_EQ(readback.pending(), 0);
  TPixelRGBM32 got;
  gl.clear(colourOf(3));
  readback.push([&](const TRaster32P &r) { got = r->pixels(0)[0]; });
  readback.flush();
  EXPECT_EQ(got.g, colourOf(3).g);
}

}  // namespace

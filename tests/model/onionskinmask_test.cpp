// Onion-skin masks and the depth placement of the stage.
#include <gtest/gtest.h>

#include "depthplacement.h"
#include "onionskinmask.h"

TEST(OnionSkinMask, FramesMergeFixedAndRelativeInOrder) {
  OnionSkinMask mask;
  mask.toggleFixedFrame(10, true);
  mask.toggleFixedFrame(2, true);
  mask.toggleRelativeOffset(1, true);
  mask.toggleRelativeOffset(-1, true);
  // The 99 put in beforehand must be gone afterwards: getFrames replaces the list and doesn't
  // append to it.
  std::vector<int> frames = {99};
  // Around frame 5 the offsets -1 and 1 give 4 and 6, which fall between the fixed frames 2 and
  // 10.
  mask.getFrames(5, frames);
  EXPECT_EQ(frames, (std::vector<int>{2, 4, 6, 10}));
  mask.getFrames(10, frames);  // the fixed frame 10 is the current one
  EXPECT_EQ(frames, (std::vector<int>{2, 9, 11}));
  mask.getFrames(1, frames);  // frame 2 both fixed and relative: twice
  EXPECT_EQ(frames, (std::vector<int>{0, 2, 2, 10}));
  // Adding frames or offsets doesn't switch the mask on.
  EXPECT_FALSE(mask.isEnabled());
  EXPECT_FALSE(mask.isActive());
}

TEST(OnionSkinMask, TogglesKeepListsSortedWithoutDuplicatesOrZero) {
  OnionSkinMask mask;
  // Offset 0 would be the current frame itself, so it is not stored.
  mask.toggleRelativeOffset(0, true);
  EXPECT_TRUE(mask.isEmpty());
  mask.toggleRelativeOffset(-3, true);
  mask.toggleRelativeOffset(-3, true);
  mask.toggleRelativeOffset(2, true);
  // Taking out an offset that isn't there changes nothing.
  mask.toggleRelativeOffset(5, false);
  EXPECT_EQ(mask.getRelativeOffsets(), (std::vector<int>{-3, 2}));
  int first = 0, last = 0;
  EXPECT_TRUE(mask.getRelativeRange(first, last));
  EXPECT_EQ(first, -3);
  EXPECT_EQ(last, 2);
  mask.toggleRelativeOffset(-3, false);
  EXPECT_TRUE(mask.isRelativeOffset(2));
  EXPECT_FALSE(mask.isRelativeOffset(-3));
  mask.clear();
  // With no offsets the call fails but still writes both values: 0 and -1, a range whose last is
  // below its first.
  EXPECT_FALSE(mask.getRelativeRange(first, last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, -1);
}

TEST(ComputeDepthPlacement, ScalesAboutTheCameraAndRejectsFarAbove) {
  const TAffine camera = TTranslation(10, 20) * TRotation(30) * TScale(2);
  const TAffine placement = TTranslation(-4, 7);
  TAffine out;
  // cameraZ - z = -800: five times the size about the camera.
  ASSERT_TRUE(computeDepthPlacement(out, camera, 0, placement, 800));
  // Read from the right: place, go into camera space, scale about its origin, come back. Both
  // scales tested fit 1000 / (1000 - z) with the camera at 0: 800 gives 5, 500 gives 2.
  const TAffine expected = camera * TScale(5) * camera.inv() * placement;
  EXPECT_NEAR(out.a11, expected.a11, 1e-9);
  EXPECT_NEAR(out.a13, expected.a13, 1e-9);
  EXPECT_NEAR(out.a23, expected.a23, 1e-9);
  ASSERT_TRUE(computeDepthPlacement(out, camera, 0, placement, 0));
  EXPECT_EQ(out, placement);
  // Starts as something other than identity, so the check below proves that a refused depth resets
  // the output.
  out = TScale(3);
  EXPECT_FALSE(computeDepthPlacement(out, camera, 0, placement, 900));
  EXPECT_TRUE(out.isIdentity());
  // A camera squeezed to nothing still scales about its origin.
  EXPECT_TRUE(computeDepthPlacement(out, TScale(0), 0, placement, 500));
  // The placement takes the origin to (-4, 7), and doubling about (0, 0) gives (-8, 14).
  EXPECT_EQ(out * TPointD(0, 0), TPointD(-8, 14));
}

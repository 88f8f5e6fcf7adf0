#include <gtest/gtest.h>

#include <vector>

#include "onionskinmaskmodifier.h"
#include "tapplication.h"
#include "tobserverregistry.h"

namespace {

OnionSkinMask maskOf(std::vector<int> fixed, std::vector<int> offsets, bool enabled) {
  OnionSkinMask mask;
  for (int f : fixed) mask.toggleFixedFrame(f, true);
  for (int o : offsets) mask.toggleRelativeOffset(o, true);
  mask.enable(enabled);
  return mask;
}

}  // namespace

TEST(OnionSkinMaskModifier, PressAndReleaseOnTheCurrentFrameSwitches) {
  // An empty disabled mask is enabled with -3, -2, -1.
  OnionSkinMaskModifier on(OnionSkinMask(), 5);
  on.click(5, false);
  EXPECT_EQ(on.getState(), 13);
  on.release(5);
  EXPECT_EQ(on.getMask(), maskOf({}, {-3, -2, -1}, true));

  // An active mask is disabled and keeps its offsets.
  OnionSkinMaskModifier off(maskOf({}, {-1, 2}, true), 5);
  off.click(5, false);
  off.release(5);
  EXPECT_EQ(off.getMask(), maskOf({}, {-1, 2}, false));

  // Released elsewhere: nothing.
  OnionSkinMaskModifier away(OnionSkinMask(), 5);
  away.click(5, false);
  away.release(6);
  EXPECT_EQ(away.getMask(), OnionSkinMask());
}

TEST(OnionSkinMaskModifier, DragsAddAndRemoveRowByRow) {
  // From the current frame of a disabled mask: enabled, emptied, every row
  // passed added but the current one.
  OnionSkinMaskModifier relative(maskOf({3}, {}, false), 5);
  relative.click(5, false);
  relative.drag(8);
  relative.drag(2);
  EXPECT_EQ(relative.getMask(), maskOf({}, {-3, -2, -1, 1, 2, 3}, true));
  relative.release(5);  // dragged: no switch
  EXPECT_TRUE(relative.getMask().isEnabled());

  // Elsewhere on a disabled mask: inert.
  OnionSkinMaskModifier inert(OnionSkinMask(), 5);
  inert.click(7, false);
  inert.drag(9);
  EXPECT_EQ(inert.getState(), OnionSkinMaskModifier::Inert);
  EXPECT_EQ(inert.getMask(), OnionSkinMask());

  // Removing offsets by dragging from a present one.
  OnionSkinMaskModifier remove(maskOf({}, {1, 2, 3}, true), 5);
  remove.click(6, false);
  remove.drag(8);
  EXPECT_EQ(remove.getMask(), maskOf({}, {}, true));

  // Fixed frames: a disabled mask is emptied, enabled, then added to.
  OnionSkinMaskModifier fixed(maskOf({1}, {-1}, false), 5);
  fixed.click(10, true);
  fixed.drag(12);
  EXPECT_EQ(fixed.getMask(), maskOf({10, 11, 12}, {}, true));
  OnionSkinMaskModifier unfix(maskOf({10, 11}, {}, true), 5);
  unfix.click(10, true);
  unfix.drag(11);
  EXPECT_EQ(unfix.getMask(), maskOf({}, {}, true));
}

TEST(OnionSkinSwitcher, ActivatesAndDeactivatesTheCurrentMask) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  app->setOnionSkinMask(OnionSkinMask(), false);
  OnionSkinSwitcher *switcher = OnionSkinSwitcher::instance();
  EXPECT_FALSE(switcher->isActive());
  switcher->activate();
  EXPECT_EQ(app->getOnionSkinMask(false), maskOf({}, {-3, -2, -1}, true));
  switcher->deactivate();
  EXPECT_EQ(app->getOnionSkinMask(false), maskOf({}, {-3, -2, -1}, false));
  switcher->activate();
  EXPECT_TRUE(switcher->isActive());
  app->setOnionSkinMask(OnionSkinMask(), false);
}

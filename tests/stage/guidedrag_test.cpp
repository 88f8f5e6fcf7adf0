// Guides dragged out of a ruler and back; every change is reported so the
// scene is marked modified.
#include <gtest/gtest.h>

#include "guidedrag.h"

namespace {

using Guides = std::vector<double>;

TEST(GuideDrag, PressNearAGuideMovesItElsewhereCreatesOne) {
  struct Case {
    double press;
    bool created;
    Guides afterPress, afterDrag;
  } cases[] = {
      {43, false, {10, 40}, {10, 70}},      // 3 units from 40: picks it
      {13, false, {40, 10}, {40, 70}},      // the picked guide becomes the last
      {46, true, {10, 40, 46}, {10, 40, 70}},  // 6 units away: a new guide
  };
  for (const Case &c : cases) {
    Guides guides = {10, 40};
    TGuideDrag drag;
    EXPECT_EQ(drag.press(guides, c.press), c.created) << c.press;
    EXPECT_EQ(guides, c.afterPress) << c.press;
    EXPECT_TRUE(drag.drag(guides, 70, false));
    EXPECT_EQ(guides, c.afterDrag) << c.press;
    EXPECT_FALSE(drag.release(guides));
    EXPECT_EQ(guides, c.afterDrag) << c.press;
    EXPECT_FALSE(drag.isDragging());
  }
}

TEST(GuideDrag, ReleasePastTheOuterEdgeDeletesTheGuide) {
  Guides guides = {10, 40};
  TGuideDrag drag;
  drag.press(guides, 11);
  EXPECT_TRUE(drag.drag(guides, -30, true));
  EXPECT_TRUE(drag.isRemoving());
  EXPECT_TRUE(drag.release(guides));
  EXPECT_EQ(guides, Guides({40}));
  EXPECT_FALSE(drag.isRemoving());

  // Back inside before the release keeps it.
  drag.press(guides, 40);
  drag.drag(guides, -30, true);
  drag.drag(guides, 25, false);
  EXPECT_FALSE(drag.release(guides));
  EXPECT_EQ(guides, Guides({25}));
}

TEST(GuideDrag, DragAndReleaseWithoutAPressChangeNothing) {
  Guides guides = {10};
  TGuideDrag drag;
  EXPECT_FALSE(drag.drag(guides, 50, true));
  EXPECT_FALSE(drag.release(guides));
  EXPECT_EQ(guides, Guides({10}));
}

}  // namespace

/*
 * Checks the scene's settings record by itself, with no scene or file on disk: what a new record
 * holds, how a play range given backwards is stored, and what a reset leaves. Each test makes its
 * own record, so they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "sceneproperties.h"

TEST(SceneProperties, NewRecordHoldsTheDefaults) {
  SceneProperties p;
  EXPECT_EQ(p.getCameraSize(), TDimensionT<int>(640, 480));
  EXPECT_EQ(p.getFps(), 12);
  EXPECT_EQ(p.getScenePath(), TFilePath("noname.kov"));
  EXPECT_TRUE(p.getSavedPath().isEmpty());
  int r0 = -1, r1 = -1;
  p.getPlayRange(r0, r1);
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, 10);
  EXPECT_FALSE(p.getPlayRangeFlag());
  EXPECT_TRUE(p.getHGuides().empty());
  EXPECT_TRUE(p.getVGuides().empty());
}

// A last row above the first is raised to it and the first stays: 5, 3 is stored as 5, 5. Negative
// rows follow the same rule.
TEST(SceneProperties, PlayRangeLastRowIsNeverBelowFirst) {
  struct Case { int r0, r1, want0, want1; } cases[] = {{5, 3, 5, 5}, {3, 5, 3, 5}, {4, 4, 4, 4}, {-2, -7, -2, -2}};
  for (const Case &c : cases) {
    SceneProperties p;
    p.setPlayRange(c.r0, c.r1);
    int r0, r1;
    p.getPlayRange(r0, r1);
    EXPECT_EQ(r0, c.want0);
    EXPECT_EQ(r1, c.want1);
  }
}

TEST(SceneProperties, ResetKeepsSavedPathOnly) {
  SceneProperties p;
  p.setSavedPath(TFilePath("/tmp/shot.kov"));
  p.setScenePath(TFilePath("/tmp/shot.kov"));
  p.setCameraSize({720, 486});
  p.setFps(25);
  p.setPlayRange(2, 8);
  p.setPlayRangeFlag(true);
  p.getHGuides().push_back(1.5);
  p.getVGuides().push_back(-2);
  // Both paths were set to the same file, so the checks below tell them apart.
  p.reset();
  EXPECT_EQ(p.getSavedPath(), TFilePath("/tmp/shot.kov"));
  EXPECT_EQ(p.getScenePath(), TFilePath("noname.kov"));
  EXPECT_EQ(p.getCameraSize(), TDimensionT<int>(640, 480));
  EXPECT_EQ(p.getFps(), 12);
  EXPECT_FALSE(p.getPlayRangeFlag());
  EXPECT_TRUE(p.getHGuides().empty());
  EXPECT_TRUE(p.getVGuides().empty());
}

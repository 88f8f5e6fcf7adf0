// The grey paper drawn around the camera in the camera view.
#include <gtest/gtest.h>

#include "camerabox.h"

namespace {

using Rects = std::vector<TRectD>;

TEST(CameraBox, StripsCoverTheVisibleRectangleOutsideTheCamera) {
  const TRectD camera(-320, -240, 320, 240);
  struct Case {
    TRectD visible;
    Rects strips;
  } cases[] = {
      // The whole camera in view: four strips around it.
      {TRectD(-400, -300, 400, 300),
       {TRectD(-400, -300, -320, 300), TRectD(320, -300, 400, 300),
        TRectD(-320, -300, 320, -240), TRectD(-320, 240, 320, 300)}},
      // Inside the camera: nothing.
      {TRectD(-100, -100, 100, 100), {}},
      // Over the top edge only: one strip above, none inside the camera.
      {TRectD(-100, 200, 100, 260), {TRectD(-100, 240, 100, 260)}},
      // Entirely right of the camera: all of it, once.
      {TRectD(500, 0, 600, 50), {TRectD(500, 0, 600, 50)}},
  };
  for (const Case &c : cases) {
    const Rects strips = cameraBoxStrips(c.visible, camera);
    ASSERT_EQ(strips.size(), c.strips.size()) << c.visible.x0 << "," << c.visible.y0;
    for (size_t i = 0; i < strips.size(); ++i) {
      EXPECT_EQ(strips[i].x0, c.strips[i].x0) << i;
      EXPECT_EQ(strips[i].y0, c.strips[i].y0) << i;
      EXPECT_EQ(strips[i].x1, c.strips[i].x1) << i;
      EXPECT_EQ(strips[i].y1, c.strips[i].y1) << i;
    }
  }
}

}  // namespace

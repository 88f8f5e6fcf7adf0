// A movie file dropped on the running program's viewer from another program:
// after a no to the vectorize question its frames are the scene's raster
// level, the viewer shows them frame by frame, and Ctrl+S saves them with the
// scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "flatmovie.h"
#include "testpaths.h"
#include "tlevel.h"
#include "traster.h"
#include "trasterimage.h"
#include "tlevelreader.h"
// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

const std::vector<TPixelRGBM32> &kFrameColours = kovtest::kFlatFrameColours;

bool near(const TPixelRGBM32 &a, const TPixelRGBM32 &b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Pixels of a window area near each frame's colour.
std::vector<int> colourCounts(Program &p, Window w, int x, int y, int lx, int ly) {
  std::vector<int> counts(kFrameColours.size(), 0);
  for (uint32_t c : p.pixels(w, x, y, lx, ly)) {
    const TPixelRGBM32 pixel(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF));
    for (size_t k = 0; k < kFrameColours.size(); ++k) counts[k] += near(pixel, kFrameColours[k], 24);
  }
  return counts;
}

}  // namespace

TEST(MovieDropProgram, ADroppedAviLoadsItsFramesAsARasterLevelWhenAskedNo) {
  Program p("moviedrop");
  ASSERT_NE(p.d, nullptr);
  const std::string movie = kovtest::makeTempDir("moviedrop-movie") + "/movie.avi";
  kovtest::writeFlatMovie(TFilePath(movie), "MPEG-4");  // frames after the first are predicted
  ASSERT_FALSE(HasFatalFailure());
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  // The drawing room's viewer, around the point the drop goes to.
  ASSERT_TRUE(p.showDrawingRoom(w));
  const int dropX = 300, dropY = 250;
  const int areaX = 120, areaY = 100, areaLx = 580, areaLy = 640;
  const std::vector<int> before = colourCounts(p, w, areaX, areaY, areaLx, areaLy);

  const kovtest::XdndSourceRun drop = p.dropFile(w, dropX, dropY, movie);
  EXPECT_TRUE(drop.targetFound);
  EXPECT_TRUE(drop.accepted);
  EXPECT_TRUE(drop.finishedAccepted);
  ASSERT_TRUE(p.waitUntil([&] { return p.lastMessage() == "Q_Vectorize_%1"; }, 8000)) << readFile(p.log);
  EXPECT_NE(readFile(p.log).find("Q_Vectorize_%1\t" + movie), std::string::npos) << readFile(p.log);
  // No: the second of the box's three buttons.
  ASSERT_TRUE(p.answer("Question", 1));

  // The viewer shows the first frame, then the next ones as "." steps the
  // current frame.
  XSetInputFocus(p.d, w, RevertToParent, CurrentTime);
  p.moveTo(w, dropX, dropY);
  for (size_t k = 0; k < kFrameColours.size(); ++k) {
    SCOPED_TRACE(k);
    if (k > 0) p.key(XK_period);
    std::vector<int> counts;
    p.waitUntil([&] {
      counts = colourCounts(p, w, areaX, areaY, areaLx, areaLy);
      return counts[k] > before[k] + 2000;
    }, 8000);
    EXPECT_GT(counts[k], before[k] + 2000);
    for (size_t other = 0; other < kFrameColours.size(); ++other)
      if (other != k) EXPECT_LE(counts[other], before[other] + 100) << "frame " << other + 1 << " shows";
  }

  // Saved: the scene names the raster level (its name cut to four
  // characters) with its frames in a file of their own, a movie of the three
  // frames in order. Checked from the files: loading the scene here would
  // start OpenGL in this process, which the toolkit tests' forked children
  // of the same run cannot share.
  p.key(XK_s, {XK_Control_L});
  const std::string saved = p.root + "/work/noname.kov";
  const std::string frames = p.root + "/work/noname_files/movi.avi";
  ASSERT_TRUE(p.waitUntil([&] {
    return fs::exists(frames) && readFile(saved).find(" movi _avi</level>") != std::string::npos;
  }, 8000)) << readFile(p.log);
  EXPECT_EQ(p.lastMessage(), "Q_Vectorize_%1");
  EXPECT_NE(readFile(saved).find(" movi _avi</level>"), std::string::npos) << readFile(saved);
  TLevelReaderP reader{TFilePath(frames)};
  ASSERT_TRUE(reader);
  TLevelP level = reader->loadInfo();
  ASSERT_EQ(level->getFrameCount(), int(kFrameColours.size()));
  // At the movie's own size: the level's 128 x 64 pictures are not what
  // is written.
  std::string probe;
  if (FILE *out = popen(("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                         frames + "'").c_str(), "r")) {
    for (int c; (c = fgetc(out)) != EOF;) probe += char(c);
    pclose(out);
  }
  EXPECT_EQ(probe, "160,120\n");
  for (int k = 0; k < int(kFrameColours.size()); ++k) {
    const TRasterImageP frame = reader->getFrameReader(TFrameId(k + 1))->load();
    ASSERT_TRUE(frame) << k;
    TRaster32P raster = frame->getRaster();
    ASSERT_TRUE(raster) << k;
    EXPECT_EQ(raster->getLx(), 160);
    EXPECT_EQ(raster->getLy(), 120);
    const TPixelRGBM32 centre = raster->pixels(raster->getLy() / 2)[raster->getLx() / 2];
    EXPECT_TRUE(near(centre, kFrameColours[size_t(k)], 12))
        << k << ": " << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
  }
}

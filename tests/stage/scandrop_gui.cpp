// A scanned drawing dropped on the running program's viewer from another
// program: after a yes to the vectorize question it is a vector level in
// column 1, saved with Ctrl+S as a level file of strokes, and the viewer
// shows its lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testpaths.h"
#include "timagewriter.h"
#include "traster.h"
#include "tscenemodel.h"
#include "tvectorimage.h"
#include "txsheet.h"
#include "txshcell.h"
#include "txshlevel.h"
// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

// Dark pixels of a window area, row by row (y down).
struct Shot {
  int lx = 0, ly = 0;
  std::vector<bool> dark;
  bool at(int x, int y) const { return dark[size_t(y * lx + x)]; }
  // The longest run of dark pixels along a row or a column.
  int longestRun(bool rows, int *where = nullptr) const {
    int best = 0;
    for (int a = 0; a < (rows ? ly : lx); ++a) {
      int run = 0;
      for (int b = 0; b < (rows ? lx : ly); ++b) {
        run = (rows ? at(b, a) : at(a, b)) ? run + 1 : 0;
        if (run > best) {
          best = run;
          if (where) *where = a;
        }
      }
    }
    return best;
  }
};

Shot shoot(Program &p, Window w, int x, int y, int lx, int ly) {
  Shot shot;
  for (uint32_t c : p.pixels(w, x, y, lx, ly))
    shot.dark.push_back(int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF) < 3 * 80);
  if (!shot.dark.empty()) shot.lx = lx, shot.ly = ly;
  return shot;
}

// The scan: a long horizontal line over a vertical one half as long, apart
// from each other, black on white (rows count from the bottom).
std::string writeScan() {
  const std::string scan = kovtest::makeTempDir("scandrop-scan") + "/scan.png";
  TRaster32P raster(240, 200);
  raster->fill(TPixelRGBM32::White);
  for (int y = 148; y < 153; ++y)
    for (int x = 40; x < 200; ++x) raster->pixels(y)[x] = TPixelRGBM32::Black;
  for (int y = 30; y < 110; ++y)
    for (int x = 118; x < 123; ++x) raster->pixels(y)[x] = TPixelRGBM32::Black;
  TImageWriter::save(TFilePath(scan), TRasterP(raster));
  return scan;
}

// Pixels of two shots of one area that differ.
int changedPixels(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  int changed = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) changed += a[i] != b[i];
  return changed;
}

}  // namespace

// The program in its drawing room, a scan beside it; the viewer's area
// around the point drops go to.
class ScanDropProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(p.d, nullptr);
    scan = writeScan();
    w = p.startFocused();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(p.showDrawingRoom(w));
  }
  Program p{"scandrop"};
  std::string scan;
  Window w = 0;
  static constexpr int dropX = 300, dropY = 250;
  static constexpr int areaX = 120, areaY = 100, areaLx = 580, areaLy = 640;
};

TEST_F(ScanDropProgram, ADroppedScanLoadsAsAVectorLevelWhenAskedYes) {
  const Shot before = shoot(p, w, areaX, areaY, areaLx, areaLy);
  ASSERT_EQ(before.lx, areaLx);

  // The question comes once the drop is taken; the drag ends first.
  const kovtest::XdndSourceRun drop = p.dropFile(w, dropX, dropY, scan);
  EXPECT_TRUE(drop.targetFound);
  EXPECT_TRUE(drop.accepted);
  EXPECT_TRUE(drop.finishedAccepted);
  ASSERT_TRUE(p.waitUntil([&] { return p.lastMessage() == "Q_Vectorize_%1"; }, 8000)) << readFile(p.log);
  EXPECT_NE(readFile(p.log).find("Q_Vectorize_%1\t" + scan), std::string::npos) << readFile(p.log);

  // Yes: the first of the box's three buttons.
  ASSERT_TRUE(p.answer("Question", 0));

  // The viewer shows the lines: a dark row run about twice the longest
  // dark column run, where none was before.
  Shot after;
  int row = -1, column = -1, horizontal = 0, vertical = 0;
  // Until the lines show as expected: the box's place is repainted later.
  p.waitUntil([&] {
    after = shoot(p, w, areaX, areaY, areaLx, areaLy);
    horizontal = after.longestRun(true, &row);
    vertical = after.longestRun(false, &column);
    return horizontal > before.longestRun(true) + 20 && vertical > before.longestRun(false) + 10 &&
           std::abs(double(horizontal) / std::max(vertical, 1) - 2.0) <= 0.4;
  }, 8000);
  EXPECT_GT(horizontal, before.longestRun(true) + 20);
  EXPECT_GT(vertical, before.longestRun(false) + 10);
  EXPECT_NEAR(double(horizontal) / std::max(vertical, 1), 2.0, 0.4) << horizontal << " " << vertical;
  // The horizontal line is above the vertical one, which stands under
  // its middle.
  if (row >= 0 && column >= 0) {
    int bottom = -1, left = -1;
    for (int y = 0; y < areaLy; ++y)
      if (after.at(column, y)) bottom = y;
    for (int x = 0; x < areaLx && left < 0; ++x)
      if (after.at(x, row)) left = x;
    EXPECT_GT(bottom - vertical + 1, row + 2) << "column " << column << " row " << row;
    EXPECT_NEAR(column - left, horizontal / 2, 6) << "column " << column << " row " << row;
  }

  // Saved: one level of two strokes on one frame, in column 1 of the scene.
  p.key(XK_s, {XK_Control_L});
  ASSERT_TRUE(p.waitUntil([&] {
    const std::vector<std::string> saved = p.pliFiles();
    return saved.size() == 1 && strokesPerFrame(saved.front()) == std::vector<int>{2};
  }, 8000)) << readFile(p.log);
  const std::vector<std::string> levels = p.pliFiles();
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(strokesPerFrame(levels.front()), std::vector<int>{2}) << levels.front();
  EXPECT_EQ(p.lastMessage(), "Q_Vectorize_%1");
  // The saved scene has the level in column 1, column 0 left empty.
  // Read in a child: loading a scene here would leave this process threads
  // that the children later tests fork would inherit.
  const std::string layout = inChild([&] {
    TSceneModel scene;
    try {
      scene.load(TFilePath(p.root + "/work/noname.kov"));
    } catch (...) {
      return std::string("not loaded");
    }
    const TXsheet *sheet = scene.getXsheet();
    std::string out = std::to_string(sheet->getColumnCount()) + (sheet->getCell(0, 0).isEmpty() ? " empty" : " used");
    const TXshLevel *level = sheet->getCell(0, 1).getLevel();
    if (!level) return out + " no level";
    const std::wstring name = level->getName();
    const TVectorImageP frame(level->getLevel()->frame(sheet->getCell(0, 1).getFrameId()));
    return out + " " + std::string(name.begin(), name.end()) + " " + std::to_string(frame ? frame->getStrokeCount() : -1);
  });
  EXPECT_EQ(layout, "2 empty scan 2");
}

// Undoing the vectorized scan takes its level away: the pen then draws into
// a new level of the scene, shown in the viewer and saved, not into the
// level the undo removed.
TEST_F(ScanDropProgram, AfterUndoingTheScanThePenDrawsIntoTheScene) {
  const std::vector<uint32_t> empty = p.pixels(w, areaX, areaY, areaLx, areaLy);

  EXPECT_TRUE(p.dropFile(w, dropX, dropY, scan).finishedAccepted);
  ASSERT_TRUE(p.waitUntil([&] { return p.lastMessage() == "Q_Vectorize_%1"; }, 8000)) << readFile(p.log);
  ASSERT_TRUE(p.answer("Question", 0));
  ASSERT_TRUE(p.waitUntil([&] {
    return changedPixels(empty, p.pixels(w, areaX, areaY, areaLx, areaLy)) > 300;
  }, 8000)) << "the scan's lines never showed";

  // Ctrl+Z: the lines go.
  p.key(XK_z, {XK_Control_L}, w);
  ASSERT_TRUE(p.waitUntil([&] {
    return changedPixels(empty, p.pixels(w, areaX, areaY, areaLx, areaLy)) == 0;
  }, 8000)) << "the undo left the lines";

  // A pen stroke stays in the viewer once the press is let go.
  p.drag(w, {{300, 250}, {340, 300}, {380, 250}, {420, 300}, {460, 250}});
  p.waitUntil([&] { return changedPixels(empty, p.pixels(w, areaX, areaY, areaLx, areaLy)) > 100; });
  EXPECT_TRUE(p.waitStill(w, areaX, areaY, areaLx, areaLy));
  EXPECT_GT(changedPixels(empty, p.pixels(w, areaX, areaY, areaLx, areaLy)), 100) << "the stroke is not in the scene";

  // Saved: one level of one stroke.
  ASSERT_TRUE(p.save([&] {
    const std::vector<std::string> saved = p.pliFiles();
    return saved.size() == 1 && strokesPerFrame(saved.front()) == std::vector<int>{1};
  })) << readFile(p.log);
}

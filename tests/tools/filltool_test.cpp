// The fill: regions with undo, and the raster flood over the paper.
#include <gtest/gtest.h>

#include <random>

#include "edittest.h"
#include "filltool.h"
#include "tcolorstyle.h"
#include "tregion.h"
#include "tvectorpalette.h"

using namespace tooltest;
using namespace edittest;

namespace {

// The plain stack version: every reached neighbour is pushed, limit the
// tone of the pixel it came from.
void stackFill(const TRasterCM16P &r, TPoint start, int c) {
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < r->getLx() && y < r->getLy(); };
  if (!in(start.x, start.y)) return;
  TPixelCM16 s = r->pixels(start.y)[start.x];
  if (s.getTone() < 14 || s.getPaint() == c) return;
  std::vector<std::pair<TPoint, int>> stack{{start, s.getTone()}};
  while (!stack.empty()) {
    auto [p, limit] = stack.back();
    stack.pop_back();
    if (!in(p.x, p.y)) continue;
    TPixelCM16 &pix = r->pixels(p.y)[p.x];
    if (pix.getTone() > limit || pix.getPaint() == c) continue;
    pix.setPaint(c);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (dx || dy) stack.push_back({TPoint(p.x + dx, p.y + dy), pix.getTone()});
  }
}

TRasterCM16P rasterOf(const std::vector<std::string> &rows) {
  // Digits and letters are tones in hex; row 0 is the bottom row.
  int ly = int(rows.size()), lx = int(rows[0].size());
  TRasterCM16P r(lx, ly);
  for (int y = 0; y < ly; ++y)
    for (int x = 0; x < lx; ++x) {
      char ch = rows[ly - 1 - y][x];
      int tone = ch <= '9' ? ch - '0' : ch - 'a' + 10;
      r->pixels(y)[x] = TPixelCM16(5, 0, tone);
    }
  return r;
}

std::vector<std::string> paintsOf(const TRasterCM16P &r) {
  std::vector<std::string> rows;
  for (int y = r->getLy() - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < r->getLx(); ++x) row += r->pixels(y)[x].getPaint() ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(FillMath, PixelUnderAPointRoundsHalvesAwayFromZero) {
  EXPECT_EQ(FillMath::pixelAt(TPointD(0, 0), 10, 7, 100, 100), TPoint(5, 3));
  EXPECT_EQ(FillMath::pixelAt(TPointD(1.5, -1.5), 10, 10, 100, 100), TPoint(7, 3));
  EXPECT_EQ(FillMath::pixelAt(TPointD(2, 1), 10, 10, 200, 50), TPoint(9, 6));
}

TEST(FillMath, FloodsPaperDownIntoEdgesButNotOutAgain) {
  struct Case {
    const char *name;
    std::vector<std::string> tones, expected;
    TPoint start;
  } cases[] = {
      // A line with anti-aliased edges: the fill takes the near edge and the
      // core, never the far side.
      {"edge", {"ff840048ff", "ff840048ff", "ff840048ff"}, {"######....", "######....", "######...."}, TPoint(0, 0)},
      // Two paper areas meeting only at a corner are one area.
      {"corner", {"eeff", "eeff", "ffee", "ffee"}, {"##..", "##..", "..##", "..##"}, TPoint(0, 3)},
      // Tone-0 cores carry the fill on, whatever their length.
      {"core", {"f0000", "00000", "0ffff"}, {"#####", "#####", "#...."}, TPoint(0, 2)},
      // Ink under the start: nothing.
      {"ink", {"d0f"}, {"..."}, TPoint(0, 0)},
      // Outside the raster: nothing.
      {"outside", {"fff"}, {"..."}, TPoint(3, 0)},
      // Tone 14 paper starts a fill that does not climb to 15.
      {"fourteen", {"eef"}, {"##."}, TPoint(0, 0)},
  };
  for (const Case &c : cases) {
    TRasterCM16P r = rasterOf(c.tones);
    FillMath::rasterFill(r, c.start, 6);
    EXPECT_EQ(paintsOf(r), c.expected) << c.name;
    for (int y = 0; y < r->getLy(); ++y)
      for (int x = 0; x < r->getLx(); ++x) EXPECT_EQ(r->pixels(y)[x].getInk(), 5) << c.name;
  }
}

TEST(FillMath, AnAreaOfTheFillColourIsLeftAlone) {
  TRasterCM16P r = rasterOf({"fff"});
  for (int x = 0; x < 3; ++x) r->pixels(0)[x].setPaint(6);
  EXPECT_FALSE(FillMath::rasterFill(r, TPoint(1, 0), 6));
  // Pixels already of the colour stop the fill.
  TRasterCM16P s = rasterOf({"fffff"});
  s->pixels(0)[2].setPaint(6);
  EXPECT_TRUE(FillMath::rasterFill(s, TPoint(0, 0), 6));
  EXPECT_EQ(s->pixels(0)[3].getPaint(), 0);
}

TEST(FillMath, EqualsThePlainStackFillOnRandomRasters) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    int lx = 1 + int(random() % 24), ly = 1 + int(random() % 24);
    TRasterCM16P a(lx, ly), b(lx, ly);
    for (int y = 0; y < ly; ++y)
      for (int x = 0; x < lx; ++x) {
        int tone = random() % 3 ? 14 + int(random() % 2) : int(random() % 16);
        int paint = random() % 10 ? 0 : int(random() % 3) * 3;
        a->pixels(y)[x] = b->pixels(y)[x] = TPixelCM16(int(random() % 4), paint, tone);
      }
    TPoint start(int(random() % (lx + 2)) - 1, int(random() % (ly + 2)) - 1);
    FillMath::rasterFill(a, start, 3);
    stackFill(b, start, 3);
    for (int y = 0; y < ly; ++y)
      for (int x = 0; x < lx; ++x) ASSERT_EQ(a->pixels(y)[x], b->pixels(y)[x]) << round << " " << x << "," << y;
  }
}

class FillToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    makeScene(2);
    m_tool = selectTool<FillTool>("T_Fill", &m_viewer);
    ASSERT_NE(m_tool, nullptr);
    TApplication::instance()->setCurrentStyleIndex(2);
  }
  void click(const TPointD &p) { drag({p}); }
  FakeViewer m_viewer;
  FillTool *m_tool = nullptr;
};

TEST_F(FillToolTest, AClickFillsTheRegionWithUndoAndRedo) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(square(-40, -40, 40, 40));
  image->addStroke(square(-20, -20, 20, 20));
  EXPECT_EQ(m_tool->getCursorId(), 10);
  click(TPointD(0, 0));
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 2);
  EXPECT_EQ(image->getRegionStyle(TPointD(30, 0)), 0);
  TApplication::instance()->setCurrentStyleIndex(3);
  click(TPointD(0, 0));
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 3);

  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 2);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 0);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 2);

  // Outside every region: no record.
  TUndoManager::manager()->reset();
  click(TPointD(90, 90));
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(FillToolTest, AStyleThatFillsNoRegionChangesNothing) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(square(-40, -40, 40, 40));
  TApplication::instance()->getScene().getPalette()->setStyle(7, new TImagePatternStrokeStyle());
  TApplication::instance()->setCurrentStyleIndex(7);
  click(TPointD(0, 0));
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 0);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(FillToolTest, UndoAfterTheCellWasEmptiedOrReplacedDoesNothing) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(square(-40, -40, 40, 40));
  // The tool was already current: this drawing's regions were never computed.
  click(TPointD(0, 0));
  EXPECT_EQ(image->getRegionStyle(TPointD(0, 0)), 2);
  expectUndoRedoOnOtherCells(rasterOf({"fff"}));
}

TEST_F(FillToolTest, OnARasterStyle22FloodsWithIndex6WithoutUndo) {
  TRasterCM16P r = rasterOf({"fffff", "00000", "fffff"});
  setRasterCell(r);
  m_tool = selectTool<FillTool>("T_Fill", &m_viewer);
  ASSERT_NE(m_tool, nullptr);
  TApplication::instance()->getScene().getPalette()->setStyle(22, TPixelRGBM32(10, 200, 10));
  TApplication::instance()->setCurrentStyleIndex(22);
  // Raster pixel (x, y) is at world (x - 2, y - 1): the top row.
  click(TPointD(0, 1));
  EXPECT_EQ(paintsOf(r), (std::vector<std::string>{"#####", "#####", "....."}));
  EXPECT_EQ(r->pixels(2)[0].getPaint(), 6);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

// The shared undo records, region-style saving and mergeStrokes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editfills.h"
#include "editposition.h"
#include "tobserverregistry.h"
#include "tooltest.h"
#include "toolutils.h"
#include "tregion.h"
#include "tstroke.h"

using namespace tooltest;
using namespace ToolUtils;

namespace {

// Nine control points that walk the four sides, each side being corner, midpoint, corner, with the
// first point repeated at the end to close the outline. For (0, 0, 10, 10) the walk is (0,0),
// (5,0), (10,0), (10,5) and so on back to (0,0). The closed outline is what gives findRegions an
// area to fill. The stroke is allocated here and the caller has to pass it on or delete it.
TStroke *square(double x0, double y0, double x1, double y1) {
  double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  return new TStroke({TThickPoint(x0, y0, 1), TThickPoint(mx, y0, 1), TThickPoint(x1, y0, 1),
                      TThickPoint(x1, my, 1), TThickPoint(x1, y1, 1), TThickPoint(mx, y1, 1),
                      TThickPoint(x0, y1, 1), TThickPoint(x0, my, 1), TThickPoint(x0, y0, 1)});
}

// The middle control point sits halfway between the ends, so the stroke is straight. The tests
// rely on there being exactly three points when they count points or work out record sizes.
TStroke *segment(double x0, double y0, double x1, double y1) {
  return new TStroke({TThickPoint(x0, y0, 1), TThickPoint((x0 + x1) / 2, (y0 + y1) / 2, 1), TThickPoint(x1, y1, 1)});
}

}  // namespace

TEST(MergeStrokes, JoinsSharedEndsOnce) {
  // The strokes have three points each and meet at (2,0). Merging writes that point once, giving 3
  // + 3 - 1 = 5 points: index 2 is the joint and index 4 the far end (2,2). The null between them
  // is skipped and does not break the join.
  std::unique_ptr<TStroke> a(segment(0, 0, 2, 0)), b(segment(2, 0, 2, 2));
  std::unique_ptr<TStroke> merged(mergeStrokes({a.get(), nullptr, b.get()}));
  ASSERT_EQ(merged->getControlPointCount(), 5);
  EXPECT_EQ(merged->getControlPoint(2).x, 2);
  EXPECT_EQ(merged->getControlPoint(4).y, 2);

  // The result is a stroke of its own even for a single input: both pointers delete what they
  // hold, so returning the input itself would free it twice.
  std::unique_ptr<TStroke> one(mergeStrokes({a.get()}));
  EXPECT_EQ(one->getControlPoints(), a->getControlPoints());
  // An empty list still yields a stroke, so callers need not test for null.
  std::unique_ptr<TStroke> none(mergeStrokes({}));
  EXPECT_NE(none, nullptr);
}

TEST(RegionStyles, SavesTouchingRegionsWithUnifiedEdgeStyles) {
  TVectorImageP image(new TVectorImage());
  image->addStroke(square(0, 0, 10, 10));
  image->addStroke(square(20, 0, 30, 10));
  RegionStyles styles;
  // Regions never computed: nothing kept.
  TVectorImageP fresh(new TVectorImage());
  fresh->enableRegionComputing(false);
  saveRegionStyles(fresh, &styles, TRectD(-100, -100, 100, 100), TRectD());
  EXPECT_TRUE(styles.empty());

  image->findRegions();
  ASSERT_TRUE(image->fill(TPointD(5, 5), 4));
  ASSERT_TRUE(image->fill(TPointD(25, 5), 6));
  // A region counts when it meets either rectangle. The expected styles are in ascending order,
  // because the loop sorts what it collects before comparing. In the third case the first
  // rectangle lies in the gap between the squares (x from 11 to 19), while the second overlaps the
  // corner of the right square from (29,9) to (30,10), which gives only 6.
  struct Case {
    TRectD a, b;
    std::vector<int> styles;
  } cases[] = {
      {TRectD(10, 10, 12, 12), TRectD(), {4}},     // touching a corner counts
      {TRectD(11, 0, 19, 10), TRectD(), {}},
      {TRectD(11, 0, 19, 10), TRectD(29, 9, 40, 40), {6}},
      {TRectD(-1, -1, 31, 11), TRectD(), {4, 6}},
  };
  for (const Case &c : cases) {
    styles.clear();
    saveRegionStyles(image, &styles, c.a, c.b);
    std::vector<int> got;
    for (const RegionStyle &s : styles) got.push_back(s.m_style);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.styles);
  }
  // Inside a rectangle.
  styles.clear();
  // The rectangle encloses the whole left square and ends at x = 15, short of the right one that
  // starts at 20, so a single entry is expected.
  saveRegionStylesInRect(image, &styles, TRectD(-1, -1, 15, 11));
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].m_style, 4);
  // The saved ids find the regions again.
  EXPECT_EQ(image->getRegion(styles[0].m_regionId)->getStyle(), 4);
}

TEST(RegionStyles, RegionStyleIsItsFirstNonZeroEdgeStyle) {
  TVectorImageP image(new TVectorImage());
  image->addStroke(square(0, 0, 10, 10));
  image->findRegions();
  TRegion *region = image->getRegion(TPointD(5, 5));
  ASSERT_NE(region, nullptr);
  // A region without a fill still gets an entry, with style 0. Dropping it would leave an undo
  // unable to turn a painted area back into an empty one.
  region->setStyle(0);
  RegionStyles styles;
  addRegionStyles(region, &styles);
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].m_style, 0);
}

class RecordTest : public ::testing::Test {
protected:
  void SetUp() override { makeScene(2); }
};

TEST_F(RecordTest, ModifyStrokeAndPaintRestoresShapeAndFills) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(square(0, 0, 10, 10));
  image->addStroke(segment(5, -5, 5, 15));
  image->findRegions();
  ASSERT_TRUE(image->fill(TPointD(2, 5), 3));
  ASSERT_TRUE(image->fill(TPointD(8, 5), 3));
  TStroke *cut = image->getStroke(1);
  auto before = cut->getControlPoints();
  // The record has to be created before the reshape, since it takes the stroke's present shape as
  // the state to return to.
  auto *undo = new UndoModifyStrokeAndPaint(cut);
  // Moved out of the square: the halves join into one region.
  std::vector<TThickPoint> moved = {TThickPoint(20, -5, 1), TThickPoint(20, 5, 1), TThickPoint(20, 15, 1)};
  // A copy of the stroke as it was, because reshape overwrites the points and notifyChangedStrokes
  // is given the earlier shape too.
  TStroke old(*cut);
  cut->reshape(moved);
  image->notifyChangedStrokes(1, &old, false);
  TUndoManager::manager()->add(undo);
  // The record keeps the shape from both sides of the edit: three points before and three after,
  // so at least six points' worth of bytes.
  EXPECT_GE(undo->getSize(), int((before.capacity() + moved.capacity()) * sizeof(TThickPoint)));

  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStroke(1)->getControlPoints(), before);
  EXPECT_EQ(image->getRegionStyle(TPointD(2, 5)), 3);
  EXPECT_EQ(image->getRegionStyle(TPointD(8, 5)), 3);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(image->getStroke(1)->getControlPoints(), moved);
}

// A square split by a stroke, its halves filled 2 and 3. The stroke is
// moved out of the square (the halves become one region) and, in the
// second case, back in the same gesture (the halves come back with the
// style of the joined region). Undo gives both halves their own fills
// back; redo the fills the gesture left.
TEST_F(RecordTest, ReshapeRecordsGiveBackTheFillsOfEachSide) {
  std::vector<TThickPoint> out = {TThickPoint(20, -5, 1), TThickPoint(20, 5, 1), TThickPoint(20, 15, 1)};
  for (bool list : {false, true})
    for (bool andBack : {false, true}) {
      SCOPED_TRACE(std::string(list ? "list record" : "stroke record") + (andBack ? ", out and back" : ", out"));
      // Each of the four combinations gets a new scene, so fills and undo records of the previous
      // round cannot affect it.
      makeScene(2);
      TVectorImageP image = currentVectorImage();
      image->addStroke(square(0, 0, 10, 10));
      image->addStroke(segment(5, -5, 5, 15));
      image->findRegions();
      ASSERT_TRUE(image->fill(TPointD(2, 5), 2));
      ASSERT_TRUE(image->fill(TPointD(8, 5), 3));
      TStroke *cut = image->getStroke(1);
      const std::vector<TThickPoint> in = cut->getControlPoints();
      // Both kinds of record go through the same steps and must give the same fills back. They are
      // made while the halves still hold 2 and 3.
      TUndo *undo = list ? static_cast<TUndo *>(new UndoModifyListStroke({cut}))
                         : static_cast<TUndo *>(new UndoModifyStrokeAndPaint(cut));
      std::vector<std::vector<TThickPoint>> gesture{out};
      if (andBack) gesture.push_back(in);
      for (const auto &points : gesture) {
        // The image is notified after each step and not once at the end. With a single call after
        // the stroke is back inside, the image would never see the joined region and the halves
        // would have no reason to lose their fills.
        cut->reshape(points);
        image->notifyChangedStrokes(1);
      }
      // Read before the undo, as this is the state the redo is compared with. With the stroke left
      // outside, both points fall in the same joined region.
      const std::pair<int, int> after = {image->getRegionStyle(TPointD(2, 5)), image->getRegionStyle(TPointD(8, 5))};
      if (andBack) EXPECT_EQ(after.first, after.second) << "the halves took the joined region's fill";
      TUndoManager::manager()->add(undo);
      ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_EQ(image->getRegionStyle(TPointD(2, 5)), 2);
      EXPECT_EQ(image->getRegionStyle(TPointD(8, 5)), 3);
      ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_EQ(image->getRegionStyle(TPointD(2, 5)), after.first);
      EXPECT_EQ(image->getRegionStyle(TPointD(8, 5)), after.second);
    }
}

TEST_F(RecordTest, ListRecordUndoesEveryStroke) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(segment(0, 0, 10, 0));
  image->addStroke(segment(0, 5, 10, 5));
  std::vector<TStroke *> strokes = {image->getStroke(0), image->getStroke(1)};
  auto a = strokes[0]->getControlPoints(), b = strokes[1]->getControlPoints();
  // One record covers both strokes, so a single undo below has to restore the two of them.
  auto *undo = new UndoModifyListStroke(strokes);
  for (TStroke *s : strokes) {
    auto points = s->getControlPoints();
    for (auto &p : points) p.y += 1;
    s->reshape(points);
  }
  image->notifyChangedStrokes({0, 1});
  TUndoManager::manager()->add(undo);
  int size = undo->getSize();
  // Two strokes, each with three points before and three after: 4 * 3 = 12 points.
  EXPECT_GE(size, int(4 * 3 * sizeof(TThickPoint)));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStroke(0)->getControlPoints(), a);
  EXPECT_EQ(image->getStroke(1)->getControlPoints(), b);
}

TEST_F(RecordTest, ModifyStrokeFindsTheMotionPathByItsStyle) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(segment(0, 0, 10, 0));
  TStroke *path = image->getStroke(0);
  path->setStyle(3);
  auto before = path->getControlPoints();
  auto *undo = new UndoModifyStroke(path);
  // The path was replaced by a copy with another id.
  TStroke *copy = new TStroke(before);
  copy->setStyle(3);
  // The middle point moves from (5,0) to (5,5), so the undo has a visible difference to take back.
  // With the old shape the last check would pass even if the record did nothing.
  copy->reshape({TThickPoint(0, 0, 0), TThickPoint(5, 5, 0), TThickPoint(10, 0, 0)});
  image->removeStrokes({0}, true, false);
  image->addStroke(copy, false);
  TUndoManager::manager()->add(undo);
  // The stroke the record was made from has been removed by now, so it has to be matched with the
  // copy through style 3, which both carry.
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(image->getStroke(0)->getControlPoints(), before);
}

TEST_F(RecordTest, PathUndoneWithoutBeforeTakesThePegbarsPath) {
  TApplication *app = TApplication::instance();
  TPegbarId pegbar = app->getCurrentPegbarId();
  // In spline mode the current vector image holds the pegbar's path, so strokes drawn into it are
  // edits of that path.
  app->editPegbarSpline(pegbar);
  ASSERT_TRUE(app->isSplineMode());
  TVectorImageP image = currentVectorImage();
  ASSERT_TRUE(image);
  // No path to start with.
  std::vector<int> all(image->getStrokeCount());
  for (int i = 0; i < int(all.size()); ++i) all[i] = i;
  image->removeStrokes(all, true, false);
  // The image is emptied and the pegbar's spline cleared before UndoPath is created, so that the
  // state it records is the absence of a path.
  app->getXsheet()->setPegbarSpline(pegbar, nullptr);
  auto *undo = new UndoPath();
  image->addStroke(segment(0, 0, 50, 0), false);
  // Carries the stroke drawn in the image over to the pegbar, which has a spline from here on.
  commitEdit();
  ASSERT_NE(app->getXsheet()->getPegbarSpline(pegbar), nullptr);
  TUndoManager::manager()->add(undo);

  ASSERT_TRUE(TUndoManager::manager()->undo());
  // The current image is asked for again, not read through the earlier pointer, so the check does
  // not depend on undo keeping the same image object.
  EXPECT_EQ(currentVectorImage()->getStrokeCount(), 0);
  EXPECT_EQ(app->getXsheet()->getPegbarSpline(pegbar), nullptr);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  ASSERT_NE(app->getXsheet()->getPegbarSpline(pegbar), nullptr);
  EXPECT_EQ(currentVectorImage()->getStrokeCount(), 1);
  // The application object is shared by the tests, so spline mode must not be left on for the next
  // one.
  app->enterCellMode();
}

TEST_F(RecordTest, PencilRecordSizeCountsTheFillsItKeeps) {
  TVectorImageP image = currentVectorImage();
  image->addStroke(square(0, 0, 10, 10));
  image->findRegions();
  ASSERT_TRUE(image->fill(TPointD(5, 5), 4));
  // Split in two: the square's fill before, its halves' after.
  EditFills fills(image);
  image->addStroke(segment(5, -5, 5, 15));
  UndoPencil undo(image->getStroke(1), std::move(fills));
  // Three entries are kept: one for the whole square before and two for its halves after. The
  // upper bound leaves 1024 bytes for everything else in the record, so fills stored more often
  // than needed would show up.
  EXPECT_GE(undo.getSize(), int(3 * sizeof(RegionStyle)));
  EXPECT_LT(undo.getSize(), int(3 * sizeof(RegionStyle) + 1024));
}

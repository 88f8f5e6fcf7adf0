// The fills the pen's and the reshape tools' records keep: only those of
// the regions a step changed, so that a record's size does not grow with
// the drawing, and undo and redo give every fill back as a record of every
// fill of the drawing did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editfills.h"
#include "tooltest.h"
#include "toolutils.h"
#include "tregion.h"
#include "tstroke.h"

using namespace tooltest;
using namespace ToolUtils;

namespace {

TStroke *polyline(const std::vector<TPointD> &points, double thick = 1) {
  // Straight chunks: a middle control point on each segment.
  std::vector<TThickPoint> cps;
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0) cps.push_back(TThickPoint(0.5 * (points[i - 1] + points[i]), thick));
    cps.push_back(TThickPoint(points[i], thick));
  }
  return new TStroke(cps);
}

TStroke *square(double x0, double y0, double side) {
  return polyline({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}});
}

TStroke *segment(const TPointD &a, const TPointD &b) { return polyline({a, b}); }

using Fills = std::vector<std::pair<TRegionId, int>>;

void addFills(TRegion *region, Fills &out) {
  out.push_back({region->getId(), region->getStyle()});
  for (int i = 0; i < region->getSubregionCount(); ++i) addFills(region->getSubregion(i), out);
}

// Every region of the drawing with its fill, depth first.
Fills fillsOf(const TVectorImageP &image) {
  Fills out;
  image->findRegions();
  for (int i = 0; i < image->getRegionCount(); ++i) addFills(image->getRegion(i), out);
  return out;
}

// Every region filled, styles 2 to 6 in turn.
void fillAll(const TVectorImageP &image) {
  image->findRegions();
  int style = 2;
  std::function<void(TRegion *)> fill = [&](TRegion *r) {
    r->setStyle(style);
    style = style == 6 ? 2 : style + 1;
    for (int i = 0; i < r->getSubregionCount(); ++i) fill(r->getSubregion(i));
  };
  for (int i = 0; i < image->getRegionCount(); ++i) fill(image->getRegion(i));
}

// Separate squares of side 10 on a grid, or one grid of crossing lines
// (every cell a region of one group of strokes): about `cells` regions, the
// corner cell at (0, 0)-(10, 10).
void drawCells(const TVectorImageP &image, bool separate, int cells) {
  const int n = int(std::ceil(std::sqrt(double(cells))));
  if (separate) {
    for (int k = 0; k < cells; ++k) image->addStroke(square((k % n) * 15.0, (k / n) * 15.0, 10), false);
  } else {
    for (int i = 0; i <= n; ++i) {
      image->addStroke(segment({-2, i * 10.0}, {n * 10.0 + 2, i * 10.0}), false);
      image->addStroke(segment({i * 10.0, -2}, {i * 10.0, n * 10.0 + 2}), false);
    }
  }
  fillAll(image);
}

enum class Record { Pen, Reshape, ReshapeList };

const char *name(Record r) { return r == Record::Pen ? "pen" : r == Record::Reshape ? "reshape" : "reshape list"; }

// One step on `stroke` of the current drawing, with its record added:
// the pen draws `shape`, a reshape gives `stroke` the points of `shape`.
TUndo *step(Record kind, TStroke *stroke, const TStroke &shape) {
  TVectorImageP image = currentVectorImage();
  TUndo *undo = nullptr;
  if (kind == Record::Pen) {
    EditFills fills(image);
    TStroke *added = new TStroke(shape);
    image->addStroke(added, true);
    undo = new UndoPencil(added, std::move(fills));
  } else {
    undo = kind == Record::Reshape ? static_cast<TUndo *>(new UndoModifyStrokeAndPaint(stroke))
                                   : static_cast<TUndo *>(new UndoModifyListStroke({stroke}));
    stroke->reshape(shape.getControlPoints());
    image->notifyChangedStrokes(image->getStrokeIndex(stroke));
  }
  TUndoManager::manager()->add(undo);
  return undo;
}

// The last step undone and redone twice: the fills before it, then after.
void undoAndRedoTwice(const TVectorImageP &image, const Fills &before, const Fills &after) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(fillsOf(image), before);
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(fillsOf(image), after);
  }
}

}  // namespace

class EditFillsTest : public ::testing::Test {
protected:
  void SetUp() override { makeScene(1); }
};

// A stroke across the corner cell of a drawing of 10 and of 500 filled
// regions, drawn with the pen or moved by a reshape tool: the record holds
// as much in both, and its undo and redo give every fill back.
TEST_F(EditFillsTest, RecordOfAStrokeInACornerStaysAsSmallAsTheDrawingGrows) {
  for (bool separate : {true, false})
    for (Record kind : {Record::Pen, Record::Reshape, Record::ReshapeList}) {
      SCOPED_TRACE(std::string(separate ? "separate squares, " : "one grid, ") + name(kind));
      int sizes[2] = {0, 0};
      for (int big : {0, 1}) {
        makeScene(1);
        TVectorImageP image = currentVectorImage();
        drawCells(image, separate, big ? 500 : 10);
        // Across the corner cell, splitting it.
        image->addStroke(segment({-1, 3}, {4, -1}));
        TStroke *moved = image->getStroke(image->getStrokeCount() - 1);
        std::unique_ptr<TStroke> shape(segment({-1, 6}, {7, -1}));
        const Fills before = fillsOf(image);
        TUndo *undo = step(kind, moved, *shape);
        const Fills after = fillsOf(image);
        ASSERT_NE(before, after);
        sizes[big] = undo->getSize();
        ASSERT_TRUE(TUndoManager::manager()->undo());
        EXPECT_EQ(fillsOf(image), before);
        ASSERT_TRUE(TUndoManager::manager()->redo());
        EXPECT_EQ(fillsOf(image), after);
      }
      EXPECT_EQ(sizes[1], sizes[0]) << "a drawing 50 times larger";
    }
}

// A pen stroke splitting a filled cell of a grid, and a reshape that takes
// the line between two cells of other fills out of the grid (merging them)
// and back in: undo gives each cell its fill back, redo the fills the step
// left, the other cells keep theirs.
TEST_F(EditFillsTest, UndoAndRedoGiveBackSplitAndMergedFills) {
  struct Case {
    const char *what;
    Record kind;
  } cases[] = {{"split by the pen", Record::Pen},
               {"merged by a reshape", Record::Reshape},
               {"merged by a reshape of a list", Record::ReshapeList}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    makeScene(1);
    TVectorImageP image = currentVectorImage();
    drawCells(image, false, 36);
    // The vertical line x = 10, from y = -2 to 62: cells (0, y) and (1, y)
    // lie on each side of it, and have other fills.
    TStroke *line = nullptr;
    for (int i = 0; i < image->getStrokeCount(); ++i)
      if (image->getStroke(i)->getControlPoint(0) == TThickPoint(10, -2, 1)) line = image->getStroke(i);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(image->getRegionStyle({5, 5}), image->getRegionStyle({15, 5}));
    std::unique_ptr<TStroke> shape(c.kind == Record::Pen ? segment({2, -1}, {-1, 2})
                                                         : polyline({{10, -2}, {10, 0}, {-5, 0}, {-5, 10},
                                                                     {10, 10}, {10, 62}}));
    const Fills before = fillsOf(image);
    step(c.kind, line, *shape);
    const Fills after = fillsOf(image);
    ASSERT_NE(after, before);
    if (c.kind != Record::Pen) {
      // The two lower cells are one region now.
      EXPECT_EQ(image->getRegion(TPointD(5, 5)), image->getRegion(TPointD(15, 5)));
    }
    undoAndRedoTwice(image, before, after);
  }
}

namespace {

// An arc of radius 20 from 5° to 355°, thickness 3: its ends close it by
// the thickness across the gap at (19.9, 0), with a piece of no length.
TStroke *arcClosedByItsThickness() {
  std::vector<TThickPoint> cps;
  const double h = 350 * M_PI / 180 / 32, a0 = 5 * M_PI / 180;
  for (int i = 0; i <= 32; ++i) {
    const double r = (i % 2) ? 20 / std::cos(h) : 20;
    cps.push_back(TThickPoint(r * std::cos(a0 + i * h), r * std::sin(a0 + i * h), 3));
  }
  return new TStroke(cps);
}

TStroke *ring(const TPointD &c, double r) {
  std::vector<TPointD> points;
  for (int i = 0; i <= 16; ++i) points.push_back(c + r * TPointD(std::cos(i * M_PI / 8), std::sin(i * M_PI / 8)));
  return polyline(points);
}

bool touchesAPieceOfNoLength(const TRegion *region) {
  for (int i = 0; i < region->getEdgeCount(); ++i)
    if (region->getEdge(i).w0 == region->getEdge(i).w1) return true;
  return false;
}

// The ids of the regions bounded by a piece of no length.
std::vector<TRegionId> atAPieceOfNoLength(const TVectorImageP &image) {
  std::vector<TRegionId> out;
  std::function<void(TRegion *)> add = [&](TRegion *r) {
    if (touchesAPieceOfNoLength(r)) out.push_back(r->getId());
    for (int i = 0; i < r->getSubregionCount(); ++i) add(r->getSubregion(i));
  };
  image->findRegions();
  for (int i = 0; i < image->getRegionCount(); ++i) add(image->getRegion(i));
  return out;
}

bool holds(const RegionStyles &record, const TRegionId &id) {
  return std::any_of(record.begin(), record.end(), [&](const RegionStyle &s) { return s.m_regionId == id; });
}

}  // namespace

// An arc closed by its thickness with a ring round its gap, every region
// filled; a line across the arc's inside far from the gap, drawn with the
// pen, or moved out of it by a reshape (merging the halves). The regions
// at the gap, bounded by the closing's piece of no length, keep their
// pieces but are made again: they stay in the record on both sides, and
// undo and redo give every fill back.
TEST_F(EditFillsTest, RegionsAtAClosingOfTheThicknessStayInTheRecord) {
  struct Case {
    const char *what;
    Record kind;
  } cases[] = {{"split by the pen", Record::Pen},
               {"merged by a reshape", Record::Reshape},
               {"merged by a reshape of a list", Record::ReshapeList}};
  const TPointD gap(20 * std::cos(5 * M_PI / 180), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    makeScene(1);
    TVectorImageP image = currentVectorImage();
    image->addStroke(arcClosedByItsThickness(), false);
    image->addStroke(ring(gap, 5), false);
    std::unique_ptr<TStroke> across(segment({-10, -45}, {-10, 45})), away(segment({-10, -80}, {-10, -60}));
    if (c.kind != Record::Pen) image->addStroke(new TStroke(*across), false);
    fillAll(image);
    const std::vector<TRegionId> bridgedBefore = atAPieceOfNoLength(image);
    ASSERT_FALSE(bridgedBefore.empty());
    const Fills before = fillsOf(image);
    EditFills fills(image), penFills(image);
    TStroke *line = image->getStroke(image->getStrokeCount() - 1);
    TUndo *undo = c.kind == Record::Pen       ? nullptr
                  : c.kind == Record::Reshape ? static_cast<TUndo *>(new UndoModifyStrokeAndPaint(line))
                                              : static_cast<TUndo *>(new UndoModifyListStroke({line}));
    if (c.kind == Record::Pen) {
      TStroke *added = new TStroke(*across);
      image->addStroke(added, true);
      undo = new UndoPencil(added, std::move(penFills));
    } else {
      line->reshape(away->getControlPoints());
      image->notifyChangedStrokes(image->getStrokeIndex(line));
    }
    fills.takeAfter(image);
    const Fills after = fillsOf(image);
    ASSERT_NE(after, before);
    for (const TRegionId &id : bridgedBefore) EXPECT_TRUE(holds(fills.before(), id)) << "before";
    const std::vector<TRegionId> bridgedAfter = atAPieceOfNoLength(image);
    ASSERT_FALSE(bridgedAfter.empty());
    for (const TRegionId &id : bridgedAfter) EXPECT_TRUE(holds(fills.after(), id)) << "after";
    TUndoManager::manager()->add(undo);
    undoAndRedoTwice(image, before, after);
  }
}

namespace {

// Random drawings and steps for the comparison with whole fill lists.
class RandomSteps {
public:
  explicit RandomSteps(unsigned seed) : m_random(seed) {}

  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(m_random); }
  int below(int n) { return int(m_random() % unsigned(n)); }

  // A stroke as a hand draws it: a line, an arc, a loop closed (or nearly,
  // or overshooting) or a scribble, in the square [-60, 60]^2.
  TStroke *stroke() {
    const TPointD c(uniform(-50, 50), uniform(-50, 50));
    const double r = uniform(4, 30), thick = below(4) == 0 ? uniform(0.5, 4) : 1;
    std::vector<TPointD> pts;
    switch (below(4)) {
    case 0:
      pts = {c, c + TPointD(uniform(-60, 60), uniform(-60, 60))};
      break;
    case 1: {  // a loop from 330 to 400 degrees round
      const double a0 = uniform(0, 6.28), turn = uniform(330, 400) * M_PI / 180;
      for (int i = 0; i <= 24; ++i) {
        const double a = a0 + turn * i / 24;
        pts.push_back(c + r * TPointD(std::cos(a), std::sin(a)));
      }
      break;
    }
    case 2: {  // an arc
      const double a0 = uniform(0, 6.28), turn = uniform(60, 300) * M_PI / 180;
      for (int i = 0; i <= 12; ++i) {
        const double a = a0 + turn * i / 12;
        pts.push_back(c + r * TPointD(std::cos(a), std::sin(a)));
      }
      break;
    }
    default:  // a scribble
      pts.push_back(c);
      for (int i = 0; i < 6; ++i) pts.push_back(pts.back() + TPointD(uniform(-25, 25), uniform(-25, 25)));
    }
    return polyline(pts, thick);
  }

  // The stroke's points moved: shifted, or one of them dragged.
  std::vector<TThickPoint> reshaped(const TStroke *s) {
    std::vector<TThickPoint> pts = s->getControlPoints();
    const TPointD d(uniform(-15, 15), uniform(-15, 15));
    if (below(2)) {
      for (TThickPoint &p : pts) p = TThickPoint(p.x + d.x, p.y + d.y, p.thick);
    } else {
      TThickPoint &p = pts[below(int(pts.size()))];
      p = TThickPoint(p.x + 2 * d.x, p.y + 2 * d.y, p.thick);
    }
    return pts;
  }

  TStroke *anyStroke(const TVectorImageP &image) { return image->getStroke(below(image->getStrokeCount())); }

private:
  std::mt19937 m_random;
};

}  // namespace

// Random strokes drawn with the pen and reshaped (one stroke, or several in
// one gesture of a few moves) on drawings of many filled regions; after each
// undo and redo the fills are those before (after) the step, and giving the
// drawing the whole fill lists of that side changes nothing: the records act
// as records of every fill did. KOV_EDITFILLS_SEEDS sets how many drawings.
TEST_F(EditFillsTest, RandomStepsRestoreFillsAsWholeFillListsDo) {
  const char *env = std::getenv("KOV_EDITFILLS_SEEDS");
  const int seeds = env ? std::max(1, std::atoi(env)) : 12;
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    makeScene(1);
    RandomSteps random{unsigned(seed)};
    TVectorImageP image = currentVectorImage();
    for (int i = 0, n = 10 + random.below(20); i < n; ++i) image->addStroke(random.stroke(), false);
    fillAll(image);
    struct Step {
      Fills before, after;
      RegionStyles wholeBefore, wholeAfter;
    };
    std::vector<Step> steps;
    // After each undo (redo), the fills of that side; then those the whole
    // list gives.
    auto check = [&](const Step &s, bool after, const char *what) {
      const Fills got = fillsOf(image);
      EXPECT_EQ(got, after ? s.after : s.before) << what;
      restoreRegionStyles(image, after ? s.wholeAfter : s.wholeBefore);
      EXPECT_EQ(fillsOf(image), got) << what << ": the whole fill list gives other fills";
    };
    for (int k = 0; k < 12 && !HasFailure(); ++k) {
      Step s;
      saveAllRegionStyles(image, &s.wholeBefore);
      s.before = fillsOf(image);
      const int kind = random.below(3);
      if (kind == 0) {
        EditFills fills(image);
        TStroke *added = random.stroke();
        image->addStroke(added, true);
        TUndoManager::manager()->add(new UndoPencil(added, std::move(fills)));
      } else {
        std::vector<TStroke *> strokes{random.anyStroke(image)};
        if (kind == 2)
          for (int more = random.below(3); more > 0; --more) {
            TStroke *other = random.anyStroke(image);
            if (std::find(strokes.begin(), strokes.end(), other) == strokes.end()) strokes.push_back(other);
          }
        TUndo *undo = kind == 1 ? static_cast<TUndo *>(new UndoModifyStrokeAndPaint(strokes[0]))
                                : static_cast<TUndo *>(new UndoModifyListStroke(strokes));
        // A gesture of a few moves, each with its region update.
        for (int move = 1 + random.below(3); move > 0; --move) {
          std::vector<int> indices;
          for (TStroke *stroke : strokes) {
            stroke->reshape(random.reshaped(stroke));
            indices.push_back(image->getStrokeIndex(stroke));
          }
          image->notifyChangedStrokes(indices);
        }
        TUndoManager::manager()->add(undo);
      }
      saveAllRegionStyles(image, &s.wholeAfter);
      s.after = fillsOf(image);
      steps.push_back(s);
      ASSERT_TRUE(TUndoManager::manager()->undo());
      check(s, false, "undone");
      ASSERT_TRUE(TUndoManager::manager()->redo());
      check(s, true, "redone");
    }
    for (size_t k = steps.size(); k-- > 0 && !HasFailure();) {
      ASSERT_TRUE(TUndoManager::manager()->undo());
      check(steps[k], false, "undone in turn");
    }
    for (size_t k = 0; k < steps.size() && !HasFailure(); ++k) {
      ASSERT_TRUE(TUndoManager::manager()->redo());
      check(steps[k], true, "redone in turn");
    }
  }
}

// Seeded sequences of edits by the vector tools, undone and redone through
// the tools' own records: the drawing comes back byte for byte, fills
// included, at every step.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "bendertool.h"
#include "cuttertool.h"
#include "edittest.h"
#include "erasertool.h"
#include "filltool.h"
#include "joinertool.h"
#include "levelarrowtool.h"
#include "pentool.h"
#include "tregion.h"

using namespace tooltest;
using namespace edittest;

namespace {

TMouseEvent at(const TPointD &world) {
  return TMouseEvent(TPoint(int(std::lround(world.x + 100)), int(std::lround(world.y + 100))), 255, 1);
}

enum Tool { Pen, Fill, Eraser, Cutter, Joiner, Bender, LevelArrow };

class Edits {
public:
  Edits(int seed, FakeViewer *viewer, std::vector<Tool> tools) : m_rng(seed), m_viewer(viewer), m_tools(tools) {}

  TPointD point() { return TPointD(coord(m_rng), coord(m_rng)); }

  // One edit by a tool picked at random; answers the tool's name.
  std::string edit() {
    TVectorImageP image = currentVectorImage();
    switch (m_tools[m_rng() % m_tools.size()]) {
    case Pen: {
      select<PenTool>("T_Pen");
      TPointD p = point(), d(coord(m_rng) / 4, coord(m_rng) / 4);
      drag({p, p + d, p + 2 * d + TPointD(d.y, -d.x) * 0.5, p + 3 * d});
      return "pen";
    }
    case Fill:
      select<FillTool>("T_Fill");
      TApplication::instance()->setCurrentStyleIndex(2 + m_rng() % 4);
      drag({point()});
      return "fill";
    case Eraser: {
      EraserTool *eraser = select<EraserTool>("T_Eraser");
      eraser->setPixelSize2(1);
      eraser->onEnter();
      TPointD p = point();
      drag({p, p + TPointD(8, 3), p + TPointD(16, 0)});
      return "eraser";
    }
    case Cutter: {
      TTool *cutter = select<CutterTool>("T_Cutter");
      TStroke *s = image->getStroke(int(m_rng() % std::max(1, image->getStrokeCount())));
      if (!s) return "cutter (nothing)";
      TPointD p = s->getPoint(0.1 + 0.8 * unit(m_rng));
      cutter->mouseMove(p, pressure(0));
      drag({p});
      return "cutter";
    }
    case Joiner: {
      // Two free ends within reach, or a stroke's own ends.
      TTool *joiner = select<JoinerTool>("T_Joiner");
      std::vector<std::pair<TPointD, TPointD>> pairs;
      std::vector<TPointD> ends;
      for (int i = 0; i < image->getStrokeCount(); ++i) {
        TStroke *s = image->getStroke(i);
        if (s->isSelfLoop()) continue;
        ends.push_back(s->getControlPoint(0));
        ends.push_back(s->getControlPoint(s->getControlPointCount() - 1));
      }
      for (size_t a = 0; a < ends.size(); ++a)
        for (size_t b = a + 1; b < ends.size(); ++b)
          if (tdistance(ends[a], ends[b]) < 25) pairs.push_back({ends[a], ends[b]});
      if (pairs.empty()) return "joiner (nothing)";
      auto [from, to] = pairs[m_rng() % pairs.size()];
      joiner->mouseMove(from, pressure(0));
      drag({from, to});
      return "joiner";
    }
    case Bender: {
      BenderTool *bender = select<BenderTool>("T_Bender");
      bender->onActivate();
      bender->setPixelSize(1);
      TPointD pivot = point(), b = pivot + TPointD(0, 60);
      bender->leftButtonDown(pivot, pressure(255));
      bender->leftButtonUp(pivot, pressure(255));
      TToolManager::instance()->lockCurrentTool();
      bender->leftButtonDown(b, pressure(255));
      for (double dx : {1.0, 20.0, 30.0, 40.0}) bender->leftButtonDrag(b + TPointD(dx, -dx / 4), pressure(255));
      TToolManager::instance()->unlockCurrentTool();
      bender->leftButtonUp(b + TPointD(40, -10), pressure(255));
      return "bender";
    }
    case LevelArrow: {
      LevelArrowTool *arrow = select<LevelArrowTool>("T_LevelArrow");
      arrow->onActivate();
      arrow->setPixelSize(1);
      std::vector<TPointD> path{{0, 0}, {3, 1}, {double(m_rng() % 20) - 10, double(m_rng() % 20) - 10}};
      TToolManager::instance()->lockCurrentTool();
      arrow->leftButtonDown(path.front(), at(path.front()));
      for (size_t i = 1; i < path.size(); ++i) arrow->leftButtonDrag(path[i], at(path[i]));
      TToolManager::instance()->unlockCurrentTool();
      arrow->leftButtonUp(path.back(), at(path.back()));
      return "level arrow";
    }
    }
    return "";
  }

private:
  template <class Tool>
  Tool *select(const std::string &name) {
    Tool *tool = selectTool<Tool>(name, m_viewer);
    EXPECT_NE(tool, nullptr) << name;
    return tool;
  }

  std::mt19937 m_rng;
  std::uniform_real_distribution<double> coord{-60, 60}, unit{0, 1};
  FakeViewer *m_viewer;
  std::vector<Tool> m_tools;
};

// Put after each edit: a step of no effect that, undone or redone, checks
// the drawing is the one the edits left at that point, and names the first
// one that is not.
class Checkpoint final : public TUndo {
public:
  Checkpoint(const std::string &expected, const std::string &place, std::string *firstWrong)
      : m_expected(expected), m_place(place), m_firstWrong(firstWrong) {}
  int getSize() const override { return int(sizeof(*this) + m_expected.capacity()); }
  void undo() const override { check("undo"); }
  void redo() const override { check("redo"); }

private:
  void check(const char *what) const {
    if (m_firstWrong->empty() && drawingBytes(currentVectorImage()) != m_expected)
      *m_firstWrong = std::string(what) + " back to the drawing after " + m_place;
  }

  std::string m_expected, m_place;
  std::string *m_firstWrong;
};

}  // namespace

TEST(ToolUndo, RandomEditsUndoAndRedoExactly) {
  FakeViewer viewer;
  for (int seed = 1; seed <= 40; ++seed) {
    makeScene(1);
    TVectorImageP image = currentVectorImage();
    addSplitSquare(image);
    image->addStroke(square(-30, 50, 10, 80));
    image->addStroke(segment(20, 50, 60, 90));
    image->fill(TPointD(-10, 65), 4);
    const std::string start = drawingBytes(image);
    Edits edits(seed, &viewer, {Pen, Fill, Eraser, Cutter, Joiner, Bender, LevelArrow});
    std::string log, firstWrong;
    for (int i = 0; i < 30; ++i) {
      log += edits.edit() + ", ";
      TUndoManager::manager()->add(new Checkpoint(drawingBytes(currentVectorImage()), log, &firstWrong));
    }
    const std::string end = drawingBytes(image);
    while (TUndoManager::manager()->undo()) {
    }
    EXPECT_TRUE(drawingBytes(currentVectorImage()) == start) << "seed " << seed << ": undo all: " << log;
    EXPECT_EQ(firstWrong, "") << "seed " << seed;
    firstWrong.clear();
    while (TUndoManager::manager()->redo()) {
    }
    EXPECT_TRUE(drawingBytes(currentVectorImage()) == end) << "seed " << seed << ": redo all: " << log;
    EXPECT_EQ(firstWrong, "") << "seed " << seed;
  }
  TToolManager::instance()->setCurrentTool("T_Pen");
}

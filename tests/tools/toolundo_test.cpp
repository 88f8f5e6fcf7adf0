// Seeded sequences of edits by the vector tools and the film strip's frame
// commands, undone and redone through their own records: every drawing of
// the level comes back byte for byte, fills and control points included, at
// every step. KOV_TOOLUNDO_SEEDS sets how many sequences run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "bendertool.h"
#include "cuttertool.h"
#include "edittest.h"
#include "erasertool.h"
#include "filmstripselection.h"
#include "filltool.h"
#include "joinertool.h"
#include "levelarrowtool.h"
#include "magnettool.h"
#include "pentool.h"
#include "selectioncommands.h"
#include "smoothertool.h"
#include "strokearrowtool.h"
#include "strokepointtool.h"
#include "texttool.h"
#include "thicknesstool.h"
#include "tregion.h"

using namespace tooltest;
using namespace edittest;

namespace {

TMouseEvent at(const TPointD &world) {
  return TMouseEvent(TPoint(int(std::lround(world.x + 100)), int(std::lround(world.y + 100))), 255, 1);
}

enum Tool {
  Pen, Fill, Eraser, Cutter, Joiner, Bender, LevelArrow, Move, Rotate, Scale, Mirror, Nudge, Delete, Paste,
  Smoother, Thickness, StrokePoint, Magnet, Text, Frames
};

TDataP &clipboard() {
  static TDataP data;
  return data;
}

// A gesture of the tool through the points, at full pressure.
void gesture(TTool *tool, const std::vector<TPointD> &points) {
  TToolManager::instance()->lockCurrentTool();
  tool->leftButtonDown(points.front(), pressure(255));
  for (size_t i = 1; i < points.size(); ++i) tool->leftButtonDrag(points[i], pressure(255));
  TToolManager::instance()->unlockCurrentTool();
  tool->leftButtonUp(points.back(), pressure(255));
}

class Edits {
public:
  Edits(int seed, FakeViewer *viewer, std::vector<Tool> tools) : m_rng(seed), m_viewer(viewer), m_tools(tools) {}

  TPointD point() { return TPointD(coord(m_rng), coord(m_rng)); }

  // One edit by a tool picked at random; answers the tool's name.
  std::string edit() {
    TVectorImageP image = currentVectorImage();
    const Tool tool = m_tools[m_rng() % m_tools.size()];
    switch (tool) {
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
    case Move:
    case Rotate:
    case Scale:
    case Mirror:
    case Nudge:
    case Delete:
    case Paste:
      return strokeSelectionEdit(image, tool);
    case Smoother:
    case Thickness:
    case StrokePoint:
    case Magnet:
      return reshapeEdit(image, tool);
    case Frames:
      return frameEdit();
    case Text: {
      // Written by the click outside, which opens an empty box; Escape
      // closes that one.
      TextTool *text = select<TextTool>("T_Text");
      text->onActivate();
      if (!text->areFontsAvailable()) return "text (no fonts)";
      auto *size = dynamic_cast<TEnumProperty *>(text->getProperties(0)->getProperty("W_ToolOptions_Size"));
      size->setValue(L"36");
      text->onPropertyChanged("W_ToolOptions_Size");
      text->leftButtonDown(point(), TMouseEvent());
      text->keyDown('A' + int(m_rng() % 26), 0, TPoint());
      text->leftButtonDown(TPointD(500, 500), TMouseEvent());
      text->keyDown(27, 0, TPoint());
      return "text";
    }
    }
    return "";
  }

private:
  // A stroke's point picked at random; false when the drawing has none.
  bool pointOnStroke(const TVectorImageP &image, TPointD &p) {
    if (image->getStrokeCount() == 0) return false;
    TStroke *s = image->getStroke(int(m_rng() % image->getStrokeCount()));
    p = s->getPoint(0.1 + 0.8 * unit(m_rng));
    return true;
  }

  // A film-strip command on two to four frames of the level.
  std::string frameEdit() {
    TXshLevel *xl = TApplication::instance()->getXsheet()->getCell(0, 1).m_level.getPointer();
    if (!xl || !xl->getLevel() || xl->getLevel()->getFrameCount() < 2) return "frames (nothing)";
    FilmStripSelection frames;
    frames.setLevel(xl);
    std::vector<TFrameId> ids;
    for (const auto &entry : *xl->getLevel()) ids.push_back(entry.first);
    const size_t first = m_rng() % (ids.size() - 1), count = std::min(ids.size() - first, size_t(2 + m_rng() % 3));
    for (size_t k = first; k < first + count; ++k) frames.select(ids[k], true);
    switch (m_rng() % 6) {
    case 0: frames.reverseFrames(); return "reverse";
    case 1: frames.swingFrames(); return "swing";
    case 2: frames.stepFrames(2); return "step 2";
    case 3: frames.eachFrames(2); return "each 2";
    case 4: frames.inbetweenFrames(); return "inbetween";
    default: frames.duplicateCurrentFrame(); return "duplicate";
    }
  }

  std::string strokeSelectionEdit(const TVectorImageP &image, Tool tool) {
    StrokeArrowTool *arrow = select<StrokeArrowTool>("T_StrokeArrow");
    arrow->onActivate();
    arrow->setPixelSize(1);
    arrow->getSameStyleOption().setValue(false);
    if (image->getStrokeCount() == 0) return "stroke selection (nothing)";
    TSelection::makeCurrent(&arrow->getSelection());
    // One to three strokes.
    const int count = 1 + int(m_rng() % 3);
    for (int k = 0; k < count; ++k) arrow->selectStroke(int(m_rng() % image->getStrokeCount()), k > 0);
    if (arrow->getSelection().isEmpty()) arrow->selectStroke(0, false);
    arrow->updateSelectionBox();
    const TRectD b = arrow->getSelectionBox();
    const TPointD c((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2), d(coord(m_rng) / 2, coord(m_rng) / 2);
    const TMouseEvent plain(TPoint(0, 0), 255, TMouseEvent::LeftButton);
    auto handleDrag = [&](const std::vector<TPointD> &points) {
      arrow->mouseMove(points.front(), plain);
      arrow->leftButtonDown(points.front(), plain);
      for (size_t i = 1; i < points.size(); ++i) arrow->leftButtonDrag(points[i], plain);
      arrow->leftButtonUp(points.back(), plain);
    };
    switch (tool) {
    case Move:
      handleDrag({c, c + d * 0.5, c + d});
      return "move";
    case Rotate: {
      const TPointD corner(b.x1, b.y1);
      const double r = std::sqrt(norm2(corner - c)), a0 = std::atan2(corner.y - c.y, corner.x - c.x);
      const double turn = (unit(m_rng) - 0.5) * M_PI;
      std::vector<TPointD> arc;
      for (int k = 0; k <= 6; ++k) arc.push_back(c + r * TPointD(std::cos(a0 + turn * k / 6), std::sin(a0 + turn * k / 6)));
      handleDrag(arc);
      return "rotate";
    }
    case Scale: {
      const TPointD corner(b.x0, b.y0);
      const double k = 0.5 + unit(m_rng);
      handleDrag({corner, c + (corner - c) * (1 + k) * 0.5, c + (corner - c) * k});
      return "scale";
    }
    case Mirror:
      handleDrag({m_rng() % 2 ? TPointD(b.x0, c.y) : TPointD(c.x, b.y0)});
      return "mirror";
    case Nudge:
      for (int k = 0, n = 1 + int(m_rng() % 3); k < n; ++k) arrow->keyDown(18 + int(m_rng() % 4), 0, TPoint());
      return "nudge";
    case Delete:
      DeleteCommand().execute();
      return "delete";
    default:
      CopyCommand().execute();
      PasteCommand().execute();
      return "paste";
    }
  }

  std::string reshapeEdit(const TVectorImageP &image, Tool tool) {
    TPointD p;
    const TPointD d(coord(m_rng) / 4, coord(m_rng) / 4);
    switch (tool) {
    case Smoother: {
      SmootherTool *smoother = select<SmootherTool>("T_Smoother");
      smoother->onActivate();
      smoother->setPixelSize(1);
      if (!pointOnStroke(image, p)) return "smoother (nothing)";
      std::vector<TPointD> rub;
      for (int k = 0; k < 4; ++k) rub.push_back(p + (k % 2 ? d : -d));
      gesture(smoother, rub);
      return "smoother";
    }
    case Thickness: {
      ModifyThicknessTool *thickness = select<ModifyThicknessTool>("T_ModifyThickness");
      thickness->onActivate();
      thickness->setPixelSize(1);
      if (!pointOnStroke(image, p)) return "thickness (nothing)";
      gesture(thickness, {p, p + TPointD(0, d.y / 2), p + TPointD(0, d.y)});
      return "thickness";
    }
    case StrokePoint: {
      ModifyStrokeTool *point = select<ModifyStrokeTool>("T_ModifyStroke");
      point->onActivate();
      point->setPixelSize(1);
      if (!pointOnStroke(image, p)) return "stroke point (nothing)";
      gesture(point, {p, p + d * 0.5, p + d});
      return "stroke point";
    }
    default: {
      WarpTool *magnet = select<WarpTool>("T_Warp");
      magnet->onActivate();
      magnet->onEnter();
      magnet->setPixelSize(1);
      if (!pointOnStroke(image, p)) return "magnet (nothing)";
      p = p + TPointD(coord(m_rng), coord(m_rng)) / 10;
      gesture(magnet, {p, p + d * 0.5, p + d});
      return "magnet";
    }
    }
  }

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

// The drawing as a fresh load of its level file stores it: the regions in
// the order a computation from scratch lists them, which an edit's history
// does not change.
std::string drawing(const TVectorImageP &image) {
  TPliLevel level = TPli::decode(drawingBytes(image));
  return TPli::encode(level);
}

// The same for every frame of the level in column 1.
std::string levelDrawings() {
  std::string out;
  if (TXshLevel *xl = TApplication::instance()->getXsheet()->getCell(0, 1).m_level.getPointer())
    for (const auto &[fid, image] : *xl->getLevel())
      out += std::to_string(fid.getNumber()) + (image ? drawing(TVectorImageP(image)) : std::string()) + "|";
  return out;
}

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
    if (m_firstWrong->empty() && levelDrawings() != m_expected)
      *m_firstWrong = std::string(what) + " back to the drawing after " + m_place;
  }

  std::string m_expected, m_place;
  std::string *m_firstWrong;
};

}  // namespace

TEST(ToolUndo, RandomEditsUndoAndRedoExactly) {
  useDejaVuOnly();
  FakeViewer viewer;
  setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
  const char *seeds = std::getenv("KOV_TOOLUNDO_SEEDS");
  const int seedCount = seeds ? std::max(1, std::atoi(seeds)) : 40;
  for (int seed = 1; seed <= seedCount; ++seed) {
    makeScene(3);
    TVectorImageP image = currentVectorImage();
    addSplitSquare(image);
    image->addStroke(square(-30, 50, 10, 80));
    image->addStroke(segment(20, 50, 60, 90));
    image->fill(TPointD(-10, 65), 4);
    // Frames 2 and 3 hold copies of the first drawing, moved.
    for (int f = 2; f <= 3; ++f) {
      TVectorImageP copy(image->clone());
      copy->transform(TTranslation(8 * f, -5 * f));
      TApplication::instance()->getXsheet()->getCell(0, 1).getLevel()->getLevel()->setFrame(TFrameId(f), copy);
    }
    const std::string start = levelDrawings();
    Edits edits(seed, &viewer,
                {Pen, Fill, Eraser, Cutter, Joiner, Bender, LevelArrow, Move, Rotate, Scale, Mirror, Nudge, Delete,
                 Paste, Smoother, Thickness, StrokePoint, Magnet, Text, Frames});
    std::string log, firstWrong;
    for (int i = 0; i < 30; ++i) {
      log += edits.edit() + ", ";
      TUndoManager::manager()->add(new Checkpoint(levelDrawings(), log, &firstWrong));
    }
    const std::string end = levelDrawings();
    while (TUndoManager::manager()->undo()) {
    }
    EXPECT_TRUE(levelDrawings() == start) << "seed " << seed << ": undo all: " << log;
    EXPECT_EQ(firstWrong, "") << "seed " << seed << ": " << log;
    firstWrong.clear();
    while (TUndoManager::manager()->redo()) {
    }
    EXPECT_TRUE(levelDrawings() == end) << "seed " << seed << ": redo all: " << log;
    EXPECT_EQ(firstWrong, "") << "seed " << seed << ": " << log;
  }
  TSelection::makeCurrent(nullptr);
  TToolManager::instance()->setCurrentTool("T_Pen");
}

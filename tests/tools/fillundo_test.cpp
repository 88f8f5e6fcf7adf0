// Each tool's step on filled drawings, undone and redone through its own
// record: the level comes back exactly as it was before the step (and after
// it), every stroke, id and region fill included, and each drawing's
// regions are those a computation of its strokes from scratch finds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "bendertool.h"
#include "cuttertool.h"
#include "edittest.h"
#include "joinertool.h"
#include "levelarrowtool.h"
#include "pentool.h"
#include "primitivetool.h"
#include "selectioncommands.h"
#include "strokearrowtool.h"
#include "texttool.h"
#include "thicknesstool.h"
#include "tregion.h"
#include "tstringtable.h"

using namespace tooltest;
using namespace edittest;

namespace {

TDataP &clipboard() {
  static TDataP data;
  return data;
}

// A region with its fill (unless `withFill` is false), id, area and
// outline to the last bit, then its sub-regions.
std::string exactRegion(const TRegion *r, bool withFill) {
  char text[64];
  std::snprintf(text, sizeof text, "(%d %d %a %d %a", r->getId().strokeId, r->getId().direction,
                r->getIdParameter(), withFill ? r->getStyle() : 0, r->getArea());
  std::string out = text;
  for (const TPointD &p : r->getOutline()) {
    std::snprintf(text, sizeof text, " %a,%a", p.x, p.y);
    out += text;
  }
  for (int i = 0; i < r->getSubregionCount(); ++i) out += exactRegion(r->getSubregion(i), withFill);
  return out + ")";
}

std::string exactRegions(const TVectorImageP &image, bool withFill = true) {
  std::string out;
  for (int i = 0; i < image->getRegionCount(); ++i) out += exactRegion(image->getRegion(i), withFill);
  return out;
}

// Every frame of the level in column 1: its file bytes (strokes, ids,
// control points, fills) and its regions as the drawing holds them.
std::string levelState() {
  std::string out;
  TXshLevel *xl = TApplication::instance()->getXsheet()->getCell(0, 1).m_level.getPointer();
  for (const auto &[fid, image] : *xl->getLevel()) {
    out += "frame " + std::to_string(fid.getNumber()) + "\n";
    if (TVectorImageP vi = image) out += drawingBytes(vi) + "\n" + exactRegions(vi) + "\n";
  }
  return out;
}

// The regions of each drawing differ from a computation from scratch.
std::string notAsFromScratch() {
  std::string out;
  TXshLevel *xl = TApplication::instance()->getXsheet()->getCell(0, 1).m_level.getPointer();
  for (const auto &[fid, image] : *xl->getLevel()) {
    TVectorImageP vi = image;
    if (!vi || !vi->isComputedRegionAlmostOnce()) continue;
    TVectorImageP fresh(new TVectorImage());
    for (int i = 0; i < vi->getStrokeCount(); ++i) fresh->addStroke(new TStroke(*vi->getStroke(i)), false);
    fresh->findRegions();
    // Fills aside: those come from the history.
    if (exactRegions(vi, false) != exactRegions(fresh, false)) out += " frame " + std::to_string(fid.getNumber());
  }
  return out;
}

void goTo(int row) {
  TApplication::instance()->setCurrentCell(row, 1);
  TApplication::instance()->updateCurrentImage();
}

const TMouseEvent kPlain(TPoint(0, 0), 255, TMouseEvent::LeftButton);

class FillUndoTest : public ::testing::Test {
protected:
  void SetUp() override {
    useDejaVuOnly();
    setClipboardAccess({[] { return clipboard(); }, [](const TDataP &d) { clipboard() = d; }});
    clipboard() = TDataP();
    // Frame 1: a square split in two (filled 2 and 3), a filled square above
    // it and a free segment; frame 2 the same, moved.
    makeScene(2);
    TVectorImageP image = currentVectorImage();
    addSplitSquare(image);
    image->addStroke(square(-30, 50, 10, 80));
    image->addStroke(segment(20, 50, 60, 90));
    image->fill(TPointD(-10, 65), 4);
    TVectorImageP copy(image->clone());
    copy->transform(TTranslation(16, -10));
    TApplication::instance()->getXsheet()->getCell(0, 1).getLevel()->getLevel()->setFrame(TFrameId(2), copy);
  }
  void TearDown() override {
    TSelection::makeCurrent(nullptr);
    TToolManager::instance()->setCurrentTool("T_Pen");
  }

  template <class Tool>
  Tool *use(const std::string &name) {
    TToolManager::instance()->setCurrentTool("T_Pen");
    Tool *tool = selectTool<Tool>(name, &m_viewer);
    EXPECT_NE(tool, nullptr) << name;
    return tool;
  }

  // The stroke selection holding the strokes at the indices.
  StrokeArrowTool *selectStrokes(const std::vector<int> &indices) {
    auto *arrow = use<StrokeArrowTool>("T_StrokeArrow");
    arrow->onActivate();
    arrow->setPixelSize(1);
    arrow->getSameStyleOption().setValue(false);
    TSelection::makeCurrent(&arrow->getSelection());
    for (size_t k = 0; k < indices.size(); ++k) arrow->selectStroke(indices[k], k > 0);
    arrow->updateSelectionBox();
    return arrow;
  }
  static void handleDrag(StrokeArrowTool *arrow, const std::vector<TPointD> &points) {
    arrow->mouseMove(points.front(), kPlain);
    arrow->leftButtonDown(points.front(), kPlain);
    for (size_t i = 1; i < points.size(); ++i) arrow->leftButtonDrag(points[i], kPlain);
    arrow->leftButtonUp(points.back(), kPlain);
  }
  // The selected strokes turned about their box's centre by the corner
  // handle.
  void rotate(const std::vector<int> &indices, double degrees) {
    StrokeArrowTool *arrow = selectStrokes(indices);
    const TRectD b = arrow->getSelectionBox();
    const TPointD c((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2), corner(b.x1, b.y1);
    const double r = std::sqrt(norm2(corner - c)), a0 = std::atan2(corner.y - c.y, corner.x - c.x);
    std::vector<TPointD> arc;
    for (int k = 0; k <= 6; ++k) {
      const double a = a0 + degrees * M_PI / 180 * k / 6;
      arc.push_back(c + r * TPointD(std::cos(a), std::sin(a)));
    }
    handleDrag(arrow, arc);
  }
  void scale(const std::vector<int> &indices, double k) {
    StrokeArrowTool *arrow = selectStrokes(indices);
    const TRectD b = arrow->getSelectionBox();
    const TPointD c((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2), corner(b.x0, b.y0);
    handleDrag(arrow, {corner, c + (corner - c) * (1 + k) * 0.5, c + (corner - c) * k});
  }
  void move(const std::vector<int> &indices, const TPointD &d) {
    StrokeArrowTool *arrow = selectStrokes(indices);
    const TRectD b = arrow->getSelectionBox();
    const TPointD c((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
    handleDrag(arrow, {c, c + d * 0.5, c + d});
  }
  void mirror(const std::vector<int> &indices) {
    StrokeArrowTool *arrow = selectStrokes(indices);
    const TRectD b = arrow->getSelectionBox();
    handleDrag(arrow, {TPointD(b.x0, (b.y0 + b.y1) / 2)});
  }
  void erase(const std::vector<int> &indices) {
    selectStrokes(indices);
    DeleteCommand().execute();
  }
  // The copy put on the clipboard as Ctrl+C does, without its undo step.
  void copyAndPaste(const std::vector<int> &indices) {
    setClipboardData(selectStrokes(indices)->getSelection().copy());
    PasteCommand().execute();
  }
  void fill(const TPointD &p, int style) {
    use<TTool>("T_Fill");
    TApplication::instance()->setCurrentStyleIndex(style);
    drag({p});
  }
  void type(const TPointD &p, char c) {
    auto *text = use<TextTool>("T_Text");
    text->onActivate();
    auto *size = dynamic_cast<TEnumProperty *>(text->getProperties(0)->getProperty("W_ToolOptions_Size"));
    size->setValue(L"36");
    text->onPropertyChanged("W_ToolOptions_Size");
    text->leftButtonDown(p, TMouseEvent());
    text->keyDown(c, 0, TPoint());
    text->leftButtonDown(TPointD(500, 500), TMouseEvent());
    text->keyDown(27, 0, TPoint());
  }
  void pen(const std::vector<TPointD> &points) {
    use<PenTool>("T_Pen");
    drag(points);
  }
  void rectangle(const TPointD &from, const TPointD &to) {
    auto *shapes = use<PrimitiveTool>("T_Primitive");
    shapes->getShapeType().setValue(TStringTable::translate("W_ToolOptions_ShapeRect"));
    shapes->onPropertyChanged("W_ToolOptions_ShapeType");
    drag({from, (from + to) * 0.5, to});
  }
  void join(const TPointD &from, const TPointD &to) {
    auto *joiner = use<JoinerTool>("T_Joiner");
    joiner->mouseMove(from, pressure(0));
    drag({from, to});
  }
  void cut(const TPointD &p) {
    auto *cutter = use<CutterTool>("T_Cutter");
    cutter->mouseMove(p, pressure(0));
    drag({p});
  }
  void bend(const TPointD &pivot) {
    auto *bender = use<BenderTool>("T_Bender");
    bender->onActivate();
    bender->setPixelSize(1);
    const TPointD b = pivot + TPointD(0, 60);
    bender->leftButtonDown(pivot, pressure(255));
    bender->leftButtonUp(pivot, pressure(255));
    TToolManager::instance()->lockCurrentTool();
    bender->leftButtonDown(b, pressure(255));
    for (double dx : {1.0, 20.0, 30.0, 40.0}) bender->leftButtonDrag(b + TPointD(dx, -dx / 4), pressure(255));
    TToolManager::instance()->unlockCurrentTool();
    bender->leftButtonUp(b + TPointD(40, -10), pressure(255));
  }
  void levelArrow(const TPointD &to) {
    auto *arrow = use<LevelArrowTool>("T_LevelArrow");
    arrow->onActivate();
    arrow->setPixelSize(1);
    const std::vector<TPointD> path{{0, 0}, {3, 1}, to};
    auto at = [](const TPointD &p) { return TMouseEvent(TPoint(int(p.x + 100), int(p.y + 100)), 255, 1); };
    TToolManager::instance()->lockCurrentTool();
    arrow->leftButtonDown(path.front(), at(path.front()));
    for (size_t i = 1; i < path.size(); ++i) arrow->leftButtonDrag(path[i], at(path[i]));
    TToolManager::instance()->unlockCurrentTool();
    arrow->leftButtonUp(path.back(), at(path.back()));
  }
  void thicken(const TPointD &p) {
    auto *thickness = use<ModifyThicknessTool>("T_ModifyThickness");
    thickness->onActivate();
    thickness->setPixelSize(1);
    TToolManager::instance()->lockCurrentTool();
    thickness->leftButtonDown(p, pressure(255));
    thickness->leftButtonDrag(p + TPointD(0, 5), pressure(255));
    thickness->leftButtonDrag(p + TPointD(0, 10), pressure(255));
    TToolManager::instance()->unlockCurrentTool();
    thickness->leftButtonUp(p + TPointD(0, 10), pressure(255));
  }

  // Runs the steps, then undoes and redoes them one at a time: each undo
  // gives back the level as it was before its step, each redo as it was
  // after it, and the regions always are those of a computation from
  // scratch.
  void expectExactUndoAndRedo(const std::vector<std::pair<std::string, std::function<void()>>> &steps) {
    std::vector<std::string> states{levelState()};
    for (const auto &[what, step] : steps) {
      step();
      states.push_back(levelState());
      ASSERT_NE(states.back(), states[states.size() - 2]) << what << " changed nothing";
      EXPECT_EQ(notAsFromScratch(), "") << "after " << what;
    }
    for (size_t k = steps.size(); k-- > 0;) {
      ASSERT_TRUE(TUndoManager::manager()->undo()) << steps[k].first;
      EXPECT_TRUE(levelState() == states[k]) << "undo of " << steps[k].first;
      EXPECT_EQ(notAsFromScratch(), "") << "undo of " << steps[k].first;
    }
    for (size_t k = 0; k < steps.size(); ++k) {
      ASSERT_TRUE(TUndoManager::manager()->redo()) << steps[k].first;
      EXPECT_TRUE(levelState() == states[k + 1]) << "redo of " << steps[k].first;
    }
  }

  FakeViewer m_viewer;
};

// Two strokes deleted and two scaled in frame 1, frame 2's splitters turned
// by -100 degrees, a fill in frame 1, an "o" typed and a one-point pen dot
// away from every region in frame 2.
TEST_F(FillUndoTest, SixStepsOnASplitSquareUndoOneByOne) {
  expectExactUndoAndRedo({
      {"delete", [&] { erase({2, 3}); }},
      {"scale", [&] { scale({0, 1}, 0.7); }},
      {"rotate", [&] { goTo(1); rotate({1, 3}, -100); }},
      {"fill", [&] { goTo(0); fill(TPointD(10, 5), 5); }},
      {"text", [&] { goTo(1); type(TPointD(10, -20), 'o'); }},
      {"pen dot", [&] { pen({TPointD(-90, -90)}); }},
  });
}

// Each tool's step on the level left by the steps above.
TEST_F(FillUndoTest, EachToolsStepUndoesToTheFillsBeforeIt) {
  const std::vector<std::pair<std::string, std::function<void()>>> setup = {
      {"delete", [&] { erase({3}); }},
      {"rotate", [&] { goTo(1); rotate({1, 3}, -100); }},
      {"text", [&] { type(TPointD(10, -20), 'o'); }},
  };
  const std::pair<std::string, std::function<void()>> steps[] = {
      {"pen dot", [&] { pen({TPointD(-90, -90)}); }},
      {"pen stroke across the square",
       [&] { pen({TPointD(-70, 10), TPointD(-20, 12), TPointD(30, 8), TPointD(80, 10)}); }},
      {"rectangle across the square", [&] { rectangle(TPointD(-10, -70), TPointD(50, 0)); }},
      {"text over the splitter", [&] { type(TPointD(0, -10), 'o'); }},
      {"joiner", [&] { join(TPointD(-45, 20), TPointD(-30, 40)); }},
      {"cutter", [&] { cut(TPointD(-24, 20)); }},
      {"level arrow", [&] { levelArrow(TPointD(7, -4)); }},
      {"bender", [&] { bend(TPointD(16, -60)); }},
      {"mirror", [&] { mirror({1}); }},
      {"move", [&] { move({0}, TPointD(9, 14)); }},
      {"rotate", [&] { rotate({0}, 35); }},
      {"scale", [&] { scale({1, 2}, 0.6); }},
      {"thickness", [&] { thicken(TPointD(-24, 20)); }},
      {"paste", [&] { copyAndPaste({0, 1}); }},
      {"delete", [&] { erase({1}); }},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.first);
    SetUp();
    auto all = setup;
    all.push_back(step);
    expectExactUndoAndRedo(all);
    TearDown();
  }
}

}  // namespace

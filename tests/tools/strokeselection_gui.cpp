// The stroke selection tool in a real level viewer, driven by XTest with the
// shell's clipboard keys: a click selects (the grey box on screen), a drag
// moves, the rotation and mirror handles act, Ctrl+C then Ctrl+V twice,
// Delete, each undone by Ctrl+Z; a paste into another frame and a paste of
// copied exposure-sheet cells.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imagedata.h"
#include "selectioncommands.h"
#include "strokearrowtool.h"
#include "tobserverregistry.h"
#include "tooltest.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tvectorpalette.h"
#include "viewergui.h"
#include "xshcellselection.h"

namespace {

using namespace viewergui;

TViewer *g_viewer = nullptr;

// The pane around a viewer repaints it on stage changes.
class Repainter final : public TChangeObserver, public TChangeObserverT<TStageChange> {
public:
  void onChange(const TStageChange &) override {
    if (g_viewer) g_viewer->invalidate();
  }
};

// "MI_Undo" as the shell binds it.
struct UndoAction final : TGenericCommandAction {
  void execute() override {
    TUndoManager::manager()->undo();
    notifyStageChange();
  }
  TGenericCommandAction *clone() const override { return new UndoAction(); }
};

TVectorImageP drawing() { return tooltest::currentVectorImage(); }
int strokes() { return drawing() ? drawing()->getStrokeCount() : -1; }
TRectD box(int i) { return drawing()->getStroke(i)->getBBox(); }

StrokeArrowTool *tool() { return dynamic_cast<StrokeArrowTool *>(TToolManager::instance()->getCurrentTool()); }

std::string selected() {
  std::string out;
  if (StrokeArrowTool *t = tool())
    for (int i : t->getSelection().getIndices()) out += std::to_string(i) + " ";
  return out;
}

// Pixels are read one pixel off the centre lines, which a selected stroke
// shows stippled black and white.

// The strokes' blue, edges smoothed.
bool isBlue(uint32_t rgb) { return (rgb & 0xff) >= 0xc0 && (rgb >> 16) < 0x60 && ((rgb >> 8) & 0xff) < 0x60; }

// Whether the selection box's grey crosses the column x between y0 and y1.
bool greyOnColumn(double x, double y0, double y1) {
  for (double y = y0; y <= y1; ++y)
    if (at(g_viewer, TPointD(x, y)) == 0x7f7f7f) return true;
  return false;
}

Step until(std::function<bool()> condition) { return condition; }

Step keys(KeySym sym, std::vector<KeySym> modifiers = {}) {
  return [sym, modifiers] {
    tap(sym, modifiers);
    return true;
  };
}

void keyEvent(KeySym sym, bool down) {
  XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), sym), down ? True : False, CurrentTime);
  flushX();
}

// Ctrl with a key: the program reads Ctrl when it handles the key, so Ctrl
// stays held until the key's effect is seen.
void addCtrlKey(std::vector<Step> &steps, KeySym sym, std::function<bool()> done) {
  steps.push_back([sym] {
    keyEvent(XK_Control_L, true);
    keyEvent(sym, true);
    keyEvent(sym, false);
    return true;
  });
  steps.push_back(done);
  steps.push_back([] {
    keyEvent(XK_Control_L, false);
    return true;
  });
}

Step act(std::function<void()> action) {
  return [action] {
    action();
    return true;
  };
}

}  // namespace

TEST(StrokeSelectionInAViewer, SelectsTransformsAndPastesWithUndo) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static Repainter repainter;
    static XshCellSelection cells;
    static int blue = 0, red = 0;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(2);
      TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
      blue = palette->addStyle(TPixelRGBM32(0, 0, 255));
      red = palette->addStyle(TPixelRGBM32(255, 0, 0));
      TVectorImageP image = drawing();
      image->setPalette(palette);
      TVectorImageP(TApplication::instance()->getXsheet()->getCell(1, 1).getImage())->setPalette(palette);
      auto add = [&](std::vector<TThickPoint> points) {
        auto *stroke = new TStroke(points);
        stroke->setStyle(blue);
        image->addStroke(stroke);
      };
      add({{60, 60, 2}, {100, 60, 2}, {140, 60, 2}, {140, 100, 2}, {140, 140, 2}, {100, 140, 2},
           {60, 140, 2}, {60, 100, 2}, {60, 60, 2}});
      add({{-150, -100, 2}, {-100, -100, 2}, {-50, -100, 2}});
      add({{-150, 60, 2}, {-100, 100, 2}, {-50, 140, 2}});
      image->findRegions();
      image->fill(TPointD(100, 100), red);
      TObserverRegistry::instance()->attach(&repainter);
      const char *const accelerators[][2] = {
          {"Ctrl+C", "MI_Copy"}, {"Ctrl+V", "MI_Paste"}, {"Delete", "MI_Clear"}, {"Ctrl+Z", "MI_Undo"}};
      for (const auto &a : accelerators) TMainshell::setAccelerator(a[0], a[1]);
      TGuiCommand("MI_Undo").setAction(new UndoAction());
      g_viewer = makeViewer(&s);
    };
    std::vector<Step> &steps = shell.steps;
    steps = viewerShown(&g_viewer);
    // The tool's key, with the pointer over the work area.
    steps.push_back(moveStep(&g_viewer, TPointD(300, -250)));
    steps.push_back(keys(XK_s));
    steps.push_back(until([] { return TToolManager::instance()->getCurrentToolName() == "T_StrokeArrow"; }));
    steps.push_back(act([] { record("greyBefore", greyOnColumn(-120, -106, -94)); }));

    // A click selects the horizontal stroke and shows its grey box.
    addDrag(steps, &g_viewer, {{-100, -100}});
    steps.push_back(until([] { return selected() == "1 "; }));
    steps.push_back(until([] { return greyOnColumn(-120, -106, -94); }));

    // A drag moves it 40 up (pressed away from the handles of the thin box).
    addDrag(steps, &g_viewer, {{-130, -100}, {-130, -90}, {-130, -75}, {-130, -60}});
    steps.push_back(until([] { return std::lround(box(1).y0 - -102) == 40; }));
    steps.push_back(until([] { return isBlue(at(g_viewer, TPointD(-100, -61))); }));
    steps.push_back(act([] { record("movedAway", hex(at(g_viewer, TPointD(-100, -100)))); }));

    // The rotation handle at the box's top-right corner turns it upright.
    steps.push_back(act([] {
      const TRectD b = box(1);
      const TPointD c((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2), corner(b.x1, b.y1);
      const double r = std::sqrt(norm2(corner - c)), a0 = std::atan2(corner.y - c.y, corner.x - c.x);
      std::vector<TPointD> arc;
      for (int k = 0; k <= 9; ++k) arc.push_back(c + r * TPointD(std::cos(a0 + k * M_PI / 18), std::sin(a0 + k * M_PI / 18)));
      std::vector<Step> drag;
      addDrag(drag, &g_viewer, arc);
      shell.steps.insert(shell.steps.begin() + long(shell.step), drag.begin(), drag.end());
    }));
    steps.push_back(until([] { return box(1).getLx() < 10 && box(1).getLy() > 90; }));
    // Ctrl+Z undoes the turn, then the move.
    addCtrlKey(steps, XK_z, [] { return box(1).getLy() < 10; });
    addCtrlKey(steps, XK_z, [] { return std::lround(box(1).y0) == -102; });
    steps.push_back(until([] { return isBlue(at(g_viewer, TPointD(-100, -101))); }));

    // The left-middle handle mirrors the diagonal at once; Ctrl+Z undoes it.
    addDrag(steps, &g_viewer, {{-100, 100}});
    steps.push_back(until([] { return selected() == "2 "; }));
    steps.push_back(act([] { record("diagonalBefore", isBlue(at(g_viewer, TPointD(-140, 70)))); }));
    steps.push_back(act([] {
      const TRectD b = box(2);
      std::vector<Step> click;
      addDrag(click, &g_viewer, {TPointD(b.x0, (b.y0 + b.y1) / 2)});
      shell.steps.insert(shell.steps.begin() + long(shell.step), click.begin(), click.end());
    }));
    steps.push_back(until([] { return std::lround(drawing()->getStroke(2)->getControlPoint(0).x) == -50; }));
    steps.push_back(until([] { return at(g_viewer, TPointD(-140, 70)) == 0xffffff; }));
    addCtrlKey(steps, XK_z, [] { return std::lround(drawing()->getStroke(2)->getControlPoint(0).x) == -150; });
    steps.push_back(until([] { return isBlue(at(g_viewer, TPointD(-140, 70))); }));

    // Ctrl+C on the filled square, Ctrl+V twice: copies 10 and 20 right and
    // down; Ctrl+Z twice takes them away.
    addDrag(steps, &g_viewer, {{60, 100}});
    steps.push_back(until([] { return selected() == "0 "; }));
    addCtrlKey(steps, XK_c, [] { return dynamic_cast<ImageData *>(getClipboardData().getPointer()) != nullptr; });
    addCtrlKey(steps, XK_v, [] { return strokes() == 4; });
    addCtrlKey(steps, XK_v, [] { return strokes() == 5 && selected() == "4 "; });
    steps.push_back(act([] { record("secondCopyBox", std::to_string(std::lround(box(4).x0 - box(0).x0)) + "," +
                                                        std::to_string(std::lround(box(4).y0 - box(0).y0))); }));
    steps.push_back(until([] { return isBlue(at(g_viewer, TPointD(161, 60))); }));
    addCtrlKey(steps, XK_z, [] { return strokes() == 4; });
    addCtrlKey(steps, XK_z, [] { return strokes() == 3; });
    steps.push_back(until([] { return at(g_viewer, TPointD(161, 60)) == 0xffffff; }));

    // Delete takes the horizontal stroke; Ctrl+Z puts it back, the fill
    // kept.
    addDrag(steps, &g_viewer, {{-100, -100}});
    steps.push_back(until([] { return selected() == "1 "; }));
    steps.push_back(keys(XK_Delete));
    steps.push_back(until([] { return strokes() == 2 && at(g_viewer, TPointD(-100, -100)) == 0xffffff; }));
    addCtrlKey(steps, XK_z, [] { return strokes() == 3 && isBlue(at(g_viewer, TPointD(-100, -101))); });
    steps.push_back(act([] {
      record("fillAfterUndo", hex(at(g_viewer, TPointD(100, 100))));
      // The next frame, as the exposure sheet makes it current.
      TApplication::instance()->setCurrentCell(1, 1);
      notifyStageChange();
    }));

    // Ctrl+V into the empty frame: the square with its fill; Ctrl+Z.
    steps.push_back(until([] { return strokes() == 0; }));
    addDrag(steps, &g_viewer, {{300, -250}});
    addCtrlKey(steps, XK_v, [] { return strokes() == 1; });
    steps.push_back(until([] { return at(g_viewer, TPointD(100, 100)) == 0xff0000; }));
    addCtrlKey(steps, XK_z, [] { return strokes() == 0 && at(g_viewer, TPointD(100, 100)) == 0xffffff; });

    // Cells copied in the exposure sheet paste as strokes.
    steps.push_back(act([] {
      cells.selectCell(0, 1);
      TSelection::makeCurrent(&cells);
      CopyCommand().execute();
    }));
    addDrag(steps, &g_viewer, {{300, -250}});
    addCtrlKey(steps, XK_v, [] { return strokes() == 3 && selected() == "0 1 2 "; });
    steps.push_back(until([] { return at(g_viewer, TPointD(100, 100)) == 0xff0000; }));
    steps.push_back(until([] { return isBlue(at(g_viewer, TPointD(-100, -101))); }));
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["greyBefore"], "0");
  EXPECT_EQ(run["movedAway"], "ffffff");
  EXPECT_EQ(run["diagonalBefore"], "1");
  EXPECT_EQ(run["secondCopyBox"], "20,-20");
  EXPECT_EQ(run["fillAfterUndo"], "ff0000");
}

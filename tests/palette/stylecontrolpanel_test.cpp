// The style editor pane without windows, on a fake clock: drags that write
// the palette at every step, the undo steps of finished edits and the
// palette changes sent to the viewers.
#include "palettetest.h"

#include "stylecontrolpanel.h"
#include "tobserverregistry.h"

namespace {

using namespace palettetest;

struct PaletteChanges final : TChangeObserver, TChangeObserverT<TPaletteChange> {
  int count = 0;
  PaletteChanges() { TObserverRegistry::instance()->attach(this); }
  ~PaletteChanges() override { TObserverRegistry::instance()->detach(this); }
  void onChange(const TPaletteChange &) override { ++count; }
};

struct StyleEditor : Scene {
  std::unique_ptr<TStyleControlPanel> pane;
  MyStyleControl *control = nullptr;
  int now = 0, armedAt = -1;
  void SetUp() override {
    Scene::SetUp();
    pane = std::make_unique<TStyleControlPanel>(nullptr, "P_StyleControl", 0);
    control = pane->getStyleControl();
    pane->activate();
  }
  void TearDown() override {
    pane.reset();
    Scene::TearDown();
  }
  // The clock moves on; the control's timer ticks when its 100 ms are up.
  void advance(int ms) {
    now += ms;
    if (control->isTimerRunning() && armedAt < 0) armedAt = now - ms;
    if (armedAt >= 0 && now - armedAt >= 100) {
      control->onTimer(now - armedAt);
      armedAt = -1;
    }
  }
  // A drag of the colour from one grey to another, a step every 20 ms,
  // ending with the release.
  void drag(int from, int to, int ms) {
    for (int t = 0; t <= ms; t += 20) {
      int v = from + (to - from) * t / ms;
      control->getController()->setColor(TPixelRGBM32(v, v, v), true);
      if (control->isTimerRunning() && armedAt < 0) armedAt = now;
      advance(20);
    }
    control->getController()->setColor(TPixelRGBM32(to, to, to), false);
    if (control->isTimerRunning() && armedAt < 0) armedAt = now;
  }
  int undoSteps() {
    int steps = 0;
    while (TUndoManager::manager()->undo()) ++steps;
    return steps;
  }
};

TEST_F(StyleEditor, ASliderDragIsOneUndoStepBackToTheColourBeforeIt) {
  TApplication::instance()->setCurrentStyleIndex(30);
  const TPixelRGBM32 before = colourOf(30);
  PaletteChanges changes;
  bool modified = TObserverRegistry::instance()->isSceneModified();
  EXPECT_FALSE(modified) << "showing a style marks nothing";
  drag(10, 200, 2000);
  EXPECT_EQ(colourOf(30), TPixelRGBM32(200, 200, 200));
  advance(100);  // the last change reaches the viewers too
  EXPECT_LE(changes.count, 21);
  EXPECT_GE(changes.count, 19);
  EXPECT_TRUE(TObserverRegistry::instance()->isSceneModified());
  EXPECT_FALSE(control->isTimerRunning());
  EXPECT_EQ(undoSteps(), 1);
  EXPECT_EQ(colourOf(30), before);
  TUndoManager::manager()->redo();
  EXPECT_EQ(colourOf(30), TPixelRGBM32(200, 200, 200));
}

TEST_F(StyleEditor, EachFinishedEditIsAStepAndAnotherCurrentStyleIsSavedWhenMadeCurrent) {
  TApplication::instance()->setCurrentStyleIndex(30);
  const TPixelRGBM32 first = colourOf(30), second = colourOf(40);
  drag(10, 50, 200);
  drag(50, 90, 200);
  // Another style made current, edited after an edit of the first.
  TApplication::instance()->setCurrentStyleIndex(40);
  drag(0, 120, 200);
  EXPECT_EQ(colourOf(40), TPixelRGBM32(120, 120, 120));
  TUndoManager::manager()->undo();
  EXPECT_EQ(colourOf(40), second);
  EXPECT_EQ(colourOf(30), TPixelRGBM32(90, 90, 90));
  TUndoManager::manager()->undo();
  EXPECT_EQ(colourOf(30), TPixelRGBM32(50, 50, 50));
  TUndoManager::manager()->undo();
  EXPECT_EQ(colourOf(30), first);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(StyleEditor, ThePaneShowsTheCurrentStyleWhenItsRoomIsShownAgain) {
  pane->deactivate();
  EXPECT_EQ(TObserverRegistry::instance()->getAttachmentCount(pane.get()), 0);
  TApplication::instance()->setCurrentStyleIndex(33);
  EXPECT_EQ(control->getCurrentStyleIndex(), 22);
  pane->activate();
  pane->activate();
  EXPECT_EQ(control->getCurrentStyleIndex(), 33);
  EXPECT_EQ(TObserverRegistry::instance()->getAttachmentCount(pane.get()), 2);
  EXPECT_EQ(control->getLastSavedStyle()->getMainColor(), colourOf(33));
  // An id outside the palette is edited (and undone) as style 4.
  TApplication::instance()->setCurrentStyleIndex(5000);
  const TPixelRGBM32 four = colourOf(4);
  int styles = palette()->getStyleCount();
  drag(0, 60, 100);
  EXPECT_EQ(colourOf(4), TPixelRGBM32(60, 60, 60));
  TUndoManager::manager()->undo();
  EXPECT_EQ(colourOf(4), four);
  EXPECT_EQ(palette()->getStyleCount(), styles);
}

}  // namespace

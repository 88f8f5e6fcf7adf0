// Parameter edits of effects as undo steps, driven the way the effect
// parameter view drives them: phase 0 at the press, phase 1 per drag step
// (dragging on, undo manager off), phase 2 at the end (the value at the press
// put back silently, then the final value set).
#include "tparamundomanager.h"

#include <gtest/gtest.h>

#include "tdoubleparam.h"
#include "tfx.h"
#include "tnotanimatableparam.h"
#include "tpixelparam.h"
#include "tspectrumparam.h"
#include "tundo.h"

namespace {

// The undo manager is one object for the whole process. It is emptied before each test, so that an
// undo() returning false proves the test made no further steps, and afterwards, so that no step
// reaches a later test.
class ParamUndo : public ::testing::Test {
protected:
  void SetUp() override { TUndoManager::manager()->reset(); }
  void TearDown() override { TUndoManager::manager()->reset(); }
};

// Changes the value without leaving an undo step: the undo manager is taken off the parameter's
// observers for the one call, while other observers still hear a change marked as dragging. It has
// to be put back afterwards, or finish() would record nothing.
void dragStep(const TDoubleParamP &p, double frame, double value) {
  p->enableDragging(true);
  p->removeObserver(TParamUndoManager::instance());
  p->setValue(frame, value, false);
  p->addObserver(TParamUndoManager::instance());
  p->enableDragging(false);
}

// Makes one step that spans the whole drag. A step takes its old value from just before the
// change, which by now would be the last drag value. For a drag from 20 to 30 that ends at 31, 20
// is first put back silently, so the recorded change runs from 20 to 31 and not from 30.
void finish(const TDoubleParamP &p, double frame, double atPress, double value) {
  p->enableNotification(false);
  p->setValue(frame, atPress, false);
  p->enableNotification(true);
  p->setValue(frame, value, false);
}

TEST_F(ParamUndo, ADragIsOneStep) {
  TFxP fx(TFx::create("blurFx"));
  TDoubleParamP value(fx->getParam("value"));
  const double atPress = value->getValue(0, true);
  for (double v : {21.0, 25.0, 30.0}) dragStep(value, 0, v);
  finish(value, 0, atPress, 31);
  EXPECT_EQ(value->getValue(0), 31);

  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(value->getValue(0), atPress);
  EXPECT_FALSE(TUndoManager::manager()->undo());  // the drag steps left nothing
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(value->getValue(0), 31);
}

TEST_F(ParamUndo, TypedValueAfterAClickIsOneStep) {
  TFxP fx(TFx::create("fadeFx"));
  TDoubleParamP value(fx->getParam("value"));
  // No drag came before, so putting back the value at the press changes nothing, and the step runs
  // from 50 to 75.
  finish(value, 0, value->getValue(0, true), 75);  // phase 0, then phase 2
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(value->getValue(0), 50);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(ParamUndo, UndoRestoresTheWholeValueOfEveryKind) {
  TFxP fx(TFx::create("linearGradientFx"));
  TIntEnumParamP curve(fx->getParam("curve"));
  TSpectrumParamP colours(fx->getParam("colors"));
  TDoubleParamP period(fx->getParam("period"));
  curve->setValue(2, false);
  colours->addKey(0.5, TPixelD(1, 0, 0));
  // The edited colour belongs to a key inside the spectrum, yet it must give a step of its own.
  colours->getColor(0)->setValueD(0, TPixelD(0, 0, 1));  // as the colour picker does
  period->setKeyframe(TDoubleKeyframe(10, 500));

  // Four edits on three parameters, undone in reverse order; each must have made exactly one step
  // for the values below to be the original ones.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(curve->getValue(), 0);
  EXPECT_EQ(colours->getKeyCount(), 2);
  EXPECT_EQ(colours->getColor(0)->getValueD(0), TPixelD(0, 0, 0));
  EXPECT_EQ(period->getKeyframeCount(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(curve->getValue(), 2);
  EXPECT_EQ(colours->getKeyCount(), 3);
  EXPECT_EQ(colours->getColor(0)->getValueD(0), TPixelD(0, 0, 1));
  EXPECT_EQ(period->getValue(10), 500);
}

TEST_F(ParamUndo, PixelDragOfASetIsOneStep) {
  TFxP fx(TFx::create("colorCardFx"));
  TPixelParamP colour(fx->getParam("color"));
  const TPixelD atPress = colour->getValueD(0);
  // The same sequence as dragStep() and finish(), written out for a colour: its channels change
  // together and must not become separate steps.
  for (double g : {0.1, 0.2, 0.3}) {
    colour->enableDragging(true);
    colour->removeObserver(TParamUndoManager::instance());
    colour->setValueD(0, TPixelD(g, g, g), false);
    colour->addObserver(TParamUndoManager::instance());
    colour->enableDragging(false);
  }
  colour->enableNotification(false);
  colour->setValueD(0, atPress, false);
  colour->enableNotification(true);
  colour->setValueD(0, TPixelD(0.4, 0.4, 0.4), false);
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(colour->getValueD(0), atPress);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(ParamUndo, UndoTellsObserversWithoutMakingNewSteps) {
  struct Counter final : TFxObserver {
    int changes = 0;
    void onChange(const TFxChange &) override { ++changes; }
  } counter;
  TFxP fx(TFx::create("invertFx"));
  fx->addObserver(&counter);
  TBoolParamP matte(fx->getParam("matte"));
  matte->setValue(true, false);
  EXPECT_TRUE(TUndoManager::manager()->undo());
  EXPECT_FALSE(matte->getValue());
  // One change from the edit and one from the undo. If the undo were recorded as a new edit, it
  // would discard the redo step that is used next.
  EXPECT_EQ(counter.changes, 2);
  EXPECT_TRUE(TUndoManager::manager()->redo());  // the undo did not drop the redo
  EXPECT_TRUE(matte->getValue());
  fx->removeObserver(&counter);
}

TEST_F(ParamUndo, ParametersOutsideEffectsMakeNoSteps) {
  TDoubleParamP channel(new TDoubleParam(0));  // a pegbar channel, say
  // Parameters obtained from an effect already have the undo manager listening; this one was made
  // directly, so nobody records the edit.
  channel->setValue(0, 5);
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

}  // namespace

/*
 * Checks parameters on their own, without an effect around them: notification, compound
 * parameters, enum items and colour gradients. An edit goes through a setter, and the parameter
 * then hands its observers a TParamChange with the state before and after, which Recorder stores
 * for later inspection. Compound parameters report an edit made on them as one change and pass on
 * edits made directly on a member. Rejected input is expected to throw TException.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tdoubleparam.h"
#include "texception.h"
#include "tnotanimatableparam.h"
#include "tpixelparam.h"
#include "tpointparam.h"
#include "tspectrumparam.h"

namespace {

struct Recorder final : TParamObserver {
  std::vector<TParamChange> changes;
  void onChange(const TParamChange &change) override { changes.push_back(change); }
};

TEST(TParamObservers, ChangeCarriesValuesBeforeAndAfter) {
  TDoubleParamP p(new TDoubleParam(1));
  Recorder r;
  p->addObserver(&r);
  // A second registration must not double the notifications; the size check below finds one
  // change.
  p->addObserver(&r);  // once only
  p->setValue(4, 3);
  ASSERT_EQ(r.changes.size(), 1u);
  const TParamChange &c = r.changes[0];
  EXPECT_EQ(c.m_param, p.getPointer());
  EXPECT_EQ(c.m_frame, 4);
  EXPECT_FALSE(c.m_dragging);
  EXPECT_FALSE(c.m_undoing);
  // The edit was made at frame 4 but is read at frame 0: without keyframes the value holds for
  // every frame. Before and after are separate parameter objects, so they still show 1 and 3
  // later.
  EXPECT_EQ(TDoubleParamP(c.m_before)->getValue(0), 1);
  EXPECT_EQ(TDoubleParamP(c.m_after)->getValue(0), 3);
}

TEST(TParamObservers, DraggingUndoingAndSilentChangesAreMarked) {
  TDoubleParamP p(new TDoubleParam(0));
  Recorder r;
  p->addObserver(&r);
  p->enableDragging(true);
  p->setValue(0, 1);
  p->enableDragging(false);
  // The third argument marks the change as part of an undo; it does not alter how the value is
  // set.
  p->setValue(0, 2, true);
  p->enableNotification(false);
  // Set without telling anyone: the value becomes 3, yet the recorder stays at two changes.
  p->setValue(0, 3);
  p->enableNotification(true);
  ASSERT_EQ(r.changes.size(), 2u);
  EXPECT_TRUE(r.changes[0].m_dragging);
  EXPECT_TRUE(r.changes[1].m_undoing);
  EXPECT_EQ(p->getValue(0), 3);

  p->removeObserver(&r);
  p->setValue(0, 4);
  EXPECT_EQ(r.changes.size(), 2u);
}

TEST(TParamObservers, AnObserverMayRemoveItselfWhileTold) {
  struct Leaver final : TParamObserver {
    TParam *param;
    int calls = 0;
    void onChange(const TParamChange &) override {
      ++calls;
      // This alters the observer list while the parameter is still going through it. If a's
      // removal shifted the list under the loop, b would be skipped and its count would be 0.
      param->removeObserver(this);
    }
  };
  TBoolParamP p(new TBoolParam(false));
  Leaver a, b;
  // Must be set before the first edit, because onChange uses the pointer.
  a.param = b.param = p.getPointer();
  p->addObserver(&a);
  p->addObserver(&b);
  p->setValue(true);
  p->setValue(false);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
}

TEST(TParamSets, SetOperationsAreToldOnceAndMemberEditsForwarded) {
  TPixelParamP colour(new TPixelParam(TPixelD(1, 0, 0, 1)));
  Recorder r;
  colour->addObserver(&r);
  colour->setValueD(2, TPixelD(0, 0.5, 2, 1));
  ASSERT_EQ(r.changes.size(), 1u);
  // All channels are set in one call, but there is one change and it names the colour itself. An
  // edit through a member, as below, names that member instead.
  EXPECT_EQ(r.changes[0].m_param, colour.getPointer());
  EXPECT_EQ(TPixelParamP(r.changes[0].m_before)->getValueD(0), TPixelD(1, 0, 0, 1));
  EXPECT_EQ(colour->getValueD(2), TPixelD(0, 0.5, 1, 1));  // blue clamped to 1

  colour->getGreen()->setValue(0, 0.25);  // through a member
  ASSERT_EQ(r.changes.size(), 2u);
  EXPECT_EQ(r.changes[1].m_param, colour->getGreen().getPointer());

  colour->enableDragging(true);
  // The dragging state is passed down to the members, so their own changes carry it too.
  EXPECT_TRUE(colour->getRed()->isDragging());
  colour->enableDragging(false);
  EXPECT_FALSE(colour->getRed()->isDragging());
}

TEST(TParamSets, ClonesAreDeepAndCopyTakesValues) {
  TPointParamP point(new TPointParam(TPointD(1, 2)));
  TPointParamP clone(point->clone());
  ASSERT_TRUE(clone);
  clone->setValue(0, TPointD(5, 6));
  EXPECT_EQ(point->getValue(0), TPointD(1, 2));
  point->copy(*clone);
  EXPECT_EQ(point->getValue(0), TPointD(5, 6));
  // Copying needs the same kind of source: neither another compound parameter nor a plain double
  // will do.
  EXPECT_THROW(point->copy(TPixelParam()), TException);
  EXPECT_THROW(point->copy(TDoubleParam()), TException);
}

TEST(TEnumParam, AcceptsOnlyItsItems) {
  TIntEnumParamP quality(new TIntEnumParam(0));
  quality->addItem(0, "PU_Flash_Low");
  quality->addItem(1, "PU_Flash_Medium");
  quality->addItem(2, "PU_Flash_High");
  ASSERT_EQ(quality->getItemCount(), 3);
  int value;
  std::string name;
  quality->getItem(2, value, name);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(name, "PU_Flash_High");
  quality->setValue(1, false);
  EXPECT_EQ(quality->getValue(), 1);
  EXPECT_THROW(quality->setValue(7, false), TException);
  // The refused 7 has left the earlier value in place.
  EXPECT_EQ(quality->getValue(), 1);
  EXPECT_THROW(quality->getItem(3, value, name), TException);
  // Handles test the kind like dynamic_cast.
  TParamP asParam(quality);
  EXPECT_TRUE(TIntEnumParamP(asParam));
  EXPECT_FALSE(TBoolParamP(asParam));
  EXPECT_FALSE(TDoubleParamP(asParam));
}

TEST(TSpectrum, BlendsPremultipliedBetweenSortedKeys) {
  TSpectrum s({{1, TPixelD(0, 0, 1, 1)}, {0, TPixelD(1, 0, 0, 1)}});
  // The keys were given in the order 1, 0, so red here shows that they are sorted. Positions
  // outside the keys take the colour of the nearest one.
  EXPECT_EQ(s.getValue(-1), TPixelRGBM32(255, 0, 0, 255));
  // Halfway, each channel is 0.5 * 255 = 127.5, rounded to 128.
  EXPECT_EQ(s.getValue(0.5), TPixelRGBM32(128, 0, 128, 255));
  EXPECT_EQ(s.getValue(2), TPixelRGBM32(0, 0, 255, 255));
  TSpectrum fade({{0, TPixelD(1, 1, 1, 1)}, {1, TPixelD(0, 0, 0, 0)}});
  // With premultiplied blending, colour and alpha fall together, so white at half opacity is 128
  // in all four channels.
  EXPECT_EQ(fade.getValue(0.5), TPixelRGBM32(128, 128, 128, 128));
  EXPECT_EQ(TSpectrum().getValue(0.5), TPixelRGBM32());
}

TEST(TSpectrumParam, KeysAreAnimatableAndEditable) {
  TSpectrumParamP sp(new TSpectrumParam({{0, TPixelD(0, 0, 0, 1)}, {1, TPixelD(1, 1, 1, 1)}}));
  Recorder r;
  sp->addObserver(&r);
  ASSERT_EQ(sp->getKeyCount(), 2);
  TPixelParamP firstColour = sp->getColor(0);
  ASSERT_TRUE(firstColour);

  sp->addKey(0.5, TPixelD(1, 0, 0, 1));
  EXPECT_EQ(sp->getKeyCount(), 3);
  EXPECT_EQ(sp->getValue(0).getValue(0.5), TPixelRGBM32(255, 0, 0, 255));
  sp->setValue(0, 2, 1.5, TPixelD(0, 1, 0, 1));
  // The position asked for was 1.5, but key positions end at 1.
  EXPECT_EQ(sp->getPosition(2)->getValue(0), 1);  // clamped
  sp->removeKey(2);
  EXPECT_EQ(sp->getKeyCount(), 2);
  // Adding, setting and removing a key count once each, even though setting touches both position
  // and colour.
  EXPECT_EQ(r.changes.size(), 3u);
  EXPECT_THROW(sp->removeKey(5), TException);

  // A key colour edited directly (the colour picker does this) is forwarded.
  firstColour->setValueD(0, TPixelD(0, 0, 1, 1));
  EXPECT_EQ(r.changes.size(), 4u);
  EXPECT_EQ(sp->getValue(0).getValue(0), TPixelRGBM32(0, 0, 255, 255));

  // Copying a gradient with more keys keeps the existing key objects.
  TSpectrumParam three({{0, TPixelD()}, {0.5, TPixelD()}, {1, TPixelD()}});
  sp->copy(three);
  EXPECT_EQ(sp->getKeyCount(), 3);
  EXPECT_EQ(sp->getColor(0), firstColour);
  EXPECT_EQ(sp->getPosition(1)->getValue(0), 0.5);
}

}  // namespace

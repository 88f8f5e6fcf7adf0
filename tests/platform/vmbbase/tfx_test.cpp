/*
 * Exercises TFx from both ends: the catalogue of effect kinds, and the parameters and observers of
 * a created effect. Ids filled in by listFxs go to create, the result is held in a TFxP, and its
 * parameters are reached by index or by name, then through typed handles that stay empty when the
 * kind differs. An edit made on a parameter travels up to the observers of the effect that owns
 * it, where FxRecorder counts it.
 */
#include "tfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tdoubleparam.h"
#include "texception.h"
#include "tnotanimatableparam.h"
#include "tpixelparam.h"
#include "tpointparam.h"
#include "tspectrumparam.h"

namespace {

struct FxRecorder final : TFxObserver {
  int changes = 0;
  std::vector<std::string> added, removed;
  void onChange(const TFxChange &c) override {
    ++changes;
    EXPECT_NE(c.m_paramChange, nullptr);
  }
  void onChange(const TFxParamAdded &c) override { added.push_back(c.m_paramName); }
  void onChange(const TFxParamRemoved &c) override { removed.push_back(c.m_paramName); }
};

TEST(TFx, ListsKindsInIdOrderWithHiddenFlags) {
  // The vector starts with a stale entry to show that listFxs replaces the contents instead of
  // appending; the last check counts no "junk" left.
  std::vector<TFxInfo> fxs{{"junk", false}};
  TFx::listFxs(fxs);
  ASSERT_GE(fxs.size(), 10u);
  EXPECT_TRUE(std::is_sorted(fxs.begin(), fxs.end(),
                             [](const TFxInfo &a, const TFxInfo &b) { return a.m_id < b.m_id; }));
  auto column = std::find_if(fxs.begin(), fxs.end(), [](auto &i) { return i.m_id == "columnFx"; });
  ASSERT_NE(column, fxs.end());
  EXPECT_TRUE(column->m_isHidden);
  EXPECT_EQ(std::count_if(fxs.begin(), fxs.end(), [](auto &i) { return i.m_id == "junk"; }), 0);
}

TEST(TFx, CreatesEveryKindByIdAndNothingForAnUnknownId) {
  EXPECT_EQ(TFx::create("noSuchFx"), nullptr);
  EXPECT_EQ(TFx::create(""), nullptr);
  std::vector<TFxInfo> fxs;
  TFx::listFxs(fxs);
  std::set<std::string> kinds;
  int hiddenParams = 0;
  for (const TFxInfo &info : fxs) {
    TFxP fx(TFx::create(info.m_id));
    ASSERT_TRUE(fx) << info.m_id;
    EXPECT_EQ(fx->getFxId(), info.m_id);
    for (int i = 0; i < fx->getParamCount(); ++i) {
      TParamP p = fx->getParam(i);
      // Looking a parameter up by index and by its own name must lead to the same object, which
      // also means that no earlier parameter may carry the same name.
      EXPECT_EQ(fx->getParam(fx->getParamName(i)), p);
      hiddenParams += fx->isParamHidden(i);
      if (TDoubleParamP(p)) kinds.insert("double");
      if (TPixelParamP(p)) kinds.insert("pixel");
      if (TIntEnumParamP(p)) kinds.insert("enum");
      if (TBoolParamP(p)) kinds.insert("bool");
      if (TPointParamP(p)) kinds.insert("point");
      if (TSpectrumParamP(p)) kinds.insert("spectrum");
    }
  }
  // The parameter view has a row for each of these kinds.
  EXPECT_EQ(kinds, (std::set<std::string>{"double", "pixel", "enum", "bool", "point", "spectrum"}));
  EXPECT_GE(hiddenParams, 1);
}

TEST(TFx, EffectsAreIndependentAndRangesAreSet) {
  TFxP a(TFx::create("blurFx")), b(TFx::create("blurFx"));
  TDoubleParamP va(a->getParam("value")), vb(b->getParam("value"));
  ASSERT_TRUE(va && vb);
  va->setValue(0, 55);
  // The second blur still has its default of 20 after the first was set to 55, so two effects of
  // one kind share no parameter objects.
  EXPECT_EQ(vb->getValue(0), 20);
  double min, max, step;
  EXPECT_TRUE(va->getValueRange(min, max, step));
  TFxP motion(TFx::create("motionBlurFx"));
  // A false result means the parameter has no limits.
  EXPECT_FALSE(TDoubleParamP(motion->getParam("angle"))->getValueRange(min, max, step));
  // blurFx has one parameter, so index 1 is already past the end. Bad indices throw, while an
  // unknown name gives an empty handle.
  EXPECT_THROW(a->getParam(1), TException);
  EXPECT_THROW(a->getParamName(-1), TException);
  EXPECT_FALSE(a->getParam("nothing"));
}

TEST(TFx, ObserversHearParameterEditsAndParameterListChanges) {
  TFxP fx(TFx::create("radialGradientFx"));
  FxRecorder r;
  fx->addObserver(&r);
  TPointParamP(fx->getParam("center"))->setValue(0, TPointD(3, 4));
  TSpectrumParamP(fx->getParam("colors"))->getColor(0)->setValueD(0, TPixelD(1, 0, 0));
  // One change for the point, although it has two coordinates, and one for the key colour, which
  // lies a level deeper inside the spectrum.
  EXPECT_EQ(r.changes, 2);

  TDoubleParamP extra(new TDoubleParam(1));
  fx->addParam("extra", extra);
  EXPECT_THROW(fx->addParam("extra", TDoubleParamP(new TDoubleParam)), TException);
  extra->setValue(0, 2);
  fx->removeParam("extra");
  fx->removeParam("extra");  // gone: nothing
  // The handle keeps the parameter alive after its removal. The total is therefore 3: the two
  // edits above and the change of `extra` to 2, but not this one.
  extra->setValue(0, 3);     // no longer the effect's
  EXPECT_EQ(r.added, std::vector<std::string>{"extra"});
  EXPECT_EQ(r.removed, std::vector<std::string>{"extra"});
  EXPECT_EQ(r.changes, 3);

  fx->removeObserver(&r);
  TDoubleParamP(fx->getParam("period"))->setValue(0, 10);
  EXPECT_EQ(r.changes, 3);
}

}  // namespace

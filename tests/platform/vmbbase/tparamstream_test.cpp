// Stored forms of parameters and effect presets.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tdoubleparam.h"
#include "texception.h"
#include "tfx.h"
#include "tistream.h"
#include "tnotanimatableparam.h"
#include "tostream.h"
#include "testpaths.h"
#include "tpixelparam.h"
#include "tpointparam.h"
#include "tspectrumparam.h"

namespace {

// Writes `param` in place inside <p> and reads it back into `target`.
void roundTrip(TParam &param, TParam &target) {
  // Both halves use this one file, so the form tested is the one that really reaches the disk.
  TFilePath file(kovtest::makeTempDir("param") + "/p.txt");
  {
    // The inner block ends the output stream before the file is opened for reading; otherwise text
    // still held in the stream could be missing.
    TOStream os(file);
    os.openChild("p");
    os << param;
    os.closeChild();
  }
  TIStream is(file);
  std::string tag;
  // A failed ASSERT leaves this helper only, not the calling test, which goes on to its own
  // checks.
  ASSERT_TRUE(is.matchTag(tag));
  is >> target;
  // Expects `target` to have consumed its whole body, so that the stream stands at the end of <p>.
  is.closeChild();
}

TIStream text(const std::string &s) { return TIStream::fromText(s); }

// Wraps `body` in a root tag, since a parameter reads its content in place and not a tag of its
// own. Exceptions from the read pass through to the caller.
void readInto(TParam &param, const std::string &body) {
  TIStream is = text("<p>" + body + "</p>");
  std::string tag;
  ASSERT_TRUE(is.matchTag(tag));
  is >> param;
  is.closeChild();
}

TEST(ParamStoredForm, DoubleParamRoundTripsExactly) {
  TDoubleParam p(0.1);
  // 1/3, like 0.1 above, has no exact binary form and needs up to 17 significant digits in text to
  // come back as the same double. The tiny -1e-300 and the large 1e10 need an exponent as well.
  TDoubleKeyframe k(3, 1.0 / 3);
  k.m_speedIn = TPointD(-5, 0.25);
  k.m_speedOut = TPointD(5, -1e-300);
  p.setKeyframe(k);
  p.setKeyframe(TDoubleKeyframe(-7.5, 1e10));
  TDoubleParam back(99);
  back.setKeyframe(TDoubleKeyframe(100, 1));  // replaced by the read
  roundTrip(p, back);
  ASSERT_EQ(back.getKeyframeCount(), 2);
  EXPECT_EQ(back.getKeyframe(0), p.getKeyframe(0));
  EXPECT_EQ(back.getKeyframe(1), p.getKeyframe(1));
  EXPECT_EQ(back.getDefaultValue(), 0.1);
  // The samples run from before the first keyframe at -7.5, across the interval, to beyond the
  // last at 3, and are compared exactly.
  for (double f = -10; f < 10; f += 0.7) EXPECT_EQ(back.getValue(f), p.getValue(f));
}

TEST(ParamStoredForm, DamagedDoubleParamChangesNothing) {
  const char *bad[] = {
      "<default>1</default><k>0 1 0 0</k>",         // too few numbers
      "<default>1</default><zzz>1</zzz>",           // unknown tag
      "<default>nan</default>",                     // not finite
      "<k>0 1 0 0 0 0</k><k>inf 1 0 0 0 0</k>",     // not finite
  };
  // Some bodies begin with valid content, such as a good default of 1 or a good first keyframe.
  // The read must therefore finish checking before it stores anything: the default stays 5 and not
  // 1.
  for (const char *body : bad) {
    TDoubleParam p(5);
    p.setKeyframe(TDoubleKeyframe(1, 2));
    EXPECT_THROW(readInto(p, body), TException) << body;
    EXPECT_EQ(p.getDefaultValue(), 5) << body;
    EXPECT_EQ(p.getKeyframeCount(), 1) << body;
  }
}

TEST(ParamStoredForm, OtherKindsRoundTrip) {
  TBoolParam b(false), b2(false);
  b.setValue(true);
  roundTrip(b, b2);
  EXPECT_TRUE(b2.getValue());

  TIntEnumParam e(0), e2(0);
  // Both sides need their items first, because an enum refuses values that it does not list.
  for (TIntEnumParam *p : {&e, &e2}) {
    p->addItem(0, "a");
    p->addItem(5, "b");
  }
  e.setValue(5);
  roundTrip(e, e2);
  EXPECT_EQ(e2.getValue(), 5);
  // 3 is a well-formed number but not an item of e2, whose values are 0 and 5. The value read
  // before stays.
  EXPECT_THROW(readInto(e2, "3"), TException);
  EXPECT_EQ(e2.getValue(), 5);

  TPixelParam c, c2;
  c.setValueD(0, TPixelD(0.25, 0.5, 0.75, 1));
  // Gives one channel a keyframe and leaves the others constant, to show that each channel is
  // stored with its own curve.
  c.getRed()->setKeyframe(TDoubleKeyframe(10, 0));
  roundTrip(c, c2);
  EXPECT_EQ(c2.getValueD(5), c.getValueD(5));
  EXPECT_EQ(c2.getValueD(5).g, 0.5);
  EXPECT_EQ(c2.getRed()->getKeyframeCount(), 1);

  TPointParam pt, pt2;
  pt.setValue(0, TPointD(-3, 4));
  roundTrip(pt, pt2);
  EXPECT_EQ(pt2.getValue(0), TPointD(-3, 4));
  // A point has no member of this name, and an unknown member is an error, not something to skip.
  EXPECT_THROW(readInto(pt2, "<z><default>1</default></z>"), TException);
}

TEST(ParamStoredForm, SpectrumTakesTheStoredNumberOfKeys) {
  TSpectrumParam three({{0, TPixelD(1, 0, 0)}, {0.5, TPixelD(0, 1, 0)}, {1, TPixelD(0, 0, 1)}});
  TSpectrumParam two({{0, TPixelD()}, {1, TPixelD()}});
  // Held across the read to show that growing from two keys to three refills the existing key
  // objects, so handles taken earlier remain attached to the gradient.
  TPixelParamP kept = two.getColor(0);
  roundTrip(three, two);
  ASSERT_EQ(two.getKeyCount(), 3);
  EXPECT_EQ(two.getColor(0), kept);
  EXPECT_EQ(two.getPosition(1)->getValue(0), 0.5);
  EXPECT_EQ(two.getValue(0).getValue(1), TPixelRGBM32(0, 0, 255));

  // The opposite direction: surplus keys are dropped, from three down to one.
  TSpectrumParam one({{0.3, TPixelD()}});
  roundTrip(one, two);
  EXPECT_EQ(two.getKeyCount(), 1);
  // The first key is complete, but the unknown tag after it still makes the whole read fail.
  EXPECT_THROW(readInto(two, "<key><position><default>0</default></position></key><other/>"),
               TException);
  EXPECT_EQ(two.getKeyCount(), 1);
}

TEST(FxPreset, LoadsNamedParametersOfTheSameEffect) {
  TFxP fx(TFx::create("glowFx"));
  TIStream is = text(
      "<fxpreset id=\"glowFx\">"
      "  <value><default>42</default></value>"
      "  <color><Red><default>0.5</default></Red></color>"
      "</fxpreset>");
  // Children are matched to parameters by name, and compound parameters to their members in the
  // same way: here only the red channel of the colour is given.
  fx->loadPreset(is);
  EXPECT_EQ(TDoubleParamP(fx->getParam("value"))->getValue(0), 42);
  EXPECT_EQ(TPixelParamP(fx->getParam("color"))->getValueD(0).r, 0.5);
  EXPECT_EQ(TDoubleParamP(fx->getParam("brightness"))->getValue(0), 100);  // not named: kept
}

TEST(FxPreset, RejectsForeignOrDamagedPresets) {
  const char *bad[] = {
      "<fxpreset id=\"blurFx\"><value><default>1</default></value></fxpreset>",  // other effect
      "<fxpreset id=\"glowFx\"><nothing/></fxpreset>",                         // unknown param
      "<preset id=\"glowFx\"></preset>",                                        // wrong root
      "",                                                                       // empty
      "<fxpreset id=\"glowFx\"><value><default>x</default></value></fxpreset>",  // damaged
  };
  for (const char *body : bad) {
    // A new effect for each text, so that no failed load can influence the next case.
    TFxP fx(TFx::create("glowFx"));
    // The stream is made outside the EXPECT_THROW, so even for the empty text the error has to
    // come from loadPreset.
    TIStream is = text(body);
    EXPECT_THROW(fx->loadPreset(is), TException) << body;
  }
}

TEST(FxPreset, BundledPresetsLoad) {
  // Every preset under root/fxs/<id>/presets belongs to a known effect.
  namespace fs = std::filesystem;
  fs::path fxs = fs::path(kovtest::sourceRootDir()) / "fxs";
  ASSERT_TRUE(fs::is_directory(fxs));
  int presets = 0;
  for (const auto &entry : fs::directory_iterator(fxs)) {
    // Plain files and effects without presets are passed over.
    if (!entry.is_directory() || !fs::is_directory(entry.path() / "presets")) continue;
    for (const auto &preset : fs::directory_iterator(entry.path() / "presets")) {
      // The folder's name serves as the effect id, so a misnamed folder shows up as an empty
      // handle.
      TFxP fx(TFx::create(entry.path().filename().string()));
      ASSERT_TRUE(fx) << entry.path();
      TIStream is(TFilePath(preset.path().string()));
      EXPECT_NO_THROW(fx->loadPreset(is)) << preset.path();
      ++presets;
    }
  }
  // Without this the test would also pass when the loops had found nothing.
  EXPECT_GT(presets, 0);
}

TEST(FxPreset, BundledListsNameVisibleEffects) {
  namespace fs = std::filesystem;
  std::vector<TFxInfo> fxs;
  TFx::listFxs(fxs);
  // False for hidden effects and for unknown ids alike, so one check on a listed id covers both
  // mistakes.
  auto visible = [&](const std::string &id) {
    for (const TFxInfo &info : fxs)
      if (info.m_id == id) return !info.m_isHidden;
    return false;
  };
  int listed = 0;
  for (const auto &entry : fs::directory_iterator(fs::path(kovtest::sourceRootDir()) / "fxs")) {
    if (entry.path().extension() != ".fls") continue;
    TIStream is(TFilePath(entry.path().string()));
    std::string tag;
    ASSERT_TRUE(is.matchTag(tag));
    EXPECT_EQ(tag, "fxs");
    // Each child of the root is a group whose content is a run of effect ids. eos() turns true at
    // the end of the current group, and only then may closeChild() step back out.
    while (is.matchTag(tag)) {
      while (!is.eos()) {
        std::string id = is.getString();
        EXPECT_TRUE(visible(id)) << id;
        ++listed;
      }
      is.closeChild();
    }
    is.closeChild();
  }
  EXPECT_GT(listed, 10);
}

TEST(FxPreset, EffectsFoldersAndParameterRowsHaveEnglishTexts) {
  namespace fs = std::filesystem;
  std::set<std::string> keys;
  TIStream is(TFilePath((fs::path(kovtest::sourceRootDir()) / "languages" / "current.txt").string()));
  std::string tag;
  ASSERT_TRUE(is.matchTag(tag));
  while (is.matchTag(tag)) {
    // The first string of an item is its key. The strings after it are read and dropped, because
    // the child has to be used up before it is closed.
    if (tag == "item") keys.insert(is.getString());
    while (!is.eos()) is.getString();
    is.closeChild();
  }
  std::vector<TFxInfo> fxs;
  TFx::listFxs(fxs);
  for (const TFxInfo &info : fxs) {
    EXPECT_TRUE(keys.count(info.m_id)) << info.m_id;
    TFxP fx(TFx::create(info.m_id));
    for (int i = 0; i < fx->getParamCount(); ++i)
      if (!fx->isParamHidden(i)) {
        // Row texts are keyed by effect and parameter, for example "blurFx.value". Hidden
        // parameters need no text.
        std::string row = info.m_id + "." + fx->getParamName(i);
        EXPECT_TRUE(keys.count(row)) << row;
      }
  }
  TIStream list(TFilePath((fs::path(kovtest::sourceRootDir()) / "fxs" / "fxs.fls").string()));
  ASSERT_TRUE(list.matchTag(tag));
  while (list.matchTag(tag)) {
    // Here the group tags themselves are the keys; the ids inside them are skipped.
    EXPECT_TRUE(keys.count(tag)) << tag;
    while (!list.eos()) list.getString();
    list.closeChild();
  }
}

}  // namespace

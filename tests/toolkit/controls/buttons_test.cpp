// Buttons, icon buttons, toggles and button sets driven by their mouse
// operations (no windows).
#include "qkconsts.h"
#include "tbutton.h"
#include "tbuttonset.h"
#include "tcommandsource.h"
#include "ticonbutton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls the mouse handlers of parentless buttons directly and checks the order of what they
// trigger. Button commands and the button set's receiver append to this one log, so a comparison
// of the whole vector proves order and count together. The fixture clears it before each test, and
// tests clear it again between their own stages.
std::vector<std::string> g_log;

// Logs a fixed text when its command runs; clone carries the text along so a copy logs the same.
class Log final : public TGenericCommandAction {
public:
  explicit Log(const std::string &text) : m_text(text) {}
  void execute() override { g_log.push_back(m_text); }
  TGenericCommandAction *clone() const override { return new Log(m_text); }

private:
  std::string m_text;
};

// The set's listener; its "set " prefix tells a set notification from a button's own command in
// the shared log.
struct Receiver {
  void notify(const std::string &value) { g_log.push_back("set " + value); }
};

TMouseEvent at(int x, int y) { return TMouseEvent(TPoint(x, y), 255, 1); }

void click(TButton &b, int x = 5, int y = 5) {
  b.leftButtonDown(at(x, y));
  b.leftButtonUp(at(x, y));
}

class Buttons : public ::testing::Test {
protected:
  void SetUp() override { g_log.clear(); }
};

TEST_F(Buttons, AClickInsideSendsTheCommandAndOutsideOrDisabledDoesNot) {
  TButton button(nullptr, "B_Test");
  EXPECT_EQ(button.getSize(), TDimension(60, 17));
  button.addAction(new Log("run"));
  // With a size of 60 x 17, (59, 16) is the last point inside, while the release at x 60 further
  // down is the first one outside.
  click(button, 59, 16);
  EXPECT_EQ(g_log, std::vector<std::string>{"run"});
  button.leftButtonDown(at(5, 5));
  EXPECT_TRUE(button.isPressed());
  button.leftButtonUp(at(60, 5));
  EXPECT_FALSE(button.isPressed());
  button.disable();
  click(button);
  EXPECT_EQ(g_log.size(), 1u) << "released outside, then disabled: no command";
}

TEST_F(Buttons, ASetReportsEverySetValueAndPressesOnlyTheMatchingButton) {
  Receiver receiver;
  TButtonSet set;
  set.setAction(new TButtonSetActionT<Receiver>(&receiver, &Receiver::notify));
  TButton a(nullptr, "a"), b(nullptr, "b");
  a.addAction(new Log("a"));
  b.addAction(new Log("b"));
  set.addButton(&a, "1");
  set.addButton(&b, "2");
  set.setValue("1");
  EXPECT_EQ(g_log, (std::vector<std::string>{"a", "set 1"}));
  set.setValue("1");
  EXPECT_EQ(g_log, (std::vector<std::string>{"a", "set 1", "set 1"})) << "unchanged value still reported";
  // No button carries "9": both come up, yet the value is kept and reported.
  set.setValue("9");
  EXPECT_FALSE(a.isPressed());
  EXPECT_FALSE(b.isPressed());
  EXPECT_EQ(g_log.back(), "set 9");
  EXPECT_EQ(set.getValue(), "9");

  // A click runs the button's command, then the set selects it (its
  // command again) and notifies.
  g_log.clear();
  click(b);
  EXPECT_EQ(g_log, (std::vector<std::string>{"b", "b", "set 2"}));
  EXPECT_TRUE(b.isPressed());
  EXPECT_FALSE(a.isPressed());

  TButton c(nullptr, "c");
  g_log.clear();
  set.addButton(&c, "2");
  EXPECT_TRUE(c.isPressed()) << "joins pressed when its value is current";
  EXPECT_TRUE(g_log.empty());
  // c is already pressed and has no command, so the set's report is the single entry.
  set.setValue(&c);
  EXPECT_EQ(g_log, std::vector<std::string>{"set 2"});
  TButton stranger(nullptr, "d");
  // A button that was never added has no value in this set, so nothing is reported.
  set.setValue(&stranger);
  EXPECT_EQ(g_log.size(), 1u);

  set.enable(false);
  EXPECT_FALSE(a.isEnabled());
  EXPECT_FALSE(c.isEnabled());
}

TEST_F(Buttons, SetsAndButtonsMayDieInEitherOrder) {
  auto *set = new TButtonSet;
  auto *a = new TButton(nullptr, "a");
  TButton b(nullptr, "b");
  set->addButton(a, "1");
  set->addButton(&b, "2");
  // The set still knows value "1" when its button is gone; setting that value must not reach the
  // deleted button.
  delete a;
  set->setValue("1");
  delete set;
  // The surviving button must have forgotten its set, or this click would call into freed memory.
  click(b);
  EXPECT_TRUE(g_log.empty());
}

TRaster32P icon(int size, TPixelRGBM32 colour) {
  TRaster32P r(size, size);
  r->fill(colour);
  return r;
}

TEST_F(Buttons, IconButtonsAndTogglesTakeTheirIconsSizeAndClickRules) {
  TIconButton framed(nullptr, icon(20, TPixelRGBM32(0, 0, 0)), "i");
  // A single icon gets room for a frame, 20 + 2 = 22, whereas the pair below keeps the icons' own
  // 24.
  EXPECT_EQ(framed.getSize(), TDimension(22, 22));
  TIconButton pair(nullptr, icon(24, TPixelRGBM32()), icon(24, TPixelRGBM32()), "p");
  EXPECT_EQ(pair.getSize(), TDimension(24, 24));
  pair.addAction(new Log("icon"));
  pair.leftButtonDown(at(1, 1));
  pair.leftButtonUp(at(100, 100));
  EXPECT_EQ(g_log, std::vector<std::string>{"icon"}) << "an icon button's release point is not tested";
  pair.disable();
  pair.leftButtonDown(at(1, 1));
  EXPECT_FALSE(pair.isPressed());

  TIconToggle toggle(nullptr, icon(16, TPixelRGBM32()), icon(18, TPixelRGBM32()), "t");
  // With icons of 16 and 18 pixels the toggle takes 18.
  EXPECT_EQ(toggle.getSize(), TDimension(18, 18));
  EXPECT_EQ(toggle.getBackgroundColor().blue(), QkConsts::Blue.blue());
  EXPECT_EQ(toggle.getBackgroundColor().red(), QkConsts::Blue.red());
  toggle.addAction(new Log("toggle"));
  g_log.clear();
  click(toggle);
  click(toggle);
  EXPECT_TRUE(toggle.getStatus());
  EXPECT_EQ(g_log, std::vector<std::string>{"toggle"}) << "an on toggle ignores clicks";
  // Switching off from code is silent, but it makes the next click count again.
  toggle.setStatus(false);
  EXPECT_EQ(g_log.size(), 1u);
  click(toggle);
  EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(Buttons, DimmedIconsAreLightenedAndHalfOpaqueAtLeast) {
  TRaster32P r(2, 1);
  r->pixels(0)[0] = TPixelRGBM32(0, 100, 255, 0);
  r->pixels(0)[1] = TPixelRGBM32(1, 2, 3, 255);
  TRaster32P d = TIconButton::dimmed(r);
  const TPixelRGBM32 &p = d->pixels(0)[0], &q = d->pixels(0)[1];
  // The expected colours fit (c + 127) / 2 rounded down: 0 gives 63, 100 gives 113, 255 gives 191.
  // Matte 0 rises to 127 and 255 stays.
  EXPECT_EQ(int(p.r), 63);
  EXPECT_EQ(int(p.g), 113);
  EXPECT_EQ(int(p.b), 191);
  EXPECT_EQ(int(p.m), 127);
  EXPECT_EQ(int(q.r), 64);
  EXPECT_EQ(int(q.m), 255);
  EXPECT_EQ(int(r->pixels(0)[0].r), 0) << "the icon itself is unchanged";
}

}  // namespace

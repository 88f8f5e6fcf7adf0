// Text, number and value fields driven by their operations (no windows;
// text is measured in "DejaVu Sans" 13 off screen).
#include "tnumfield.h"
#include "ttextfield.h"
#include "tvaluefield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// One entry per notification, shared by the three kinds of listener below and emptied before each
// test by the fixture.
std::vector<std::string> g_log;

class TextLog final : public TTextField::Action {
public:
  void notify(const std::wstring &text) override { g_log.push_back("text " + toUtf8(text)); }
  // Characters from 128 up become a question mark, so this suits ASCII texts only; tests with
  // other characters compare the wide strings themselves.
  static std::string toUtf8(const std::wstring &w) {
    std::string s;
    for (wchar_t c : w) s.push_back(c < 128 ? char(c) : '?');
    return s;
  }
};

class NumLog final : public TNumField::Action {
public:
  void notify(double value) override {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%g", value);
    g_log.push_back(buffer);
  }
};

// Sends each character as a key press without modifiers, so filtering, replacing a selection and
// notifying all happen as for real keys. Plain ASCII only, since it goes through char.
void type(TTextField &field, const std::string &keys) {
  for (char c : keys) field.keyDown(c, 0, TPoint());
}

std::string narrow(const std::wstring &w) { return TextLog::toUtf8(w); }

class Fields : public ::testing::Test {
protected:
  void SetUp() override { g_log.clear(); }
};

TEST_F(Fields, TypingIntoAFocusedNumberFieldReportsClampedValuesAndShowsThemLater) {
  TNumField field(nullptr, "n");
  field.setRange(0, 100);
  field.setValue(50);
  field.addAction(new NumLog);
  // There is no window to give the focus, so the change is announced by hand. It selects the text,
  // which is why the first digit typed next replaces 50.00.
  field.onFocusChange(true);
  EXPECT_EQ(narrow(field.getText()), "50.00");
  EXPECT_EQ(field.getSelectionEnd(), 5) << "gaining the focus selects everything";
  type(field, "123");
  EXPECT_EQ(g_log, (std::vector<std::string>{"1", "12", "100"}));
  EXPECT_EQ(narrow(field.getText()), "123") << "the text is not rewritten while typing";
  field.onFocusChange(false);
  EXPECT_EQ(narrow(field.getText()), "100.00");
}

TEST_F(Fields, NumberFieldsFilterKeysAndPastedTexts) {
  TNumField field(nullptr, "n");
  field.setText(std::wstring(L"12"));
  field.addAction(new NumLog);
  struct Case {
    const char *what;
    std::function<void()> act;
    const char *text;
  };
  // The cases share one field and run in order. The second steps right with code 19 so that the
  // minus comes at caret 1; the third steps back with code 18 so that Delete has a character in
  // front of it to leave alone.
  const std::vector<Case> cases = {
      {"a letter", [&] { type(field, "a"); }, "12"},
      {"a minus away from the start", [&] { field.keyDown(19, 0, TPoint()); field.keyDown('-', 0, TPoint()); }, "12"},
      {"Delete", [&] { field.keyDown(18, 0, TPoint()); field.keyDown(-22, 0, TPoint()); }, "12"},
      {"pasting 1.2.3", [&] { field.pasteText(L"1.2.3"); }, "12"},
      {"pasting abc", [&] { field.pasteText(L"abc"); }, "12"},
      {"pasting inf", [&] { field.pasteText(L"inf"); }, "12"},
  };
  for (const Case &c : cases) {
    c.act();
    EXPECT_EQ(narrow(field.getText()), c.text) << c.what;
  }
  EXPECT_TRUE(g_log.empty());
  field.setText(std::wstring(L"5"));
  type(field, "-");
  EXPECT_EQ(narrow(field.getText()), "-5") << "a minus at the caret 0";
  // The caret is at 1, behind the minus; the first step takes it to the end and the second finds
  // nowhere to go. The first point and the 5 are then appended, and the second point is refused.
  field.keyDown(19, 0, TPoint());
  field.keyDown(19, 0, TPoint());
  type(field, ".5.");
  EXPECT_EQ(narrow(field.getText()), "-5.5") << "one point only";
  field.keyDown(8, 0, TPoint());
  EXPECT_EQ(narrow(field.getText()), "-5.");
  // Unfinished numbers are accepted as well, the empty text included, since they may be on the way
  // to a complete one.
  for (const wchar_t *ok : {L"", L"-", L"5.", L".5", L"-12.25"}) {
    field.setText(std::wstring());
    field.pasteText(ok);
    EXPECT_EQ(field.getText(), ok) << "accepted paste";
  }
}

TEST_F(Fields, UnreadableOrHugeTextsNeverBreakTheValue) {
  TNumField field(nullptr, "n");
  field.setRange(-10, 10);
  field.setValue(3);
  struct Case {
    std::wstring text;
    double value;
  };
  // The range is -10..10. Four hundred nines exceed what a double can hold and end at the limit of
  // their sign, while a 1 after four hundred zeros is too small for one and reads as 0. Of 1.2.3
  // the readable start, 1.2, counts.
  const std::vector<Case> cases = {
      {L"", 3}, {L"-", 3}, {L"1.2.3", 1.2}, {std::wstring(400, L'9'), 10},
      {L"-" + std::wstring(400, L'9'), -10}, {L"0." + std::wstring(400, L'0') + L"1", 0}, {L"nan", 0},
  };
  for (const Case &c : cases) {
    field.setValue(3);
    field.setText(c.text);
    // Setting the text leaves the value as it is; pasting nothing makes the field read its text.
    // Texts without a number keep the 3 set above.
    field.pasteText(L"");
    // The row for nan expects the earlier value, 3, whatever its table entry says.
    double expected = c.text == L"nan" ? 3 : c.value;
    EXPECT_DOUBLE_EQ(field.getValue(), expected) << narrow(c.text).substr(0, 20);
  }
  // The last row left the value at 3, so finding 3 afterwards means that NaN was ignored. Infinity
  // is not ignored but clamped to the upper limit.
  field.setValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_DOUBLE_EQ(field.getValue(), 3);
  field.setValue(std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(field.getValue(), 10);
  // Limits given the wrong way round are swapped, and the current 10 is then clamped to the new
  // upper limit, 5.
  field.setRange(5, -5);
  double lo, hi;
  field.getRange(lo, hi);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 5);
  EXPECT_EQ(field.getValue(), 5);
}

TEST_F(Fields, IntegerModeFloorsTheValueAndWidensTheRange) {
  TNumField field(nullptr, "n");
  field.setRange(0.5, 9.2);
  // The lower limit is rounded down and the upper one up, so 0.5..9.2 becomes 0..10 and no part of
  // the old range is lost.
  field.setIsInteger(true);
  double lo, hi;
  field.getRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 10);
  field.setValue(2.7);
  EXPECT_EQ(field.getValue(), 2);
  EXPECT_EQ(narrow(field.getText()), "2");
  field.setIsInteger(false);
  field.setPrecision(3);
  field.setValue(1.5);
  EXPECT_EQ(narrow(field.getText()), "1.500");
}

TEST_F(Fields, TextKeysEditSelectAndNotifyAsTheUserExpects) {
  TTextField field(nullptr, "t");
  field.setGeometry(TRect(0, 0, 199, 19));
  field.addAction(new TextLog);
  field.keyDown(8, 0, TPoint());
  EXPECT_EQ(g_log, std::vector<std::string>{"text "}) << "Backspace at 0 still notifies";
  field.keyDown(-22, 0, TPoint());
  EXPECT_EQ(g_log.size(), 2u);
  g_log.clear();
  field.setText(std::wstring(L"abc"));
  field.keyDown(18, 1, TPoint());
  EXPECT_EQ(field.getSelectionStart(), 0);
  EXPECT_EQ(field.getSelectionEnd(), 1) << "Shift+Left at 0 selects the first character";
  // The selected a is replaced and the caret ends at 1, from where two Shift+Right steps select b
  // and c.
  type(field, "X");
  EXPECT_EQ(narrow(field.getText()), "Xbc");
  field.keyDown(19, 1, TPoint());
  field.keyDown(19, 1, TPoint());
  EXPECT_EQ(narrow(field.copyText()), "bc");
  EXPECT_EQ(narrow(field.cutText()), "bc");
  EXPECT_EQ(narrow(field.getText()), "X");
  // The one entry is from typing X: the log was cleared before, and neither setting the text nor
  // cutting adds to it.
  EXPECT_EQ(g_log.size(), 1u) << "cutting does not notify";
  EXPECT_TRUE(field.cutText().empty()) << "nothing selected: nothing cut";
  EXPECT_EQ(narrow(field.copyText()), "X") << "nothing selected: the whole text is copied";
  field.keyDown(7, 0, TPoint());
  field.keyDown(200, 0, TPoint());
  EXPECT_EQ(narrow(field.getText()), "X") << "control codes and 128..255 are ignored";
  field.keyDown(0x263A, 0, TPoint());
  EXPECT_EQ(field.getText(), L"X\u263A");
  field.setText(std::string("Grüße"));
  EXPECT_EQ(field.getText(), L"Grüße") << "UTF-8, not the C locale";
}

TEST_F(Fields, CaretIndexAndScrollingFollowCharacterWidths) {
  TTextField field(nullptr, "t");
  field.setFont("DejaVu Sans", 13);
  field.setGeometry(TRect(0, 0, 59, 19));
  field.setText(std::wstring(L"iiiiWWWWWWWWWW"));
  // Expected positions are derived from measured widths, so the cases follow the font instead of
  // fixed pixel numbers.
  int wi = field.getTextSize(std::wstring(L"i")).lx, ww = field.getTextSize(std::wstring(L"W")).lx;
  ASSERT_GT(wi, 0);
  ASSERT_GT(ww, wi);
  struct Case {
    int x, index;
  };
  // The text starts at x 2 and the index changes just past the middle of a character: 2 + wi / 2
  // still belongs to index 0, one pixel more to index 1. The sixth case does the same in the fifth
  // character, the first W, and an x far beyond the text gives its length.
  const std::vector<Case> cases = {
      {0, 0}, {2, 0}, {2 + wi / 2, 0}, {3 + wi / 2, 1}, {2 + 4 * wi, 4},
      {2 + 4 * wi + ww / 2 + 1, 5}, {10000, 14},
  };
  for (const Case &c : cases) EXPECT_EQ(field.xToIndex(c.x), c.index) << "x " << c.x;

  TTextField wide(nullptr, "w");
  wide.setGeometry(TRect(0, 0, 999, 19));
  wide.setText(std::wstring(L"abc"));
  for (int i = 0; i < 3; ++i) wide.keyDown(19, 0, TPoint());
  EXPECT_EQ(wide.getOffset(), 0) << "a field wider than its text never scrolls";

  for (int i = 0; i < 14; ++i) field.keyDown(19, 0, TPoint());
  // Scrolling is minimal: the characters from the offset to the end take less than 56 of the
  // field's 60 pixels, and starting one character earlier would take at least that much.
  int offset = field.getOffset();
  EXPECT_GT(offset, 0);
  EXPECT_LT(field.textWidth(offset, 14 - offset), 56) << "what follows the offset fits";
  EXPECT_GE(field.textWidth(offset - 1, 15 - offset), 56) << "one more would not";
  for (int i = 0; i < 14; ++i) field.keyDown(18, 0, TPoint());
  EXPECT_EQ(field.getOffset(), 0) << "the caret before the offset pulls it back";
}

TEST_F(Fields, PastingMegabytesOrInvalidUtf8KeepsTheFieldUsable) {
  TTextField field(nullptr, "t");
  field.setFont("DejaVu Sans", 13);
  field.setGeometry(TRect(0, 0, 99, 19));
  field.pasteText(std::wstring(1 << 20, L'm'));
  EXPECT_EQ(field.getCaretIndex(), 1 << 20);
  // The offset counts characters, so it must lie within the last hundred of 1,048,576 for the
  // caret at the end to be visible.
  EXPECT_GT(field.getOffset(), (1 << 20) - 100) << "the end stays in view";
  EXPECT_EQ(field.xToIndex(10000), 1 << 20);
  // The byte C3 announces a second byte that doesn't follow, and FF never occurs in UTF-8. Each
  // becomes one U+FFFD, and the bracket after C3 is kept instead of being swallowed with it.
  field.setText(std::string("ok\xC3(\xFF"));
  EXPECT_EQ(field.getText(), L"ok\uFFFD(\uFFFD");
}

// ------------------------------------------------------------- value fields

struct ValueLog {
  // Writes value and flag into one entry, so the tests can tell a change in progress, true, from
  // the release, false.
  void notify(TValueField *, double value, bool changing) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%g %s", value, changing ? "true" : "false");
    g_log.push_back(buffer);
  }
  void notifyPair(TValuePairField *, double a, double b, bool changing) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%g %g %s", a, b, changing ? "true" : "false");
    g_log.push_back(buffer);
  }
};

// Builds an event at a fixed height, as the tests vary only the position along the groove.
TMouseEvent at(int x) { return TMouseEvent(TPoint(x, 5), 255, 1); }

TEST_F(Fields, ValueScalesMapPixelsAndValuesWithoutDividingByZero) {
  struct Case {
    double minimum, maximum;
    int x0, x1;
    double value;
    int pos;
    int x;
    double back;
  };
  // Over pixels 10..60 the value 100 sits at 60, and both -5 and x 70 are held to the ends. The
  // last four rows have no span to divide by, in values, pixels or both: they give the left end
  // and the minimum.
  const std::vector<Case> cases = {
      {0, 100, 0, 100, 50, 50, 25, 25},   {0, 100, 10, 60, 100, 60, 70, 100},
      {0, 100, 10, 60, -5, 10, 0, 0},     {0, 0, 10, 60, 0, 10, 30, 0},
      {3, 3, 10, 10, 3, 10, 10, 3},       {0, 100, 10, 10, 40, 10, 11, 0},
      {0, 100, 0, -1, 50, 0, 0, 0},
  };
  for (const Case &c : cases) {
    TValueScale s{c.minimum, c.maximum, c.x0, c.x1};
    EXPECT_EQ(s.valueToPos(c.value), c.pos) << c.minimum << ".." << c.maximum << " over " << c.x0 << ".." << c.x1;
    EXPECT_DOUBLE_EQ(s.posToValue(c.x), c.back) << c.minimum << ".." << c.maximum << " at " << c.x;
  }
}

TEST_F(Fields, AValueFieldReportsChangesWhileDraggingAndTheReleaseOnce) {
  ValueLog log;
  TValueField field(nullptr, "v");
  field.configureNotify(TDimension(260, 17));
  // The groove spans 136 pixels, the number that the positions below rely on: 68 pixels from its
  // start is the value 50.
  EXPECT_EQ(field.getGroove(), TRect(117, 0, 253, 16));
  field.addAction(new TValueFieldAction<ValueLog>(&log, &ValueLog::notify));
  // The handle at 0 is at x 117: a press there only grabs it.
  field.leftButtonDown(at(119));
  field.leftButtonUp(at(119));
  EXPECT_EQ(g_log, std::vector<std::string>{"0 false"});
  g_log.clear();
  field.leftButtonDown(at(117 + 68));
  field.leftButtonDrag(at(253));
  // Beyond the end the value stays at 100, so this drag adds no entry; only the release repeats
  // the value, with false.
  field.leftButtonDrag(at(300));
  field.leftButtonUp(at(300));
  EXPECT_EQ(g_log, (std::vector<std::string>{"50 true", "100 true", "100 false"}));
  g_log.clear();
  field.leftButtonDown(at(10));
  field.leftButtonUp(at(10));
  EXPECT_EQ(g_log, std::vector<std::string>{"100 false"}) << "a press outside the groove";
  g_log.clear();
  field.setValue(100);
  EXPECT_TRUE(g_log.empty()) << "the same value is silent";
  // The value 100 no longer fits and is pulled to 40, which is reported as a change.
  field.setValueRange(0, 40);
  EXPECT_EQ(g_log, std::vector<std::string>{"40 true"});
  field.getNumField()->setText(std::wstring(L"12"));
  field.getNumField()->pasteText(L"");
  EXPECT_EQ(field.getValue(), 12) << "typing reaches the slider";
  // With equal limits a position along the groove has no value of its own, so press and drag must
  // both leave the only possible one.
  field.setValueRange(5, 5);
  field.leftButtonDown(at(200));
  field.leftButtonDrag(at(150));
  EXPECT_EQ(field.getValue(), 5) << "an empty range";
}

TEST_F(Fields, APairFieldKeepsItsValuesOrderedAndReportsEverySetValues) {
  ValueLog log;
  TValuePairField field(nullptr, "p");
  field.configureNotify(TDimension(300, 17));
  field.addAction(new TValuePairFieldAction<ValueLog>(&log, &ValueLog::notifyPair));
  // Values in the wrong order meet in the middle: (8 + 3) / 2 = 5.5 for both.
  field.setValues(8, 3);
  EXPECT_EQ(field.getValue0(), 5.5);
  EXPECT_EQ(field.getValue1(), 5.5);
  // Setting the same pair again is reported again, unlike the single field, which stays silent for
  // an unchanged value.
  field.setValues(5.5, 5.5);
  EXPECT_EQ(g_log, (std::vector<std::string>{"5.5 5.5 true", "5.5 5.5 true"}));
  g_log.clear();
  // Typing into one number field can move the other value too, as the first may never exceed the
  // second.
  field.getNumField(0)->setText(std::wstring(L"70"));
  field.getNumField(0)->pasteText(L"");
  EXPECT_EQ(field.getValue1(), 70) << "the first pushes the second up";
  field.getNumField(1)->setText(std::wstring(L"20"));
  field.getNumField(1)->pasteText(L"");
  EXPECT_EQ(field.getValue0(), 20) << "the second pulls the first down";
  g_log.clear();
  // Both values are 20 by now and come down to 10 without a report, where the single field sends
  // one.
  field.setValueRange(0, 10);
  EXPECT_TRUE(g_log.empty()) << "a pair field clamps silently";
  EXPECT_EQ(field.getValue0(), 10);
  field.setValueRange(0, 0);
  // A press 30 pixels into the groove with the range 0..0 checks that the pair field, too, copes
  // with a range that has no width.
  field.leftButtonDown(at(field.getGroove().x0 + 30));
  EXPECT_EQ(field.getValue1(), 0);
}

}  // namespace

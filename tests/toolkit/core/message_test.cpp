// The texts of modal messages: trimming, lines, tabulators and arguments.
// Keys missing from the string table translate to themselves, so the
// texts below serve as their own keys.
#include "tfilepath.h"
#include "tmessage.h"
#include "wsmessagebox.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Lines = std::vector<std::wstring>;

// Arguments go in with a single pass: a %2 brought in by the first argument stays as text even
// though a second one is given. A placeholder without its argument stays too, while %% becomes one
// % and a % before another character drops out, so %x gives x and %0 gives 0.
TEST(MessageText, ArgumentsReplaceTheirPlaceholdersOnlyWhenGiven) {
  struct Case {
    const char *text;
    TMessage::ArgList args;
    Lines lines;
  } cases[] = {
      {"Saving %1", TMessage::ArgList("scene.kov"), {L"Saving scene.kov"}},
      {"%1 and %2", TMessage::ArgList("one"), {L"one and %2"}},
      {"%3%2%1", TMessage::ArgList("a", "b", "c"), {L"cba"}},
      {"%9 stays", TMessage::ArgList("a", "b", "c"), {L"%9 stays"}},
      {"100%% done", TMessage::ArgList(), {L"100% done"}},
      {"%x and %0", TMessage::ArgList("a"), {L"x and 0"}},
      {"ends in %", TMessage::ArgList("a"), {L"ends in %"}},
      {"wide %1", TMessage::ArgList(std::wstring(L"\u00e9t\u00e9 \u65e5\u672c")), {L"wide \u00e9t\u00e9 \u65e5\u672c"}},
      {"utf8 %1", TMessage::ArgList(std::string("\xc3\xa9t\xc3\xa9")), {L"utf8 \u00e9t\u00e9"}},
      {"%1 is not %1", TMessage::ArgList("%2", "x"), {L"%2 is not %2"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TMessage::makeLines(c.text, c.args), c.lines) << c.text;
}

TEST(MessageText, PathsShowAsTheirText) {
  TFilePath path("/home/user/scenes/shot 1.kov");
  EXPECT_EQ(TMessage::makeText("Cannot open %1", TMessage::ArgList(path)),
            L"Cannot open " + path.getWideString());
}

TEST(MessageText, BlanksAreTrimmedLinesSplitAndTabulatorsWidened) {
  // Only the ends of the whole text are trimmed. The tabulator that starts the second line lies
  // inside it and survives as four blanks, and \r\n splits once without an empty line between.
  EXPECT_EQ(TMessage::makeLines(" \t First line\r\n\tsecond %1 \t ", TMessage::ArgList("x")),
            (Lines{L"First line", L"    second x"}));
  EXPECT_EQ(TMessage::makeText("a\nb", TMessage::ArgList()), L"a\nb");
  EXPECT_TRUE(TMessage::makeLines("  \t ", TMessage::ArgList()).empty());
}

TEST(MessageText, LinesWiderThanTheBoxWrapAfterASeparatorOrWhereTheyMust) {
  // At 10 pixels a character, 120 holds /home/user/ (110) but not scenes/ as well (180), so the
  // line breaks after the slash. A width of 5 holds no character at all, yet each piece still
  // takes one, or wrapping would not advance.
  auto tenEach = [](const std::wstring &text) { return int(text.size()) * 10; };
  struct Case {
    const wchar_t *line;
    int width;
    Lines pieces;
  } cases[] = {
      {L"fits whole", 100, {L"fits whole"}},
      {L"/home/user/scenes/shot.kov", 120, {L"/home/user/", L"scenes/", L"shot.kov"}},
      {L"Overwrite the file walk.kov?", 150, {L"Overwrite the ", L"file walk.kov?"}},
      {L"C:\\Scenes\\walk.kov", 100, {L"C:\\Scenes\\", L"walk.kov"}},
      {L"abcdefghijklmnop", 50, {L"abcde", L"fghij", L"klmno", L"p"}},
      {L"abc", 5, {L"a", L"b", L"c"}},
      {L"", 5, {L""}},
  };
  for (const Case &c : cases) EXPECT_EQ(TMessage::wrapLine(c.line, c.width, tenEach), c.pieces) << c.line;
}

TEST(MessageBoxes, WithoutTheToolkitRunningThePlainBoxShowsTheText) {
  std::vector<std::wstring> shown;
  // The hook writes to a local vector, so it must be taken out again before the test ends.
  ws::setMessageBoxHook([&](const std::wstring &caption, const std::wstring &text) {
    shown.push_back(caption + L"|" + text);
  });
  TMessage::error("Lost %1", TMessage::ArgList("it"));
  EXPECT_EQ(TMessage::question("Sure?"), TMessage::No);
  EXPECT_EQ(TMessage::yesNoCancel("Really?"), TMessage::Cancel);
  ws::setMessageBoxHook(nullptr);
  ASSERT_EQ(shown.size(), 3u);
  // Compared from the first | on, which leaves the caption open.
  EXPECT_EQ(shown[0].substr(shown[0].find(L'|')), L"|Lost it");
}

}  // namespace

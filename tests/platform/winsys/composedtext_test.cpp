// Text from the input method: one code point per character, invalid UTF-8
// refused whole.
#include <gtest/gtest.h>

#include "wswindow.h"

TEST(ComposedText, DecodesWholeCodePointsAndRefusesInvalidUtf8) {
  struct Case {
    std::string bytes;
    std::u32string text;
  } cases[] = {
      {"ab", U"ab"},
      {"\xc3\xa9", U"\u00e9"},
      {"\xe2\x82\xac", U"\u20ac"},
      {"\xf0\x9f\x98\x80x", U"\U0001F600x"},
      {"\xf4\x8f\xbf\xbf", U"\U0010FFFF"},
      {"a\x80", U""},               // stray continuation byte
      {"\xc3", U""},                // cut short
      {"\xe2\x28\xa1", U""},        // not a continuation
      {"\xc0\xaf", U""},            // overlong
      {"\xed\xa0\x80", U""},        // surrogate half
      {"\xf4\x90\x80\x80", U""},    // beyond U+10FFFF
      {"\xf8\x88\x80\x80\x80", U""},
  };
  for (const Case &c : cases) EXPECT_EQ(ws::decodeComposedText(c.bytes.data(), c.bytes.size()), c.text) << c.bytes;
}

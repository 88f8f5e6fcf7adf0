/*
 * Converts wide strings holding code points to UTF-16 and back, splitting each character from
 * 0x10000 up into a surrogate pair and joining valid pairs again.
 */
#include "tutf16.h"

#include <cstdint>

namespace qesk {

std::u16string toUtf16(const std::wstring &text) {
  std::u16string out;
  for (wchar_t wc : text) {
    uint32_t c = uint32_t(wc);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      // 0x1F600 is 0xF600 after the subtraction, which gives 0xD83D here and 0xDE00 next.
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  return out;
}

std::wstring fromUtf16(const std::u16string &text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out += wchar_t(c);
  }
  return out;
}

}  // namespace qesk

/*
 * Holds the exception's text conversions and the UTF-8 coding they rest on. One decoder serves
 * both toWideString, which replaces bad bytes, and toWidePath, which keeps each as a code from
 * U+DC80 to U+DCFF. toPathBytes reverses the latter by encoding the text between kept bytes with
 * toUtf8String.
 */
#include "texception.h"

TException::TException(const std::string &message)
    : m_message(toWideString(message)) {}

// Converts on each call through the virtual getMessage, so an override's text shows. The pointer
// refers to m_utf8 and lasts until the next call or the exception's end. The catch keeps an
// allocation failure from leaving a noexcept function.
const char *TException::what() const noexcept {
  try {
    m_utf8 = toUtf8String(getMessage());
  } catch (...) {
    return "TException";
  }
  return m_utf8.c_str();
}

namespace {

// Invalid bytes become U+FFFD, or with `keepBytes` U+DC80 to U+DCFF, one
// for each byte, which toPathBytes turns back into the byte.
std::wstring decodeUtf8(const std::string &s, bool keepBytes) {
  const wchar_t invalid = 0xFFFD;
  // Only bytes from 0x80 up get here, so 0xFF gives U+DCFF and the result stays within the kept
  // range.
  auto bad = [&](size_t at) { return keepBytes ? wchar_t(0xDC00 + static_cast<unsigned char>(s[at])) : invalid; };
  std::wstring out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned code = 0;
    int extra = 0;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      code = c & 0x1F, extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      code = c & 0x0F, extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      code = c & 0x07, extra = 3;
    } else {
      out.push_back(bad(i)), ++i;
      continue;
    }
    // Replacing ends the text with a single U+FFFD; keeping goes on byte by byte so that nothing
    // is lost.
    if (i + extra >= n) {  // truncated sequence
      if (!keepBytes) {
        out.push_back(invalid);
        break;
      }
      out.push_back(bad(i)), ++i;
      continue;
    }
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code = (code << 6) | (cc & 0x3F);
    }
    // Smallest code allowed for each count of extra bytes: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong. Surrogates are refused too, or ED B2 80 would read as U+DC80 and pass
    // for a kept byte. Only the lead byte is consumed, and decoding resumes at the next.
    static const unsigned minimum[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || code < minimum[extra] || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      out.push_back(bad(i)), ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(code));
    i += extra + 1;
  }
  return out;
}

}  // namespace

std::wstring toWideString(const std::string &utf8) { return decodeUtf8(utf8, false); }

std::wstring toWidePath(const std::string &bytes) { return decodeUtf8(bytes, true); }

std::string toPathBytes(const std::wstring &wide) {
  std::string out;
  size_t start = 0;
  // Runs one step past the end so that the text after the last kept byte is written too.
  for (size_t i = 0; i <= wide.size(); ++i) {
    if (i < wide.size() && !(wide[i] >= 0xDC80 && wide[i] <= 0xDCFF)) continue;
    out += toUtf8String(wide.substr(start, i - start));
    if (i < wide.size()) out.push_back(char(wide[i] - 0xDC00));
    start = i + 1;
  }
  return out;
}

std::wstring toOneLine(const std::wstring &text) {
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring out;
  for (wchar_t c : text) {
    unsigned code = static_cast<unsigned>(c);
    if (c == L'\n') {
      out += L"\\n";
    } else if (c == L'\r') {
      out += L"\\r";
    } else if (c == L'\t') {
      out += L"\\t";
    } else if (code < 0x20 || code == 0x7F || (code >= 0xDC80 && code <= 0xDCFF)) {
      // The low byte is the original one: U+DC80 shows as \x80.
      unsigned byte = code & 0xFF;
      out += L"\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string toUtf8String(const std::wstring &w) {
  std::string out;
  out.reserve(w.size());
  for (wchar_t wc : w) {
    unsigned code = static_cast<unsigned>(wc);
    // A lone surrogate has no valid UTF-8 form, so kept bytes passed here directly become U+FFFD.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

std::wstring toWideString(int value) { return std::to_wstring(value); }

std::string toString(int value) { return std::to_string(value); }

std::string toLowerAscii(std::string text) {
  // Bytes of multibyte UTF-8 characters lie above 'Z' and stay unchanged, whatever the locale.
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

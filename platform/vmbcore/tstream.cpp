/*
 * Decides how values are written in the tagged text: quoted passes a plain word through and
 * otherwise builds a quoted, escaped form, copying a multi-byte character only after utf8Length
 * has accepted it.
 */
#include "tstream.h"

#include <cctype>
#include <cstring>

namespace tstream {

bool isName(const std::string &text) {
  if (text.empty()) return false;
  unsigned char first = text[0];
  // The ctype calls depend on the C locale in force, so bytes from 0x80 up are refused explicitly.
  // A digit, ".", ":" or "-" may not come first.
  if (!(std::isalpha(first) || first == '_') || first >= 0x80) return false;
  for (unsigned char c : text)
    if (c >= 0x80 || !(std::isalnum(c) || c == '_' || c == '.' || c == ':' || c == '-')) return false;
  return true;
}

bool isWordCharacter(unsigned char c) {
  if (c >= 0x80) return false;
  return std::isalnum(c) || std::strchr("_-+.,:/@%#~!?*()[]{}$|^;=", c) != nullptr;
}

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0.
size_t utf8Length(const std::string &text, size_t i) {
  unsigned char c = text[i];
  size_t length;
  unsigned int code;
  if (c < 0x80) return 1;
  if ((c & 0xe0) == 0xc0) length = 2, code = c & 0x1f;
  else if ((c & 0xf0) == 0xe0) length = 3, code = c & 0x0f;
  else if ((c & 0xf8) == 0xf0) length = 4, code = c & 0x07;
  else return 0;
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    unsigned char next = text[i + k];
    if ((next & 0xc0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3f);
  }
  // Smallest code point allowed for each length; it rejects overlong forms such as c0 80, which
  // decodes to 0 but takes two bytes.
  static const unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

}  // namespace

std::string quoted(const std::string &value) {
  // An empty value has to be quoted, or nothing would be written for it.
  bool plain = !value.empty();
  for (unsigned char c : value)
    if (!isWordCharacter(c)) {
      plain = false;
      break;
    }
  if (plain) return value;

  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (size_t i = 0; i < value.size();) {
    unsigned char c = value[i];
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    size_t length = (c < 0x20 || c == 0x7f) ? 0 : utf8Length(value, i);
    // Only one byte is escaped, so decoding resumes at the next one: a stray ff becomes \xff and
    // what follows is examined afresh.
    if (length == 0) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    } else {
      out.append(value, i, length);
      i += length;
    }
  }
  out += '"';
  return out;
}

}  // namespace tstream

/*
 * Turns path text into a normalized wide string and takes its last component apart on demand.
 * split() cuts that component into name, frame and type, and compose() joins them again. No parsed
 * part is kept, so a getter that needs one splits anew. withType, withName and withFrame change
 * one part, put the folder prefix back in front and go through the constructor, so their results
 * are normalized too.
 */
#include "tfilepath.h"

#include <cstdio>
#include <ostream>

#include "texception.h"

std::string TFrameId::expand(FrameFormat format) const {
  // Both negative markers give no digits; compose() tells them apart by writing a bare dot for
  // EMPTY_FRAME.
  if (m_number < 0) return std::string();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format == NO_PAD ? "%d" : "%04d", m_number);
  std::string text(buffer);
  if (m_letter) text += m_letter;
  return text;
}

namespace {

std::wstring normalized(const std::wstring &text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c == L'/' && !out.empty() && out.back() == L'/') continue;
    out += c;
  }
  // The size test keeps the root: "///" has already shrunk to "/" here and must not become empty.
  if (out.size() > 1 && out.back() == L'/') out.pop_back();
  return out;
}

bool isAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Reads "0007" or "0007b" into a frame id; false for anything else.
bool parseFrame(const std::wstring &text, TFrameId &frame) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9') ++digits;
  // Any nine digits fit a 32-bit int, so std::stoi can't overflow; with ten, "a.1234567890.png"
  // keeps them in its name.
  if (digits == 0 || digits > 9) return false;
  char letter = 0;
  if (digits < text.size()) {
    if (digits + 1 != text.size() || !isAsciiLetter(text[digits])) return false;
    letter = (char)text[digits];
  }
  frame = TFrameId(std::stoi(text.substr(0, digits)), letter);
  return true;
}

}  // namespace

struct TFilePath::Parts {
  std::wstring name;
  TFrameId frame{TFrameId::NO_FRAME};
  std::wstring type;

  std::wstring compose(TFrameId::FrameFormat format = TFrameId::STANDARD) const {
    std::wstring text = name;
    if (frame.getNumber() >= 0) {
      text += L'.';
      text += toWideString(frame.expand(format));
    } else if (frame.getNumber() == TFrameId::EMPTY_FRAME) {
      // This lone dot and the one before the type make the double dot of "walk..png".
      text += L'.';
    }
    if (!type.empty()) {
      text += L'.';
      text += type;
    }
    return text;
  }
};

TFilePath::TFilePath(const std::string &utf8) : m_path(normalized(toWidePath(utf8))) {}

TFilePath::TFilePath(const std::wstring &text) : m_path(normalized(text)) {}

std::string TFilePath::getString() const { return toPathBytes(m_path); }

std::wstring TFilePath::lastComponent() const {
  if (isRoot()) return std::wstring();
  size_t slash = m_path.rfind(L'/');
  return slash == std::wstring::npos ? m_path : m_path.substr(slash + 1);
}

std::wstring TFilePath::parentPrefix() const {
  if (isRoot()) return std::wstring();
  size_t slash = m_path.rfind(L'/');
  // Keeping the slash lets callers put a component straight after it; for a bare name the prefix
  // is empty and the result stays relative.
  return slash == std::wstring::npos ? std::wstring() : m_path.substr(0, slash + 1);
}

TFilePath::Parts TFilePath::split() const {
  Parts parts;
  std::wstring component = lastComponent();
  size_t dot = component.rfind(L'.');
  if (dot == std::wstring::npos || dot == 0) {
    parts.name = component;
    return parts;
  }
  parts.type = component.substr(dot + 1);
  std::wstring rest = component.substr(0, dot);
  size_t frameDot = rest.rfind(L'.');
  // A frame needs a name before its dot: ".0007.png" has the name ".0007" and no frame.
  if (frameDot != std::wstring::npos && frameDot > 0) {
    std::wstring frameText = rest.substr(frameDot + 1);
    TFrameId frame;
    // "walk..png" splits at its last dot into "walk." and "png"; the text after the remaining dot
    // is empty, which marks the whole level.
    if (frameText.empty()) {
      parts.frame = TFrameId(TFrameId::EMPTY_FRAME);
      parts.name = rest.substr(0, frameDot);
      return parts;
    }
    if (parseFrame(frameText, frame)) {
      parts.frame = frame;
      parts.name = rest.substr(0, frameDot);
      return parts;
    }
  }
  parts.name = rest;
  return parts;
}

std::string TFilePath::getType() const { return toUtf8String(split().type); }

std::string TFilePath::getName() const { return toUtf8String(split().name); }

std::wstring TFilePath::getWideName() const { return split().name; }

std::wstring TFilePath::getLevelNameW() const {
  Parts parts = split();
  if (parts.frame.getNumber() != TFrameId::NO_FRAME) parts.frame = TFrameId(TFrameId::EMPTY_FRAME);
  return parts.compose();
}

std::string TFilePath::getLevelName() const { return toUtf8String(getLevelNameW()); }

std::string TFilePath::getDots() const {
  Parts parts = split();
  if (parts.frame.getNumber() != TFrameId::NO_FRAME) return "..";
  return parts.type.empty() ? "" : ".";
}

TFrameId TFilePath::getFrame() const { return split().frame; }

TFilePath TFilePath::getParentDir() const {
  if (isRoot()) return TFilePath();
  size_t slash = m_path.rfind(L'/');
  if (slash == std::wstring::npos) return TFilePath();
  // The cut below would leave nothing for "/a", so the root is returned by itself.
  if (slash == 0) return TFilePath(L"/");
  return TFilePath(m_path.substr(0, slash));
}

TFilePath TFilePath::withoutParentDir() const { return TFilePath(lastComponent()); }

TFilePath TFilePath::withType(const std::string &type) const {
  Parts parts = split();
  std::wstring wideType = toWideString(type);
  if (!wideType.empty() && wideType[0] == L'.') wideType.erase(0, 1);
  parts.type = wideType;
  return TFilePath(parentPrefix() + parts.compose());
}

TFilePath TFilePath::withName(const std::wstring &name) const {
  Parts parts = split();
  parts.name = name;
  return TFilePath(parentPrefix() + parts.compose());
}

TFilePath TFilePath::withName(const std::string &name) const { return withName(toWideString(name)); }

// For the root the last component is empty, so the join gives dir itself.
TFilePath TFilePath::withParentDir(const TFilePath &dir) const { return dir + withoutParentDir(); }

TFilePath TFilePath::withFrame(const TFrameId &frame, TFrameId::FrameFormat format) const {
  Parts parts = split();
  parts.frame = frame.getNumber() < TFrameId::NO_FRAME ? TFrameId(TFrameId::NO_FRAME) : frame;
  return TFilePath(parentPrefix() + parts.compose(format));
}

TFilePath TFilePath::operator+(const TFilePath &child) const {
  if (m_path.empty()) return child;
  if (child.m_path.empty()) return *this;
  // The added slash may double one already there; the constructor collapses it. So "/" + "b"
  // passes through "//b" to "/b", and an absolute child such as "/b" lands below this path.
  return TFilePath(m_path + L'/' + child.m_path);
}

std::ostream &operator<<(std::ostream &out, const TFilePath &path) { return out << path.getString(); }

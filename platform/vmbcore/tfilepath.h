#pragma once
// File and folder paths, and the frame ids of levels.
//
// A path is kept as wide text with '/' separators; 8-bit text is UTF-8.
// Repeated separators collapse ("a//b" is "a/b") and a trailing separator is
// dropped, except in the root "/". Backslashes are ordinary characters.
//
// The last component of a path reads as  name[.frame].type :
//   "walk.png"        name "walk", type "png", no frame (TFrameId::NO_FRAME)
//   "walk..png"       a numbered level as a whole (TFrameId::EMPTY_FRAME)
//   "walk.0007.png"   frame 7 of that level
//   "walk.0007b.png"  frame 7 with the letter 'b'
// A frame is written with at least four digits, zero-padded, and a lower-case
// letter. A middle part that is not digits (plus one letter) is part of the
// name: "my.notes.txt" has the name "my.notes". A leading dot belongs to the
// name (".config" has no type).
#include <iosfwd>
#include <string>

class TFrameId {
public:
  // A numbered level as a whole: the frame part of its path is empty.
  static constexpr int EMPTY_FRAME = -1;
  // A plain file: its path has no frame part.
  static constexpr int NO_FRAME = -2;

  enum FrameFormat {
    STANDARD = 0,  // four digits at least, zero-padded: "0007"
    NO_PAD = 1,    // plain digits: "7"
  };

  // The default id is EMPTY_FRAME with no letter (the empty cell's frame).
  TFrameId(int number = EMPTY_FRAME, char letter = 0) : m_number(number), m_letter(letter) {}

  int getNumber() const { return m_number; }
  // 0 when there is no letter.
  char getLetter() const { return m_letter; }
  bool isEmptyFrame() const { return m_number == EMPTY_FRAME && m_letter == 0; }
  bool isNoFrame() const { return m_number == NO_FRAME; }

  // The frame part of a path: "0007", "0007b"; "" for EMPTY_FRAME and NO_FRAME.
  std::string expand(FrameFormat format = STANDARD) const;

  // Ordered by number, then letter (no letter first).
  friend bool operator==(const TFrameId &a, const TFrameId &b) {
    return a.m_number == b.m_number && a.m_letter == b.m_letter;
  }
  friend bool operator!=(const TFrameId &a, const TFrameId &b) { return !(a == b); }
  friend bool operator<(const TFrameId &a, const TFrameId &b) {
    return a.m_number < b.m_number ||
           (a.m_number == b.m_number && (unsigned char)a.m_letter < (unsigned char)b.m_letter);
  }
  friend bool operator>(const TFrameId &a, const TFrameId &b) { return b < a; }
  friend bool operator<=(const TFrameId &a, const TFrameId &b) { return !(b < a); }
  friend bool operator>=(const TFrameId &a, const TFrameId &b) { return !(a < b); }

  // Next and previous number; the letter is cleared.
  TFrameId &operator++() {
    ++m_number;
    m_letter = 0;
    return *this;
  }
  TFrameId &operator--() {
    --m_number;
    m_letter = 0;
    return *this;
  }

private:
  int m_number;
  char m_letter;
};

class TFilePath {
public:
  TFilePath() = default;
  explicit TFilePath(const std::string &utf8);
  explicit TFilePath(const char *utf8) : TFilePath(std::string(utf8 ? utf8 : "")) {}
  explicit TFilePath(const std::wstring &text);
  explicit TFilePath(const wchar_t *text) : TFilePath(std::wstring(text ? text : L"")) {}

  // The whole path.
  const std::wstring &getWideString() const { return m_path; }
  std::string getString() const;  // UTF-8, with the bytes it was made of

  bool isEmpty() const { return m_path.empty(); }
  bool isAbsolute() const { return !m_path.empty() && m_path[0] == L'/'; }
  // Only "/" is a root here.
  bool isRoot() const { return m_path == L"/"; }

  // The extension without the dot, as written (case kept); "" when none.
  std::string getType() const;
  // The name without folder, frame and type.
  std::string getName() const;
  std::wstring getWideName() const;
  // The last component with its frame part emptied: "walk.0007.png" and
  // "walk..png" give "walk..png"; a plain file gives its own last component.
  std::string getLevelName() const;
  std::wstring getLevelNameW() const;
  // ".." for a path with a frame part (even an empty one), "." for a plain
  // file with a type, "" without a type.
  std::string getDots() const;
  TFrameId getFrame() const;

  // The containing folder: "a/b" for "a/b/c", "/" for "/a", "" for "a" and "/".
  TFilePath getParentDir() const;
  // The last component alone ("" for "/").
  TFilePath withoutParentDir() const;

  // The same path with another type; "bmp" and ".bmp" are the same; an empty
  // type removes it. Folder, name and frame stay.
  TFilePath withType(const std::string &type) const;
  // Another name (no dot-separated type expected); folder, frame, type stay.
  TFilePath withName(const std::string &name) const;
  TFilePath withName(const std::wstring &name) const;
  // The last component moved into another folder.
  TFilePath withParentDir(const TFilePath &dir) const;
  // The path of one frame: NO_FRAME makes a plain file ("walk.png"),
  // EMPTY_FRAME the level as a whole ("walk..png"), any other id that frame
  // ("walk.0007.png"). Negative numbers below NO_FRAME act as NO_FRAME. A path
  // without type gets the frame as its last dotted part ("walk.0007").
  TFilePath withFrame(const TFrameId &frame,
                      TFrameId::FrameFormat format = TFrameId::STANDARD) const;
  TFilePath withFrame(int number) const { return withFrame(TFrameId(number)); }

  // Joins a child path; an empty side gives the other.
  TFilePath operator+(const TFilePath &child) const;
  TFilePath operator+(const std::string &child) const { return *this + TFilePath(child); }
  TFilePath operator+(const std::wstring &child) const { return *this + TFilePath(child); }
  TFilePath operator+(const char *child) const { return *this + TFilePath(child); }
  TFilePath operator+(const wchar_t *child) const { return *this + TFilePath(child); }
  TFilePath &operator+=(const TFilePath &child) { return *this = *this + child; }

  // Ordered by the text, code point by code point (case matters).
  friend bool operator==(const TFilePath &a, const TFilePath &b) { return a.m_path == b.m_path; }
  friend bool operator!=(const TFilePath &a, const TFilePath &b) { return a.m_path != b.m_path; }
  friend bool operator<(const TFilePath &a, const TFilePath &b) { return a.m_path < b.m_path; }

private:
  struct Parts;  // the last component split into name, frame and type
  Parts split() const;
  std::wstring lastComponent() const;
  std::wstring parentPrefix() const;  // the folder with its trailing '/', or ""

  std::wstring m_path;
};

// Writes the path as UTF-8 text.
std::ostream &operator<<(std::ostream &out, const TFilePath &path);

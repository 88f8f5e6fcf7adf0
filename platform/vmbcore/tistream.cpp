/*
 * Reads tagged text, in which elements hold attributes, quoted or bare values and nested objects.
 * The whole text is kept in memory, and Imp walks it with one position and a stack of open
 * elements. Callers open an element with matchTag, read its values with the >> operators and close
 * it with matchEndTag or closeChild. Reading a TPersist pointer makes the object from its tag and
 * calls its loadData on this same stream, which recurses for nested objects. Malformed input
 * throws TException with the place and line, while a file that can't be read leaves a stream that
 * tests false.
 */
#include "tistream.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "texception.h"
#include "tpersist.h"
#include "tsmartpointer.h"

namespace {

// Nested objects are read by recursive loadData calls, so this limit also bounds the call stack a
// file can use up.
constexpr size_t kMaxDepth = 1000;
constexpr std::streamoff kMaxFileSize = std::streamoff(1) << 30;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == ':' || c == '-';
}

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// pos is the next character to read, and stack holds the elements open there, innermost last. An
// empty element stays on the stack although pos is already past its end, so code must ask
// topIsEmpty before it looks at the text, or it would read what follows the element as its
// content.
struct TIStream::Imp {
  struct Element {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool empty = false;      // written without content
    bool autoClose = false;  // an empty element closes when the reader moves on
  };
  enum Kind { End, StartTag, EndTag, Value };

  std::string text;
  size_t pos = 0;
  std::string placeName;
  TFilePath path, repository;
  bool good = false;
  std::vector<Element> stack;
  // Objects by their id attribute, not owned here. They must outlive the reading of later elements
  // that refer to them.
  std::map<std::string, TPersist *> objects;

  // --- messages

  int lineAt(size_t at) const {
    at = std::min(at, text.size());
    return 1 + (int)std::count(text.begin(), text.begin() + at, '\n');
  }

  std::string place(size_t at) const { return placeName + ":" + std::to_string(lineAt(at)); }

  [[noreturn]] void fail(const std::string &what, size_t at) const {
    std::string message = place(at) + ": ";
    if (!stack.empty()) message += "<" + stack.back().tag + ">: ";
    throw TException(message + what);
  }
  [[noreturn]] void fail(const std::string &what) const { fail(what, pos); }

  static std::string shown(const std::string &token) {
    // Keeps a message short and on one line: the token is cut after 40 bytes, and control
    // characters such as newlines become '?'.
    std::string out = token.size() > 40 ? token.substr(0, 40) + "..." : token;
    for (char &c : out)
      if ((unsigned char)c < 0x20) c = '?';
    return "\"" + out + "\"";
  }

  // --- lexing

  void skipSpace() {
    for (;;) {
      while (pos < text.size() && isSpace(text[pos])) ++pos;
      if (text.compare(pos, 4, "<!--") != 0) return;
      // The search starts after the four opening characters, so "<!-->" doesn't close itself.
      size_t end = text.find("-->", pos + 4);
      if (end == std::string::npos) fail("unterminated comment");
      pos = end + 3;
    }
  }

  // Moves pos past space and comments only, so it can be called again with the same answer.
  Kind peek() {
    skipSpace();
    if (pos >= text.size()) return End;
    if (text[pos] != '<') return Value;
    return pos + 1 < text.size() && text[pos + 1] == '/' ? EndTag : StartTag;
  }

  std::string readName(const char *what) {
    size_t start = pos;
    if (pos >= text.size() || !isNameStart(text[pos])) fail(std::string("bad ") + what, start);
    while (pos < text.size() && isNameCharacter(text[pos])) ++pos;
    return text.substr(start, pos - start);
  }

  void skipTagSpace() {
    while (pos < text.size() && isSpace(text[pos])) ++pos;
  }

  // At '"': the unescaped text.
  std::string readQuoted() {
    // Kept for the message: with the closing quote missing, pos runs to the end of the text, while
    // the line wanted is that of the opening quote.
    size_t start = pos++;
    std::string out;
    for (;;) {
      if (pos >= text.size()) fail("unterminated string", start);
      char c = text[pos++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos >= text.size()) fail("unterminated string", start);
      char e = text[pos++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
          // Exactly two hex digits are taken: \x41 gives 4 * 16 + 1 = 65, the letter A, and a
          // further digit is plain text. On failure pos - 2 is the backslash.
          int high = pos < text.size() ? hexDigit(text[pos]) : -1;
          int low = pos + 1 < text.size() ? hexDigit(text[pos + 1]) : -1;
          if (high < 0 || low < 0) fail("bad \\x escape in string", pos - 2);
          out += (char)(high * 16 + low);
          pos += 2;
          break;
        }
        default: fail(std::string("bad escape \\") + (isSpace(e) ? ' ' : e) + " in string", pos - 2);
      }
    }
  }

  // At '<' of a start tag.
  Element readStartTag() {
    size_t start = pos++;
    Element element;
    element.tag = readName("tag");
    for (;;) {
      skipTagSpace();
      if (pos >= text.size()) fail("unterminated tag <" + element.tag + ">", start);
      char c = text[pos];
      if (c == '>') {
        ++pos;
        break;
      }
      if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '>') {
        pos += 2;
        element.empty = true;
        break;
      }
      std::string name = readName("attribute");
      skipTagSpace();
      if (pos >= text.size() || text[pos] != '=') fail("expected = after attribute " + name);
      ++pos;
      skipTagSpace();
      if (pos >= text.size() || text[pos] != '"')
        fail("expected a quoted value for attribute " + name);
      std::string value = readQuoted();
      bool seen = false;
      for (auto &attribute : element.attributes) seen = seen || attribute.first == name;
      // Of attributes with the same name the first one counts; later ones are parsed but dropped.
      if (!seen) element.attributes.emplace_back(name, value);
    }
    if (!element.empty) {
      // "<a></a>" is the same as "<a/>".
      size_t after = pos;
      skipSpace();
      // Compared without the '>', since space may come before it. The test for '>' further down
      // also keeps <a> from being closed by </ab>.
      std::string close = "</" + element.tag;
      if (text.compare(pos, close.size(), close) == 0) {
        size_t end = pos + close.size();
        while (end < text.size() && isSpace(text[end])) ++end;
        if (end < text.size() && text[end] == '>') {
          pos = end + 1;
          element.empty = true;
        }
      }
      // Something else follows, so pos goes back to just after the start tag and the content is
      // read in the normal way.
      if (!element.empty) pos = after;
    }
    return element;
  }

  // At "</": the tag name.
  std::string readEndTag() {
    size_t start = pos;
    pos += 2;
    std::string name = readName("end tag");
    skipTagSpace();
    if (pos >= text.size() || text[pos] != '>') fail("unterminated end tag </" + name + ">", start);
    ++pos;
    return name;
  }

  // --- elements

  bool topIsEmpty() const { return !stack.empty() && stack.back().empty; }

  // An empty element matched by matchTag closes when the reader moves on.
  void closeFinishedEmpty() {
    // In <p><a/></p>, a caller that matched a may go straight on to matchTag: a is popped here,
    // the end tag of p makes matchTag return false, and matchEndTag then closes p.
    if (topIsEmpty() && stack.back().autoClose) stack.pop_back();
  }

  // Pushes the element even when it is empty, so that its attributes can be read. Objects pass
  // autoClose as false: a loadData that looks for children in an empty object must not close the
  // object's own element, which operator>> does after it.
  bool matchTag(std::string &tagName, bool autoClose) {
    closeFinishedEmpty();
    if (topIsEmpty()) return false;
    if (peek() != StartTag) return false;
    if (stack.size() >= kMaxDepth) fail("elements nested too deep");
    Element element = readStartTag();
    element.autoClose = autoClose;
    tagName = element.tag;
    stack.push_back(std::move(element));
    return true;
  }

  bool matchEndTag() {
    // The end of an empty element was consumed along with its start tag, so closing it takes
    // nothing from the text.
    if (topIsEmpty()) {
      stack.pop_back();
      return true;
    }
    if (peek() != EndTag) return false;
    size_t start = pos;
    std::string name = readEndTag();
    if (stack.empty()) fail("end tag </" + name + "> outside any element", start);
    if (name != stack.back().tag) fail("unexpected end tag </" + name + ">", start);
    stack.pop_back();
    return true;
  }

  bool eos() {
    // This answers for the innermost open element: after an empty child was matched, eos stays
    // true until that child is closed.
    if (topIsEmpty()) return true;
    Kind kind = peek();
    return kind == End || kind == EndTag;
  }

  std::string readValue(const char *expected) {
    if (topIsEmpty()) fail(std::string("expected ") + expected + ", the element is empty");
    // fail doesn't return, so only a value gets past the switch.
    switch (peek()) {
      case End: fail(std::string("expected ") + expected + ", found the end of the file");
      case StartTag: fail(std::string("expected ") + expected + ", found a tag");
      case EndTag: fail(std::string("expected ") + expected + ", found an end tag");
      case Value: break;
    }
    if (text[pos] == '"') return readQuoted();
    size_t start = pos;
    // A bare value also ends at a tag or a quote without space between, so 12</a> reads as 12.
    while (pos < text.size() && !isSpace(text[pos]) && text[pos] != '<' && text[pos] != '>' &&
           text[pos] != '"')
      ++pos;
    // peek has ruled out space, '<' and the end of the text, and quotes were handled above, so an
    // empty token means a '>'.
    if (pos == start) fail(std::string("expected ") + expected + ", found '>'");
    return text.substr(start, pos - start);
  }

  const Element *current() const { return stack.empty() ? nullptr : &stack.back(); }
};

TIStream::TIStream() : m_imp(std::make_unique<Imp>()) {}

TIStream::TIStream(const TFilePath &path) : TIStream() {
  m_imp->path = path;
  m_imp->placeName = path.getString();
  std::error_code ec;
  // The error_code form reports a missing or unreachable path as false instead of throwing.
  if (!std::filesystem::is_regular_file(path.getString(), ec)) return;
  std::ifstream in(path.getString(), std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileSize) return;
  in.seekg(0, std::ios::beg);
  m_imp->text.resize((size_t)size);
  if (size > 0 && !in.read(&m_imp->text[0], size)) return;
  // A UTF-8 byte order mark is skipped, or it would be read as the start of a value.
  if (m_imp->text.compare(0, 3, "\xef\xbb\xbf") == 0) m_imp->pos = 3;
  // Set last, so each early return above leaves a stream that tests false.
  m_imp->good = true;
}

TIStream TIStream::fromText(const std::string &text, const std::string &placeName) {
  TIStream is;
  is.m_imp->text = text;
  is.m_imp->placeName = placeName;
  if (text.compare(0, 3, "\xef\xbb\xbf") == 0) is.m_imp->pos = 3;
  is.m_imp->good = true;
  return is;
}

TIStream::TIStream(TIStream &&other) noexcept = default;
TIStream &TIStream::operator=(TIStream &&other) noexcept = default;
TIStream::~TIStream() = default;

// A moved-from stream has no Imp left and tests false too.
TIStream::operator bool() const { return m_imp && m_imp->good; }

bool TIStream::matchTag(std::string &tagName) { return m_imp->matchTag(tagName, true); }

bool TIStream::matchEndTag() { return m_imp->matchEndTag(); }

bool TIStream::eos() { return m_imp->eos(); }

void TIStream::closeChild() {
  // Unread content before the end tag makes this throw, where matchEndTag would only return false.
  if (!m_imp->matchEndTag()) m_imp->fail("expected end tag");
}

std::string TIStream::getTagAttribute(const std::string &name) const {
  std::string value;
  // A missing attribute and an empty one both give an empty string; getTagParam tells them apart.
  getTagParam(name, value);
  return value;
}

bool TIStream::getTagParam(const std::string &name, std::string &value) const {
  const Imp::Element *element = m_imp->current();
  if (!element) return false;
  for (auto &attribute : element->attributes)
    if (attribute.first == name) {
      value = attribute.second;
      return true;
    }
  return false;
}

bool TIStream::getTagParam(const std::string &name, int &value) const {
  std::string text;
  if (!getTagParam(name, text)) return false;
  int number = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must fill the whole attribute: "12px", "+5" and values beyond the range of int all
  // throw. A missing attribute only returns false, and value is then unchanged.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size())
    m_imp->fail("attribute " + name + " is not an integer: " + Imp::shown(text));
  value = number;
  return true;
}

std::string TIStream::getString() { return m_imp->readValue("a string"); }

TIStream &TIStream::operator>>(int &value) {
  // Taken before the read, because pos is already past the token when its digits are checked.
  size_t start = m_imp->pos;
  std::string token = m_imp->readValue("an integer");
  int number = 0;
  auto result = std::from_chars(token.data(), token.data() + token.size(), number);
  if (result.ec != std::errc() || result.ptr != token.data() + token.size())
    m_imp->fail("expected an integer, found " + Imp::shown(token), start);
  value = number;
  return *this;
}

TIStream &TIStream::operator>>(double &value) {
  size_t start = m_imp->pos;
  std::string token = m_imp->readValue("a number");
  double number = 0;
  // from_chars ignores the locale, so 0.5 reads the same where the decimal sign is a comma.
  auto result = std::from_chars(token.data(), token.data() + token.size(), number);
  if (result.ec != std::errc() || result.ptr != token.data() + token.size())
    m_imp->fail("expected a number, found " + Imp::shown(token), start);
  value = number;
  return *this;
}

TIStream &TIStream::operator>>(std::string &value) {
  value = m_imp->readValue("a string");
  return *this;
}

TIStream &TIStream::operator>>(std::wstring &value) {
  value = toWideString(m_imp->readValue("a string"));
  return *this;
}

TIStream &TIStream::operator>>(TFilePath &path) {
  path = TFilePath(toWideString(m_imp->readValue("a path")));
  return *this;
}

TIStream &TIStream::operator>>(TPersist &object) {
  // Fills an existing object from the current element; unlike the pointer form, it neither opens
  // nor closes a tag itself.
  object.loadData(*this);
  return *this;
}

// The tag decides the result: _null gives a null pointer, a ref attribute gives the pointer of an
// object met before, and another tag makes a new object that loads itself. The caller's pointer is
// set only on success. A ref hands out the same object again, so several holders may share it.
TIStream &TIStream::operator>>(TPersist *&object) {
  Imp &imp = *m_imp;
  size_t start = imp.pos;
  std::string tag;
  if (!imp.matchTag(tag, false)) {
    if (imp.topIsEmpty()) imp.fail("expected an object, the element is empty");
    imp.fail("expected an object");
  }
  if (tag == "_null") {
    if (!imp.topIsEmpty()) imp.fail("a null object has content", start);
    imp.stack.pop_back();
    object = nullptr;
    return *this;
  }
  std::string reference;
  if (getTagParam("ref", reference)) {
    // Ids are entered as their objects are begun, so a ref must come after the id it names,
    // possibly inside that very object.
    auto it = imp.objects.find(reference);
    if (it == imp.objects.end()) imp.fail("unknown object reference " + Imp::shown(reference), start);
    if (it->second->getStreamTag() != tag)
      imp.fail("object reference " + Imp::shown(reference) + " is not a <" + tag + ">", start);
    if (!imp.matchEndTag()) imp.fail("expected end tag");
    object = it->second;
    return *this;
  }
  const TPersistDeclaration *declaration = TPersistDeclaration::find(tag);
  if (!declaration) {
    // Popped first, so that the message is prefixed with the enclosing element and not with the
    // unknown tag itself.
    imp.stack.pop_back();
    imp.fail("unknown tag <" + tag + ">", start);
  }
  std::unique_ptr<TPersist> created(declaration->create());
  if (!created) imp.fail("can't make a <" + tag + ">", start);
  std::string id;
  bool hasId = getTagParam("id", id);
  // Entered before loadData, so that data inside the object can refer back to it. A repeated id
  // leaves the first object's entry in place.
  if (hasId && !imp.objects.emplace(id, created.get()).second)
    imp.fail("object id " + Imp::shown(id) + " used twice", start);
  try {
    created->loadData(*this);
    if (!imp.matchEndTag()) imp.fail("expected end tag");
  } catch (...) {
    // Otherwise a later ref could find a pointer to an object that is deleted as the exception
    // leaves.
    if (hasId) imp.objects.erase(id);
    // A reference-counted object that something read meanwhile holds (a
    // reference to it from inside its own data) belongs to its holders now.
    auto *shared = dynamic_cast<TSmartObject *>(created.get());
    if (shared && shared->getRefCount() > 0) created.release();
    throw;
  }
  object = created.release();
  return *this;
}

void TIStream::setRepositoryPath(const TFilePath &folder) { m_imp->repository = folder; }

TFilePath TIStream::getRepositoryPath() const {
  // A folder that was set wins. Otherwise the folder lies beside the file and is named after it
  // with _files added; a stream made by fromText has no path and gives an empty one.
  if (!m_imp->repository.isEmpty()) return m_imp->repository;
  const TFilePath &path = m_imp->path;
  if (path.isEmpty()) return TFilePath();
  return path.getParentDir() + (path.getWideName() + L"_files");
}

std::string TIStream::getPlace() const { return m_imp->place(m_imp->pos); }

std::string TIStream::getCurrentTag() const {
  const Imp::Element *element = m_imp->current();
  return element ? element->tag : std::string();
}

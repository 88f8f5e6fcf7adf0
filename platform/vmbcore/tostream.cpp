/*
 * Builds tagged text through one shared Imp: the stream made on a path and those made by child()
 * use the same buffer, element stack and object ids. Values become tokens and elements become
 * tags, and both gather in the buffer, which goes to a TSaveFile in large pieces. A failed file
 * write is remembered rather than thrown, so writing can go on until finish() reports it. Only
 * finish() commits the file; after it or discard(), further writes throw.
 */
#include "tostream.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "tdebugmessage.h"
#include "texception.h"
#include "tpersist.h"
#include "tsafefile.h"
#include "tstream.h"

namespace {

TException writeError(const TFilePath &path, const std::string &what, int error) {
  std::string text = path.getString() + ": " + what;
  if (error) text += std::string(" (") + std::strerror(error) + ")";
  return TException(text);
}

}  // namespace

struct TOStream::Imp {
  struct Element {
    std::string tag;
    bool hasChildElements = false;
  };

  TFilePath path;
  std::unique_ptr<TSaveFile> file;
  std::string buffer;
  bool error = false;
  std::wstring failure;  // the first failed write
  bool closed = false;
  std::vector<Element> stack;
  bool tagPending = false;  // "<tag attrs" written, waiting for ">" or "/>"
  bool needSpace = false;
  bool started = false;  // something was written
  std::map<const TPersist *, int> ids;

  ~Imp() { discard(); }

  void open(const TFilePath &target) {
    path = target;
    file = std::make_unique<TSaveFile>(target);
  }

  void flushBuffer() {
    // After the first failure the text is dropped but the buffer is still emptied, so it cannot
    // grow without end, and the first reason is the one kept.
    if (!error && file) {
      try {
        file->write(buffer.data(), buffer.size());
      } catch (const TException &e) {
        error = true;
        failure = e.getMessage();
      }
    }
    buffer.clear();
  }

  void write(const char *text, size_t size) {
    if (closed) throw writeError(path, "the stream is closed", 0);
    buffer.append(text, size);
    started = true;
    if (buffer.size() >= (1 << 16)) flushBuffer();
  }
  void write(const std::string &text) { write(text.data(), text.size()); }

  void newLine() {
    write("\n", 1);
    for (size_t i = 0; i < stack.size(); ++i) write("  ", 2);
  }

  void endPendingTag() {
    if (!tagPending) return;
    write(">", 1);
    tagPending = false;
    // The first value follows the ">" directly; without this reset, a space still due from before
    // the tag would precede it.
    needSpace = false;
  }

  void value(const char *token, size_t size) {
    endPendingTag();
    if (needSpace) write(" ", 1);
    write(token, size);
    needSpace = true;
  }
  void value(const std::string &token) { value(token.data(), token.size()); }

  void openElement(const std::string &tag, const std::map<std::string, std::string> &attributes) {
    // Names are checked before anything is written, so a bad one leaves the text and the stack as
    // they were.
    if (!tstream::isName(tag)) throw writeError(path, "bad tag name \"" + tag + "\"", 0);
    for (auto &attribute : attributes)
      if (!tstream::isName(attribute.first))
        throw writeError(path, "bad attribute name \"" + attribute.first + "\" in <" + tag + ">", 0);
    endPendingTag();
    if (!stack.empty()) stack.back().hasChildElements = true;
    // The new element is not on the stack yet, so the indent counts only those around it: inside
    // two open elements the tag gets four spaces.
    if (started) newLine();
    write("<");
    write(tag);
    for (auto &attribute : attributes) {
      write(" ");
      write(attribute.first);
      write("=");
      std::string text = tstream::quoted(attribute.second);
      if (text.empty() || text[0] != '"') text = "\"" + text + "\"";
      write(text);
    }
    tagPending = true;
    stack.push_back({tag, false});
  }

  void closeElement() {
    if (stack.empty()) throw writeError(path, "closeChild without an open element", 0);
    Element element = stack.back();
    // Popped before newLine() so that the end tag is indented like its start tag.
    stack.pop_back();
    if (tagPending) {
      write("/>");
      tagPending = false;
    } else {
      // Only child elements move the end tag to its own line; an element holding just the value 5
      // stays on one line.
      if (element.hasChildElements) newLine();
      write("</");
      write(element.tag);
      write(">");
    }
    needSpace = true;
  }

  void finish() {
    if (closed) return;
    while (!stack.empty()) closeElement();
    write("\n");
    // Set after the last write(), which throws on a closed stream, and before the commit, so that
    // a call after a failure returns at once.
    closed = true;
    flushBuffer();
    if (!error) {
      try {
        file->commit();
      } catch (const TException &e) {
        error = true;
        failure = e.getMessage();
      }
    }
    file.reset();
    if (error) throw TException(failure);
  }

  void discard() {
    file.reset();
    closed = true;
  }
};

TOStream::TOStream(const TFilePath &path)
    : m_imp(std::make_shared<Imp>()), m_ownsFile(true),
      m_uncaughtAtStart(std::uncaught_exceptions()) {
  m_imp->open(path);
}

TOStream::TOStream(std::shared_ptr<Imp> imp, const std::string &tag)
    : m_imp(std::move(imp)), m_closesChild(true), m_uncaughtAtStart(std::uncaught_exceptions()) {
  m_imp->openElement(tag, {});
}

TOStream::TOStream(TOStream &&other) noexcept
    : m_imp(std::move(other.m_imp)), m_ownsFile(other.m_ownsFile),
      m_closesChild(other.m_closesChild), m_uncaughtAtStart(other.m_uncaughtAtStart) {
  other.m_ownsFile = other.m_closesChild = false;
}

TOStream::~TOStream() {
  if (!m_imp) return;
  // Compared with the count at construction, not with zero: a stream made inside a destructor
  // during unwinding starts at 1 and still closes normally while the count stays 1.
  bool unwinding = std::uncaught_exceptions() > m_uncaughtAtStart;
  // When close() ran first, finish() has already ended this element. Otherwise the innermost
  // element is closed, so child streams must end in reverse order of their creation.
  if (m_closesChild && !unwinding && !m_imp->closed) {
    try {
      m_imp->closeElement();
    } catch (const TException &e) {
      TDebugMessage::message(e.what(), 1);
    }
  }
  if (m_ownsFile) {
    if (unwinding) {
      m_imp->discard();
    } else {
      try {
        m_imp->finish();
      } catch (const TException &e) {
        TDebugMessage::message(e.what(), 1);
      }
    }
  }
}

TOStream::operator bool() const { return m_imp && !m_imp->closed && !m_imp->error; }

void TOStream::openChild(const std::string &tag,
                         const std::map<std::string, std::string> &attributes) {
  m_imp->openElement(tag, attributes);
}

void TOStream::closeChild() { m_imp->closeElement(); }

TOStream TOStream::child(const std::string &tag) { return TOStream(m_imp, tag); }

TOStream &TOStream::operator<<(int value) {
  char text[16];
  auto result = std::to_chars(text, text + sizeof text, value);
  m_imp->value(text, result.ptr - text);
  return *this;
}

TOStream &TOStream::operator<<(double value) {
  char text[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, so
  // 0.1 is written as 0.1.
  auto result = std::to_chars(text, text + sizeof text, value);
  m_imp->value(text, result.ptr - text);
  return *this;
}

TOStream &TOStream::operator<<(const std::string &value) {
  m_imp->value(tstream::quoted(value));
  return *this;
}

TOStream &TOStream::operator<<(const std::wstring &value) {
  return *this << toUtf8String(value);
}

TOStream &TOStream::operator<<(TPersist &object) {
  // No id is recorded here, so the same object written later through a pointer still appears with
  // its data.
  object.saveData(*this);
  return *this;
}

TOStream &TOStream::operator<<(TPersist *object) {
  if (!object) {
    m_imp->openElement("_null", {});
    m_imp->closeElement();
    return *this;
  }
  std::string tag = object->getStreamTag();
  if (tag.empty()) throw writeError(m_imp->path, "an object without declaration", 0);
  auto known = m_imp->ids.find(object);
  if (known != m_imp->ids.end()) {
    m_imp->openElement(tag, {{"ref", std::to_string(known->second)}});
    m_imp->closeElement();
    return *this;
  }
  int id = (int)m_imp->ids.size() + 1;
  // Recorded before saveData(), so an object that reaches itself through its own data is written
  // as a reference instead of recursing without end. Ids start at 1: with two objects known, the
  // next gets 3.
  m_imp->ids[object] = id;
  m_imp->openElement(tag, {{"id", std::to_string(id)}});
  object->saveData(*this);
  m_imp->closeElement();
  return *this;
}

TFilePath TOStream::getRepositoryPath() const {
  const TFilePath &path = m_imp->path;
  return path.getParentDir() + (path.getWideName() + L"_files");
}

void TOStream::close() {
  if (m_imp) m_imp->finish();
}

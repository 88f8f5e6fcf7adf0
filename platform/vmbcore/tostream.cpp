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
#include "tstream.h"

namespace {

std::atomic<unsigned> temporaryCounter{0};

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
  std::string temporaryName;
  int fd = -1;
  std::string buffer;
  int error = 0;  // errno of the first failed write
  bool closed = false;
  std::vector<Element> stack;
  bool tagPending = false;  // "<tag attrs" written, waiting for ">" or "/>"
  bool needSpace = false;
  bool started = false;  // something was written
  std::map<const TPersist *, int> ids;

  ~Imp() { discard(); }

  void open(const TFilePath &target) {
    path = target;
    std::string name = target.getString();
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporaryName = folder + "." + last + "." + std::to_string(::getpid()) + "." +
                      std::to_string(temporaryCounter++) + ".tmp";
      fd = ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw writeError(target, "can't create the file", errno);
  }

  void flushBuffer() {
    size_t done = 0;
    while (done < buffer.size() && !error) {
      ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
      } else {
        done += (size_t)n;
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
    if (!tstream::isName(tag)) throw writeError(path, "bad tag name \"" + tag + "\"", 0);
    for (auto &attribute : attributes)
      if (!tstream::isName(attribute.first))
        throw writeError(path, "bad attribute name \"" + attribute.first + "\" in <" + tag + ">", 0);
    endPendingTag();
    if (!stack.empty()) stack.back().hasChildElements = true;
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
    stack.pop_back();
    if (tagPending) {
      write("/>");
      tagPending = false;
    } else {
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
    closed = true;
    flushBuffer();
    if (!error && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    fd = -1;
    if (!error && ::rename(temporaryName.c_str(), path.getString().c_str()) != 0) error = errno;
    if (error) {
      ::unlink(temporaryName.c_str());
      throw writeError(path, "can't write the file", error);
    }
  }

  void discard() {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
      ::unlink(temporaryName.c_str());
    }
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
  bool unwinding = std::uncaught_exceptions() > m_uncaughtAtStart;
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

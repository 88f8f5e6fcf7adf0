#pragma once
// Writes a tagged text file (syntax: docs/formats/tagged-text.md).
//
//   TOStream os(path);                      // throws TException when it cannot create
//   os.openChild("kov", {{"version", "1.0"}});
//   os.child("generator") << "the KOV 2.2 Kelm";
//   os.openChild("levels");
//   os << levelPointer;                     // TPersist*: tag and data
//   os.closeChild();
//   os.closeChild();
//   os.close();                             // or let it go out of scope
//
// The text goes to a temporary file beside the target, which replaces the
// target only when the stream is closed without error: a failed or
// interrupted write leaves the old file intact. close() reports failures as
// TException; a destructor that closes can only write them to the debug
// messages, and one that runs while an exception unwinds discards the
// temporary instead.
#include <map>
#include <memory>
#include <string>

#include "tfilepath.h"

class TPersist;

class TOStream {
public:
  explicit TOStream(const TFilePath &path);
  TOStream(TOStream &&other) noexcept;
  TOStream(const TOStream &) = delete;
  TOStream &operator=(const TOStream &) = delete;
  TOStream &operator=(TOStream &&) = delete;
  // A stream made by child() closes its element; the file's stream closes
  // the file.
  ~TOStream();

  // True while the file is open and nothing failed.
  explicit operator bool() const;

  // Starts an element. Tags and attribute names are letters, digits and
  // "_.:-", starting with a letter or "_"; anything else throws TException.
  void openChild(const std::string &tag,
                 const std::map<std::string, std::string> &attributes = {});
  // Ends the innermost open element; throws TException when none is open.
  void closeChild();
  // An element that ends when the returned stream goes out of scope.
  TOStream child(const std::string &tag);

  TOStream &operator<<(int value);
  // Written exactly: read back, it is the same double (also -0, inf, nan).
  TOStream &operator<<(double value);
  // Any bytes; text that is not plain words is quoted and escaped.
  TOStream &operator<<(const std::string &value);
  TOStream &operator<<(const char *value) { return *this << std::string(value ? value : ""); }
  TOStream &operator<<(const std::wstring &value);
  TOStream &operator<<(const wchar_t *value) { return *this << std::wstring(value ? value : L""); }
  TOStream &operator<<(const TFilePath &path) { return *this << path.getWideString(); }
  // The object's data, in place, without its tag.
  TOStream &operator<<(TPersist &object);
  // The object as an element named by its tag. The first time an object is
  // written it gets an id and its data; later it is written as a reference
  // to that id, so a reader gets the same object back. Null writes a null
  // element. Throws TException for an object without declaration.
  TOStream &operator<<(TPersist *object);

  // The folder where stored objects put their own files: the file's name
  // followed by "_files", beside it ("walk.kov" -> "walk_files").
  TFilePath getRepositoryPath() const;

  // Closes open elements, writes the file and puts it in place. Throws
  // TException on failure; later calls do nothing.
  void close();

private:
  struct Imp;
  TOStream(std::shared_ptr<Imp> imp, const std::string &tag);

  std::shared_ptr<Imp> m_imp;
  bool m_ownsFile = false;     // made on a path
  bool m_closesChild = false;  // made by child()
  int m_uncaughtAtStart = 0;
};

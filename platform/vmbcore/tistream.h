#pragma once
// Reads a tagged text file (syntax: docs/formats/tagged-text.md).
//
//   TIStream is(path);
//   if (!is) ...;                           // the file could not be read
//   std::string tag;
//   if (!is.matchTag(tag) || tag != "kov") throw ...;
//   while (is.matchTag(tag)) {              // child elements
//     if (tag == "camera") is >> width >> height;
//     ...
//     if (!is.matchEndTag()) throw ...;
//   }
//
// An element written empty ("<separator/>", or "<a></a>") is complete once
// matched: matchEndTag() then answers true without reading anything, and
// the next matchTag() or openChild() moves past it without one.
//
// Values and tags are checked as they are read: a value of the wrong kind,
// a missing value, an end tag that does not match, broken syntax, an unknown
// stored-object tag or garbage throw TException with the file, the line and
// the element ("scene.kov:12: <levels>: unknown tag <foo>"). Reading never
// loops on bad input: every call either consumes input, answers false, or
// throws.
#include <memory>
#include <string>

#include "tfilepath.h"

class TPersist;

class TIStream {
public:
  // Reads the whole file; the stream is false when it is not a readable
  // regular file (or is larger than 1 GiB).
  explicit TIStream(const TFilePath &path);
  // A stream over text held in memory (its repository path is empty).
  static TIStream fromText(const std::string &text, const std::string &placeName = "text");
  TIStream(TIStream &&other) noexcept;
  TIStream &operator=(TIStream &&other) noexcept;
  TIStream(const TIStream &) = delete;
  TIStream &operator=(const TIStream &) = delete;
  ~TIStream();

  explicit operator bool() const;

  // When the next item is a start tag: reads it, gives its name and answers
  // true. Otherwise (a value, an end tag, the end of the file) answers false
  // and reads nothing.
  bool matchTag(std::string &tagName);
  // When the innermost element ends here: reads its end tag and answers
  // true. A value, a start tag or the end of the file answer false; an end
  // tag of another element throws.
  bool matchEndTag();
  // True when the innermost element has no more content (its end tag or the
  // end of the file comes next).
  bool eos();

  // matchTag, under the name the writer side uses.
  bool openChild(std::string &tagName) { return matchTag(tagName); }
  // matchEndTag, throwing TException ("expected end tag") when it answers false.
  void closeChild();

  // An attribute of the element matched last (still open or just matched
  // empty): "" when absent.
  std::string getTagAttribute(const std::string &name) const;
  // The same with a presence flag; value is untouched when absent.
  bool getTagParam(const std::string &name, std::string &value) const;
  // An integer attribute; a present attribute that is no integer throws.
  bool getTagParam(const std::string &name, int &value) const;

  // The next value as text (a quoted string or a plain word).
  std::string getString();

  TIStream &operator>>(int &value);
  TIStream &operator>>(double &value);
  TIStream &operator>>(std::string &value);
  TIStream &operator>>(std::wstring &value);
  TIStream &operator>>(TFilePath &path);
  // Reads the object's data in place.
  TIStream &operator>>(TPersist &object);
  // Reads a stored object: a new object made from its tag (owned by the
  // caller), the object already read under the same id (shared objects
  // should be reference counted), or null for a null element. Throws on an
  // unknown tag. The stream remembers the objects it made, to resolve later
  // references: keep each alive until the stream is done (hold reference
  // counted ones in a handle; delete an unwanted one only afterwards).
  TIStream &operator>>(TPersist *&object);

  // The folder where stored objects find their own files: the file's name
  // followed by "_files", beside it, unless set.
  TFilePath getRepositoryPath() const;
  // For a file read from elsewhere than beside its folder.
  void setRepositoryPath(const TFilePath &folder);
  // "file:line" of the next unread item, for messages.
  std::string getPlace() const;
  // The innermost open element's tag ("" at the top).
  std::string getCurrentTag() const;

private:
  struct Imp;
  TIStream();
  std::unique_ptr<Imp> m_imp;
};

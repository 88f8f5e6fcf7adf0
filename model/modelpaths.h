#pragma once
// Checks on the names that stored elements turn into file names inside the
// scene's data folder: such a name must stay one plain entry of that folder.
#include <string>

class TException;
class TFilePath;
class TIStream;
class TPersist;

// True for a name that is one plain folder entry: not empty, not "." or
// "..", no '/', '\\' or control character.
bool isSafeFileNamePart(const std::wstring &name);
// The name with '/', '\\' and control characters replaced by '_' (an empty
// name, "." or ".." become "_").
std::wstring safeFileNamePart(const std::wstring &name);
// Throws TException "Bad file format" when the path is a symbolic link.
void checkNotLink(const TFilePath &path);
// Notes for the user gathered while a scene is read (frames left out), one
// line each; taking them empties the list.
void addReadNote(const std::wstring &line);
std::wstring takeReadNotes();
// The failure of a reader: the text after the stream's place ("file:line").
TException readError(const TIStream &is, const std::string &text);

// Frees an object a reader got from a stream and refused, unless something
// already holds it (a reference-counted object with handles). The caller
// throws right after, so the stream hands the object out no more.
void discardStoredObject(TPersist *object);

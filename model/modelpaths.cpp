/*
 * Helpers for turning stored names into file names and for reading a scene: names are tested or
 * cleaned, links refused, failures given their place in the stream and rejected objects freed.
 * Read notes gather in one string shared by all callers until it is taken.
 */
#include "modelpaths.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "texception.h"
#include "tfilepath.h"
#include "tistream.h"
#include "tpersist.h"
#include "tsmartpointer.h"

namespace {
bool isForbidden(wchar_t c) { return c == L'/' || c == L'\\' || c < 32 || c == 127; }
}  // namespace

bool isSafeFileNamePart(const std::wstring &name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (isForbidden(c)) return false;
  return true;
}

std::wstring safeFileNamePart(const std::wstring &name) {
  if (name.empty() || name == L"." || name == L"..") return L"_";
  std::wstring result = name;
  for (wchar_t &c : result)
    if (isForbidden(c)) c = L'_';
  return result;
}

void checkNotLink(const TFilePath &path) {
  std::error_code error;
  // With the error_code overload a missing path or a failed query does not throw but counts as no
  // link.
  if (std::filesystem::is_symlink(std::filesystem::path(path.getString()), error))
    throw TException(L"Bad file format: " + path.getWideString() +
                     L" is a link; a scene reads only the files in its own data folder");
}

namespace {
std::wstring g_readNotes;
}  // namespace

void addReadNote(const std::wstring &line) { g_readNotes += line + L"\n"; }

std::wstring takeReadNotes() { return std::exchange(g_readNotes, std::wstring()); }

void discardStoredObject(TPersist *object) {
  if (!object) return;
  if (auto *shared = dynamic_cast<TSmartObject *>(object)) {
    // At a count of zero no handle owns the object: this temporary one takes it and frees it on
    // leaving the scope. At a higher count its holders release it.
    if (shared->getRefCount() == 0) TSmartPointerT<TSmartObject> release(shared);
    return;
  }
  delete object;
}

TException readError(const TIStream &is, const std::string &text) {
  return TException(is.getPlace() + ": " + text);
}

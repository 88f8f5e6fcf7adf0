/*
 * Packs a movie into a copy of a program template, starts an installer command for the result and
 * looks up the documents folder. Making the file runs in a fixed order: read the movie, check the
 * template, begin the update, add the movie, end into the target. Updater errors are replaced by
 * ones naming the target file, whereas installing reports its failures in a message.
 */
#include "screensaver.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "tenv.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tmessage.h"
#include "tresourceupdater.h"
#include "tsystem.h"

namespace {

TEnv::StringVar ScreenSaverInstaller("ScreenSaverInstaller", "xdg-open");

[[noreturn]] void fail(const std::wstring &what, const TFilePath &path) {
  throw TException(what + path.getWideString());
}

std::vector<uint8_t> readMovie(const TFilePath &swf) {
  struct stat info;
  if (::stat(swf.getString().c_str(), &info) != 0) fail(L"Can't stat file ", swf);
  // The size found by stat fixes how much is read: bytes appended since are ignored, and a file
  // that has shrunk fails the count check below.
  std::vector<uint8_t> bytes(size_t(info.st_size));
  FILE *file = std::fopen(swf.getString().c_str(), "rb");
  if (!file) fail(L"fopen failed on ", swf);
  // An empty vector may have a null data pointer, so fread is skipped; an empty file then passes
  // as an empty movie.
  size_t read = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (read != bytes.size()) fail(L"fopen failed on ", swf);  // a short read
  return bytes;
}

std::string homeFolder() {
  const char *home = std::getenv("HOME");
  // A std::string cannot be built from null, so an unset HOME becomes the empty string.
  return home ? home : "";
}

// The value of a user-dirs.dirs line KEY="VALUE", with "$HOME" expanded and
// backslash escapes undone; "" when the line is another key or malformed.
std::string userDir(const std::string &line, const std::string &key) {
  size_t at = line.find_first_not_of(" \t");
  // This compares only a prefix. A longer key is turned away by the next test, which wants "=" as
  // the first non-blank after it.
  if (at == std::string::npos || line.compare(at, key.size(), key) != 0) return "";
  at = line.find_first_not_of(" \t", at + key.size());
  if (at == std::string::npos || line[at] != '=') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line[at] != '"') return "";
  std::string value;
  for (++at; at < line.size() && line[at] != '"'; ++at) {
    // The character after a backslash is taken as it is, so an escaped quote joins the value
    // instead of ending it.
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    value += line[at];
  }
  if (at >= line.size()) return "";  // no closing quote
  // "$HOME" must end the value or be followed by a slash: "$HOME/Docs" is expanded, while
  // "$HOMES/Docs" falls through and is refused as not absolute.
  if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
    return homeFolder() + value.substr(5);
  return value[0] == '/' ? value : "";  // only absolute paths are meant
}

}  // namespace

void makeScreenSaver(const TFilePath &scr, const TFilePath &swf) {
  makeScreenSaver(scr, swf, TSystem::getBinDir() + "screensaver.dat");
}

void makeScreenSaver(const TFilePath &scr, const TFilePath &swf, const TFilePath &templateFile) {
  std::vector<uint8_t> movie = readMovie(swf);
  if (!TFileStatus(templateFile).doesExist()) fail(L"Screensaver template not found: ", templateFile);
  // Optional so that the updater can be made inside one try block and still be there for the next
  // two.
  std::optional<TResourceUpdater> updater;
  try {
    updater.emplace(TResourceUpdater::begin(templateFile));
  } catch (const TException &) {
    fail(L"can't write ", scr);
  }
  try {
    updater->update("FLASHFILE", 101, 0, std::move(movie));
  } catch (const TException &) {
    fail(L"can't add resource to ", scr);
  }
  try {
    updater->end(scr);
  } catch (const TException &) {
    fail(L"Couldn't write ", scr);
  }
}

void installScreenSaver(const TFilePath &scr) {
  // Captures the path by value, so the copy given to the failure callback does not depend on the
  // caller's reference.
  auto tell = [scr] { TMessage::error("E_CantInstall_%1", TMessage::ArgList(scr)); };
  try {
    std::vector<std::string> arguments;
    std::istringstream words(ScreenSaverInstaller.getValue());
    for (std::string word; words >> word;) arguments.push_back(word);
    // A setting that is empty or all blanks yields no words and would leave no program to run.
    if (arguments.empty()) arguments.push_back("xdg-open");
    // Added after the splitting, so a path with blanks stays one argument.
    arguments.push_back(scr.getString());
    TSystem::runProgram(arguments, [tell](const TException &) { tell(); });
  } catch (...) {
    tell();
  }
}

TFilePath getMyDocumentsFolder() {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  // A relative or unset XDG_CONFIG_HOME is passed over.
  std::string folder = config && *config == '/' ? config : homeFolder() + "/.config";
  std::ifstream in(folder + "/user-dirs.dirs");
  std::string documents;
  // The last valid line wins. A missing file gives no lines and leads to the fallback.
  for (std::string line; std::getline(in, line);)
    if (std::string value = userDir(line, "XDG_DOCUMENTS_DIR"); !value.empty()) documents = value;
  // A documents folder set to the home folder itself means none.
  while (documents.size() > 1 && documents.back() == '/') documents.pop_back();
  // Trailing slashes are gone by now: with HOME as /home/u, a value of "$HOME/" becomes "/home/u"
  // and is recognized as the home folder.
  if (!documents.empty() && documents != homeFolder() && TFileStatus(TFilePath(documents)).isDirectory())
    return TFilePath(documents);
  TFilePath fallback(homeFolder() + "/Documents");
  // Without the test for an empty home, the fallback would be "/Documents" at the root.
  return !homeFolder().empty() && TFileStatus(fallback).isDirectory() ? fallback : TFilePath();
}

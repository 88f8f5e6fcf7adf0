// Every page that context help can name is in root/doc: the references
// are gathered from the sources (the literals given as references or
// returned for them, and the names of the widgets that take their name as
// their reference) and from the room layouts (room names and menu entries).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "testpaths.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void collect(const std::string &text, const std::regex &pattern, std::set<std::string> &out, int group = 1) {
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    out.insert((*it)[group].str());
}

// The references found in one source file.
void referencesOf(const std::string &text, std::set<std::string> &out) {
  static const std::regex given(R"re(setContextHelpReference\("([^"]+)"\))re");
  // The bodies of the functions that answer a reference (to their first
  // closing brace at the start of a line, or the end of an inline one).
  static const std::regex answering(R"re((getContextHelpReference|helpKey)\([^)]*\)[^;{]*\{([^}]*))re");
  static const std::regex literal(R"re("([WP]_\w+)")re");
  // Widgets named by a literal whose name is their reference: tool options
  // (a pair "_min" / "_max" is one field of the common name), browser
  // buttons and fields, root folders of the tree, the style pages.
  static const std::regex named(
      R"re((?:m_\w+\(|button\([^,]+,|makeField\(\w+,|TWidget\(parent,|TItemBrowser\(parent,)\s*"(W_\w+?)(?:_min|_max)?")re");
  static const std::regex rootFolder(R"re(RootFolderItem\(parent,[^;{]*?"(W_\w+)")re");
  collect(text, given, out);
  std::set<std::string> bodies;
  collect(text, answering, bodies, 2);
  for (const std::string &body : bodies) collect(body, literal, out);
  collect(text, named, out);
  collect(text, rootFolder, out);
}

}  // namespace

TEST(HelpPages, EveryContextHelpReferenceNamesAPageThatExists) {
  const fs::path root = kovtest::sourceRootDir();
  const fs::path source = root.parent_path();
  std::set<std::string> references;
  for (const char *folder : {"app", "browsers", "model", "palette", "stage", "tools", "toolkit", "xsheet"})
    for (const auto &entry : fs::recursive_directory_iterator(source / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".cpp" || ext == ".h") referencesOf(readAll(entry.path()), references);
    }
  // The rooms: their names, and each entry of their menu bars names its page
  // under "commands".
  static const std::regex roomName(R"re(<name>\s*(\w+)\s*</name>)re");
  static const std::regex menuEntry(R"re(<(?:item|url)>\s*(\w+))re");
  for (const auto &entry : fs::directory_iterator(root / "layouts")) {
    if (entry.path().extension() != ".layout") continue;
    const std::string text = readAll(entry.path());
    collect(text, roomName, references);
    std::set<std::string> entries;
    collect(text, menuEntry, entries);
    for (const std::string &e : entries) references.insert("commands/" + e);
  }
  // The walk finds the references it must: a fixed one of each source.
  for (const char *known : {"W_Cast_Pane", "W_ToolOptions_PresetBrush", "W_ToolOptions_BrushThickness",
                            "W_Browser_UpLevel", "W_SceneBrowser_FrameRate", "W_Browser_Work",
                            "W_StyleControl_Texture", "W_Palette_NoStyle", "W_Drawing_Room", "commands/MI_Update"})
    EXPECT_EQ(references.count(known), 1u) << known;
  ASSERT_GT(references.size(), 70u);
  for (const std::string &reference : references)
    EXPECT_TRUE(fs::is_regular_file(root / "doc" / (reference + ".html"))) << reference;
}

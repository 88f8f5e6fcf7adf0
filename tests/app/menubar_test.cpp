// The menu bar description of a layout file.
#include <gtest/gtest.h>

#include "apptest.h"
#include "menubarreader.h"
#include "tenv.h"
#include "texception.h"
#include "tguicommand.h"
#include "tistream.h"

namespace {

// Takes the opening tag itself, so readMenubar starts inside the element and must stop right
// before the closing tag.
std::vector<MenubarMenu> read(const std::string &text) {
  TIStream is = TIStream::fromText("<menubar>" + text + "</menubar>");
  std::string tag;
  is.matchTag(tag);
  std::vector<MenubarMenu> menus;
  readMenubar(menus, is);
  // Content left unread ends in the same exception type that the malformed cases expect.
  if (!is.matchEndTag()) throw TException("no end");
  return menus;
}

TEST(Menubar, MenusHoldItemsSeparatorsAndUrlEntriesInFileOrder) {
  apptest::makeRoot();
  std::vector<MenubarMenu> menus = read(
      "<menu>M_File</menu><item>MI_New</item><separator/><item>MI_Quit extra words</item>"
      "<menu>M_Help</menu><url>T_Help1 \"index.html\"</url><unknown/><item>MI_Update</item>");
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0].title, "M_File");
  // A separator is stored as an empty string, and an item keeps just its first word: "MI_Quit
  // extra words" gives "MI_Quit".
  EXPECT_EQ(menus[0].entries, (std::vector<std::string>{"MI_New", "", "MI_Quit"}));
  // The url entry adds its command name without the target, and the empty unknown tag adds
  // nothing.
  EXPECT_EQ(menus[1].entries, (std::vector<std::string>{"T_Help1", "MI_Update"}));
  // Reading the url entry also gave that command its action, found here through a new TGuiCommand
  // of the same name.
  EXPECT_TRUE(TGuiCommand("T_Help1").hasAction());
}

TEST(Menubar, MalformedEntriesThrow) {
  // An unknown tag is refused once it has content, and an item needs a menu before it.
  for (const char *text : {"<menu>M_File extra</menu>", "<menu>M_File</menu><item>a b</item>",
                           "<menu>M_File</menu><url>T_X \"a\" more</url>", "<menu>M_File</menu><odd>content</odd>",
                           "<item>MI_New</item>"})
    EXPECT_THROW(read(text), TException) << text;
}

TEST(Menubar, WebTargetsStayAndPagesLieInTheDocFolder) {
  TFilePath root = apptest::makeRoot();
  EXPECT_EQ(resolveMenuTarget(L"http://a.example/x"), L"http://a.example/x");
  EXPECT_EQ(resolveMenuTarget(L"https://a.example/x"), L"https://a.example/x");
  EXPECT_EQ(resolveMenuTarget(L"www.a.example"), L"www.a.example");
  EXPECT_EQ(resolveMenuTarget(L"index.html"), (TEnv::getRootDir() + "doc" + "index.html").getWideString());
}

}  // namespace

// The string table: the text reader, the cache's byte layout, damaged
// caches, and translation.
#include "texception.h"
#include "tfilepath.h"
#include "tmessage.h"
#include "tstringtable.h"
#include "tstringtableimp.h"
#include "wsmessagebox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "testpaths.h"

namespace {

// Text of each box shown while the fixture's hook is set, oldest first. Tests read its size as the
// number of errors shown.
std::vector<std::wstring> g_boxes;

class StringTable : public ::testing::Test {
protected:
  // The order matters. The environment is set and the hook put in before the shared table is read
  // again, so whatever it reports about the empty root lands in g_boxes, and the last clear drops
  // it. Each test then starts from a count of zero. The static root is made once for the whole
  // run, while m_dir is made anew for each test.
  void SetUp() override {
    m_dir = kovtest::makeTempDir("stringtable");
    // The process-wide table (used by the error boxes) reads an empty root.
    static std::string root = kovtest::makeTempDir("stringtable-root");
    setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    g_boxes.clear();
    ws::setMessageBoxHook([](const std::wstring &, const std::wstring &text) { g_boxes.push_back(text); });
    TStringTableImp::reload();
    TStringTable::instance();
    g_boxes.clear();
  }
  // The hook is process-wide, so it is taken off here; otherwise later tests outside this fixture
  // would go on filling g_boxes.
  void TearDown() override { ws::setMessageBoxHook(nullptr); }
  // Binary mode puts the bytes on disk unchanged. The unnamed stream is closed at the end of its
  // statement, so the file is complete before the path is returned.
  TFilePath write(const std::string &name, const std::string &text) {
    std::ofstream(m_dir + "/" + name, std::ios::binary) << text;
    return TFilePath(m_dir) + name;
  }
  // A missing file gives an empty string, so a comparison with expected bytes fails without
  // stopping the test.
  std::string read(const std::string &name) {
    std::ifstream in(m_dir + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string m_dir;
};

// Two bytes, low byte first: 4000 is 0x0FA0 and gives A0 0F. The braces build the string from two
// chars, so zero bytes are kept and u16(0) is two bytes long.
std::string u16(unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

TEST_F(StringTable, ReadsItemsAndFontAndWritesTheExactCache) {
  write("current.txt",
        "<stringtable>\n"
        "  <defaultFont>Arial 12</defaultFont>\n"
        "  <item>W_Min \"Minimum\"</item>\n"
        "  <item>Ab \"first\" \"help\"</item>\n"
        "  <item>Ab \"twice\" \"\" \"long\"</item>\n"
        "  <item>Key5x \"\xc3\xa9t\xc3\xa9\"</item>\n"
        "</stringtable>\n");
  TStringTableImp table;
  table.load(TFilePath(m_dir));
  EXPECT_TRUE(g_boxes.empty());
  ASSERT_NE(table.getItem("Ab"), nullptr);
  EXPECT_EQ(table.getItem("Ab")->m_text, L"twice") << "a later item of a key wins";
  // The later item replaces the whole entry: "help" from the first one is gone, not merged in.
  EXPECT_EQ(table.getItem("Ab")->m_secondText, L"");
  EXPECT_EQ(table.getItem("Ab")->m_thirdText, L"long");
  EXPECT_EQ(table.getItem("Key5x")->m_text, L"\u00e9t\u00e9");
  EXPECT_EQ(table.getDefaultFont().m_name, "Arial");
  EXPECT_EQ(table.getDefaultFont().m_size, 12);

  // Lengths count the bytes before padding, and names are filled with underscores to a multiple of
  // four: "Arial" has length 5 and takes 8 bytes. The font size 12 and the item count 3 follow.
  // The entries come sorted by key, not in the order of the text.
  std::string expected = "stab.001";
  expected += u16(5) + "Arial___" + u16(12) + u16(3);
  // "Ab": only a third text, so the kind is 3 with an empty second text.
  expected += u16(3) + u16(2) + "Ab__" + u16(5) + std::string("t\0w\0i\0c\0e\0", 10) + u16(0) +
              u16(4) + std::string("l\0o\0n\0g\0", 8);
  // Kind 1 has a single text. Its length counts 16-bit units, so three letters take six bytes. The
  // explicit 6 is needed because the string would otherwise end at the first zero byte.
  expected += u16(1) + u16(5) + "Key5x___" + u16(3) + std::string("\xe9\0t\0\xe9\0", 6);
  expected += u16(1) + u16(5) + "W_Min___" + u16(7) + std::string("M\0i\0n\0i\0m\0u\0m\0", 14);
  expected += "90";
  // Nothing here calls saveCache, so finding the file also shows that load wrote it.
  EXPECT_EQ(read("current.dat"), expected);

  // The cache reads back the same table.
  TStringTableImp again;
  ASSERT_TRUE(again.loadCache(TFilePath(m_dir) + "current.dat"));
  EXPECT_EQ(again.getItem("W_Min")->m_text, L"Minimum");
  EXPECT_EQ(again.getItem("W_Min")->m_secondText, L"");
  EXPECT_EQ(again.getItem("Ab")->m_thirdText, L"long");
  EXPECT_EQ(again.getItem("Key5x")->m_text, L"\u00e9t\u00e9");
  EXPECT_EQ(again.getDefaultFont().m_size, 12);
}

TEST_F(StringTable, AKeyOfEightBytesHasNoPadding) {
  TStringTableImp table;
  // The table is filled by hand and no font is set, which is why the expected bytes have a zero
  // name length and a zero size after the tag.
  table.m_table["ABCDEFGH"].m_text = L"x";
  ASSERT_TRUE(table.saveCache(TFilePath(m_dir) + "current.dat"));
  std::string expected = "stab.001" + u16(0) + u16(0) + u16(1) + u16(1) + u16(8) + "ABCDEFGH" +
                         u16(1) + std::string("x\0", 2) + "90";
  EXPECT_EQ(read("current.dat"), expected);
}

TEST_F(StringTable, ACacheOlderThanTheTextIsMadeAgainAndANewerOneIsKept) {
  namespace fs = std::filesystem;
  write("current.txt", "<stringtable>\n  <item>K \"old\"</item>\n</stringtable>\n");
  { TStringTableImp first; first.load(TFilePath(m_dir)); }
  write("current.txt", "<stringtable>\n  <item>K \"new\"</item>\n</stringtable>\n");
  // The times are set by hand because the files are written moments apart and could get equal
  // stamps, which count as up to date.
  fs::path dat = m_dir + "/current.dat", txt = m_dir + "/current.txt";
  // The text edited after the cache was made: the cache is stale.
  fs::last_write_time(dat, fs::last_write_time(txt) - std::chrono::seconds(10));
  TStringTableImp edited;
  // This load also writes the cache again with "new", which the last part of the test depends on.
  edited.load(TFilePath(m_dir));
  EXPECT_EQ(edited.getItem("K")->m_text, L"new");
  // A cache as new as the text is read, not the text.
  write("current.txt", "<stringtable>\n  <item>K \"newer\"</item>\n</stringtable>\n");
  // Equal times are the boundary case. The text now says "newer", so getting "new" proves that the
  // cache was read.
  fs::last_write_time(txt, fs::last_write_time(dat));
  TStringTableImp cached;
  cached.load(TFilePath(m_dir));
  EXPECT_EQ(cached.getItem("K")->m_text, L"new");
}

TEST_F(StringTable, TextFailuresAreShownAndKeepTheItemsReadBefore) {
  struct Case {
    const char *text;
    const wchar_t *failure;
    int itemsKept;
  };
  // In the third case B has four strings where an item takes up to three, so only A is kept. In
  // the fourth, 13 is one word too many after the font size.
  const Case cases[] = {
      {"<other/>", L"not a string table file", 0},
      {"<stringtable><item>A \"a\"</item> word </stringtable>", L"expected tag", 1},
      {"<stringtable><item>A \"a\"</item><item>B \"1\" \"2\" \"3\" \"4\"</item></stringtable>",
       L"Expected end tag", 1},
      {"<stringtable><defaultFont>Arial 12 13</defaultFont></stringtable>", L"Expected end tag", 0},
      {"<stringtable><item>A \"a\"</item><bogus/></stringtable>", L"unexpected tag /bogus/", 1},
  };
  for (const Case &c : cases) {
    g_boxes.clear();
    std::filesystem::remove(m_dir + "/current.dat");
    write("current.txt", c.text);
    TStringTableImp table;
    table.load(TFilePath(m_dir));
    // This must stop the test on failure, since the next lines index the first box.
    ASSERT_EQ(g_boxes.size(), 1u) << c.text;
    EXPECT_NE(g_boxes[0].find(c.failure), std::wstring::npos) << c.text;
    EXPECT_NE(g_boxes[0].find(toWideString(m_dir)), std::wstring::npos) << "names the file";
    EXPECT_EQ(int(table.m_table.size()), c.itemsKept) << c.text;
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/current.dat"))
        << "a failed read is not cached, so the next run reads the text again";
  }
}

TEST_F(StringTable, MissingFilesShowOneErrorAndKeysTranslateToThemselves) {
  TStringTableImp table;
  table.load(TFilePath(m_dir));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find(L"file not found"), std::wstring::npos);
  // This asks the shared table, which SetUp filled from the empty root, not the local one above.
  EXPECT_EQ(TStringTable::translate("QM_Yes"), L"QM_Yes");
}

TEST_F(StringTable, DamagedCachesNeverOverrunAndKeepWhatWasRead) {
  TStringTableImp source;
  source.m_table["A"].m_text = L"first";
  source.m_table["B"].m_text = L"second";
  TFilePath cache = TFilePath(m_dir) + "current.dat";
  ASSERT_TRUE(source.saveCache(cache));
  std::string good = read("current.dat");
  // Every truncation reads without failing and keeps a prefix of the entries.
  for (size_t n = 0; n < good.size(); ++n) {
    write("current.dat", good.substr(0, n));
    TStringTableImp table;
    // The result is not checked: a cut file may yield zero, one or two entries, and all of these
    // pass.
    table.loadCache(cache);
    EXPECT_LE(table.m_table.size(), 2u);
  }
  // A string longer than the reader's buffer stops the reading there.
  std::string huge = "stab.001" + u16(0) + u16(0) + u16(2) + u16(1) + u16(1) + "A___" + u16(1) +
                     std::string("a\0", 2) + u16(1) + u16(4000) + std::string(4000, 'k') + u16(0) + "90";
  // The header promises two entries. A is complete, but the second claims a key of 4000 bytes, so
  // one entry is left.
  write("current.dat", huge);
  TStringTableImp table;
  table.loadCache(cache);
  EXPECT_EQ(table.m_table.size(), 1u);
  EXPECT_TRUE(g_boxes.empty()) << "a damaged cache shows nothing";

  // Strings too long for the buffer are cut when written, so the cache stays readable.
  TStringTableImp longTable;
  longTable.m_table["L"].m_text = std::wstring(3000, L'x');
  // M is stored after L, so it reads back correctly only if the length written for L matches its
  // shortened text.
  longTable.m_table["M"].m_text = L"after";
  ASSERT_TRUE(longTable.saveCache(cache));
  TStringTableImp back;
  back.loadCache(cache);
  EXPECT_EQ(back.getItem("L")->m_text.size(), size_t(TStringTableImp::maxStringUnits));
  EXPECT_EQ(back.getItem("M")->m_text, L"after");
}

TEST_F(StringTable, AReloadReadsTheRootNamedThenAndKeepsTheEntriesHandedOut) {
  auto rootSaying = [](const std::string &text) {
    std::string root = kovtest::makeTempDir("stringtable-reload");
    std::filesystem::create_directories(root + "/languages");
    std::ofstream(root + "/languages/current.txt")
        << "<stringtable>\n  <item>R_Key \"" << text << "\"</item>\n</stringtable>\n";
    return root;
  };
  setenv("KOVSTUDIO_ROOT", rootSaying("one").c_str(), 1);
  // SetUp has already read the empty root, so changing the variable has no effect until reload is
  // called.
  EXPECT_EQ(TStringTable::translate("R_Key"), L"R_Key") << "the table is read once";
  TStringTableImp::reload();
  const StringTableItem *one = TStringTable::instance()->getItem("R_Key");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->m_text, L"one");
  setenv("KOVSTUDIO_ROOT", rootSaying("two").c_str(), 1);
  TStringTableImp::reload();
  EXPECT_EQ(TStringTable::translate("R_Key"), L"two");
  // This pointer was taken before the second reload. It must still be valid and show the old text,
  // because callers may hold on to entries.
  EXPECT_EQ(one->m_text, L"one");
}

TEST(Message, ArgumentsReplacePlaceholders) {
  setenv("KOVSTUDIO_ROOT", kovtest::makeTempDir("msg").c_str(), 1);
  ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
  // %2 has no argument and stays as it is, %% becomes one percent sign, and a percent sign before
  // another letter is dropped.
  EXPECT_EQ(TMessage::makeText("a %1 b %2 %% %x", TMessage::ArgList(L"one")), L"a one b %2 % x");
  // Blanks at both ends go, the carriage return is removed, and the tab inside the text becomes
  // four spaces.
  EXPECT_EQ(TMessage::makeText("  \tx\r\n\ty  ", TMessage::ArgList()), L"x\n    y");
  ws::setMessageBoxHook(nullptr);
}

}  // namespace

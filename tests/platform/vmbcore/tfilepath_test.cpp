// Paths, frame ids, file status and file kinds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "testpaths.h"
#include "texception.h"
#include "tfilepath.h"
#include "tfilestatus.h"
#include "tfiletype.h"

// A frame without a letter sorts before the same number with one, and any letter sorts before the
// next number.
TEST(TFrameId, OrdersByNumberThenLetterAndStepsClearTheLetter) {
  EXPECT_LT(TFrameId(1), TFrameId(1, 'a'));
  EXPECT_LT(TFrameId(1, 'a'), TFrameId(1, 'b'));
  EXPECT_LT(TFrameId(1, 'z'), TFrameId(2));
  EXPECT_EQ(TFrameId(3, 'c'), TFrameId(3, 'c'));
  EXPECT_NE(TFrameId(3, 'c'), TFrameId(3));
  TFrameId fid(4, 'b');
  // Stepping moves the number and drops the letter: 4b goes up to 5 and down to 3, never to plain
  // 4.
  EXPECT_EQ(++fid, TFrameId(5));
  fid = TFrameId(4, 'b');
  EXPECT_EQ(--fid, TFrameId(3));
  EXPECT_EQ(TFrameId().getNumber(), -1);
  EXPECT_EQ(TFrameId().getLetter(), 0);
  EXPECT_TRUE(TFrameId().isEmptyFrame());
}

// Numbers are padded with zeros to four digits by default, but longer ones are kept whole, as
// 12345 shows. Both special ids expand to no text; the dots of the path are what tells them apart.
TEST(TFrameId, ExpandsToTheFramePartOfAPath) {
  EXPECT_EQ(TFrameId(7).expand(), "0007");
  EXPECT_EQ(TFrameId(7, 'b').expand(), "0007b");
  EXPECT_EQ(TFrameId(12345).expand(), "12345");
  EXPECT_EQ(TFrameId(7).expand(TFrameId::NO_PAD), "7");
  EXPECT_EQ(TFrameId(TFrameId::EMPTY_FRAME).expand(), "");
  EXPECT_EQ(TFrameId(TFrameId::NO_FRAME).expand(), "");
}

TEST(TFilePath, SplitsTheLastComponent) {
  struct Case {
    const char *path, *name, *type, *dots, *levelName;
    int frame;
    char letter;
  };
  // Two dots mean that the path has a frame slot, even an empty one as in walk..png, and the level
  // name then keeps both dots but leaves the number out. A slot holds digits with at most one
  // letter after them: 0007b is frame 7 with letter b, while notes and 2b3 stay part of the name.
  // A dot that opens the name, as in .config, starts no type.
  const Case cases[] = {
      {"/a/b/walk.png", "walk", "png", ".", "walk.png", TFrameId::NO_FRAME, 0},
      {"/a/b/walk..png", "walk", "png", "..", "walk..png", TFrameId::EMPTY_FRAME, 0},
      {"/a/b/walk.0007.png", "walk", "png", "..", "walk..png", 7, 0},
      {"walk.0007b.tif", "walk", "tif", "..", "walk..tif", 7, 'b'},
      {"walk.12.png", "walk", "png", "..", "walk..png", 12, 0},
      {"my.notes.txt", "my.notes", "txt", ".", "my.notes.txt", TFrameId::NO_FRAME, 0},
      {"v1.2b3.png", "v1.2b3", "png", ".", "v1.2b3.png", TFrameId::NO_FRAME, 0},
      {"/a/folder", "folder", "", "", "folder", TFrameId::NO_FRAME, 0},
      {"/a/.config", ".config", "", "", ".config", TFrameId::NO_FRAME, 0},
      {"Scene.KOV", "Scene", "KOV", ".", "Scene.KOV", TFrameId::NO_FRAME, 0},
      {"/", "", "", "", "", TFrameId::NO_FRAME, 0},
      {"", "", "", "", "", TFrameId::NO_FRAME, 0},
  };
  for (const Case &c : cases) {
    // Names the path in each failure below, since one loop body serves the whole table.
    SCOPED_TRACE(c.path);
    TFilePath path(c.path);
    EXPECT_EQ(path.getName(), c.name);
    EXPECT_EQ(path.getType(), c.type);
    EXPECT_EQ(path.getDots(), c.dots);
    EXPECT_EQ(path.getLevelName(), c.levelName);
    EXPECT_EQ(path.getFrame(), TFrameId(c.frame, c.letter));
  }
}

// Repeated slashes become one and a closing slash is dropped, except where the slash is the whole
// path. A backslash is an ordinary character and stays.
TEST(TFilePath, NormalisesSeparators) {
  EXPECT_EQ(TFilePath("/root/layouts//splash.bmp").getString(), "/root/layouts/splash.bmp");
  EXPECT_EQ(TFilePath("/root/work/").getString(), "/root/work");
  EXPECT_EQ(TFilePath("/").getString(), "/");
  EXPECT_EQ(TFilePath("a\\b").getString(), "a\\b");
}

TEST(TFilePath, JoinsAndTakesApart) {
  TFilePath root("/home/ann/root");
  EXPECT_EQ((root + "work").getString(), "/home/ann/root/work");
  EXPECT_EQ((root + "layouts//splash.bmp").getString(), "/home/ann/root/layouts/splash.bmp");
  EXPECT_EQ((root + TFilePath("a") + L"b").getString(), "/home/ann/root/a/b");
  // Joining adds a slash only where one is needed: none after an empty left side, none before an
  // empty right side, and no second one after the root.
  EXPECT_EQ((TFilePath() + "x.png").getString(), "x.png");
  EXPECT_EQ((root + "").getString(), "/home/ann/root");
  EXPECT_EQ((TFilePath("/") + "tmp").getString(), "/tmp");

  struct Case { const char *path, *parent, *last; };
  // The parent of /a is the root, but a lone relative name has an empty parent, and the root
  // itself has both parts empty.
  for (const Case &c : {Case{"/a/b/c.png", "/a/b", "c.png"}, Case{"/a", "/", "a"},
                        Case{"a", "", "a"}, Case{"/", "", ""}, Case{"a/b", "a", "b"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TFilePath(c.path).getParentDir().getString(), c.parent);
    EXPECT_EQ(TFilePath(c.path).withoutParentDir().getString(), c.last);
  }
  EXPECT_TRUE(TFilePath("/").isRoot());
  EXPECT_FALSE(TFilePath("/a").isRoot());
  EXPECT_TRUE(TFilePath("").isEmpty());
}

TEST(TFilePath, ReplacesOnePartAndKeepsTheOthers) {
  struct Case { TFilePath result; const char *expected; };
  // The type may be given with or without its dot, and an empty type takes the dot away too.
  // Changing type or name leaves the frame slot as it was, even an empty one. With EMPTY_FRAME the
  // number goes but both dots stay, giving walk..png; with NO_FRAME the slot goes as well, giving
  // walk.png. A path without a type gets its frame at the end, as in walk.0007.
  const Case cases[] = {
      {TFilePath("/d/walk.png").withType("tif"), "/d/walk.tif"},
      {TFilePath("/d/walk.png").withType(".bmp"), "/d/walk.bmp"},
      {TFilePath("/d/walk.png").withType(""), "/d/walk"},
      {TFilePath("/d/walk").withType("html"), "/d/walk.html"},
      {TFilePath("/d/walk.0003.png").withType("tif"), "/d/walk.0003.tif"},
      {TFilePath("/d/walk..png").withType("tif"), "/d/walk..tif"},
      {TFilePath("/d/walk.0003.png").withName("run"), "/d/run.0003.png"},
      {TFilePath("/d/walk.png").withName(std::wstring(L"\u65e5\u672c")), "/d/\xe6\x97\xa5\xe6\x9c\xac.png"},
      {TFilePath("/d/walk.png").withParentDir(TFilePath("/e/f")), "/e/f/walk.png"},
      {TFilePath("/d/walk.png").withFrame(7), "/d/walk.0007.png"},
      {TFilePath("/d/walk.png").withFrame(TFrameId(7, 'a')), "/d/walk.0007a.png"},
      {TFilePath("/d/walk.0007.png").withFrame(TFrameId::EMPTY_FRAME), "/d/walk..png"},
      {TFilePath("/d/walk.0007.png").withFrame(TFrameId::NO_FRAME), "/d/walk.png"},
      {TFilePath("/d/walk..png").withFrame(TFrameId(3), TFrameId::NO_PAD), "/d/walk.3.png"},
      {TFilePath("walk").withFrame(7), "walk.0007"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.result.getString(), c.expected);
}

TEST(TFilePath, ConvertsBetweenUtf8AndWideText) {
  // The last character lies beyond U+FFFF and takes four bytes in UTF-8, so a conversion limited
  // to 16-bit characters would fail the round trip.
  std::wstring wide = L"/tmp/\u00e9t\u00e9 \u65e5\u672c/\U0001F600.png";
  TFilePath fromWide(wide);
  TFilePath fromUtf8(fromWide.getString());
  EXPECT_EQ(fromUtf8, fromWide);
  EXPECT_EQ(fromUtf8.getWideString(), wide);
  EXPECT_EQ(fromUtf8.getWideName(), L"\U0001F600");
  std::ostringstream out;
  out << fromWide;
  EXPECT_EQ(out.str(), fromWide.getString());
}

TEST(TFilePath, ComparesByText) {
  // Equality is that of the normalised text, so spelling a path with extra slashes makes no
  // difference, while upper and lower case do.
  EXPECT_EQ(TFilePath("/a/b"), TFilePath("/a//b/"));
  EXPECT_NE(TFilePath("/a/B"), TFilePath("/a/b"));
  EXPECT_LT(TFilePath("/a/a"), TFilePath("/a/b"));
  // A path must not be less than itself, as sorted containers need a strict ordering.
  EXPECT_FALSE(TFilePath("/a/b") < TFilePath("/a/b"));
}

TEST(TFileStatus, TellsFilesFoldersAndMissingPaths) {
  TFilePath dir(kovtest::makeTempDir());
  TFilePath file = dir + "f.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file, so the status taken next sees all 5 bytes.
  std::ofstream(file.getString()) << "12345";
  TFileStatus fileStatus(file);
  EXPECT_TRUE(fileStatus.doesExist());
  EXPECT_FALSE(fileStatus.isDirectory());
  EXPECT_EQ(fileStatus.getSize(), 5u);
  EXPECT_TRUE(fileStatus.getPermissions() & TFileStatus::UserReadable);
  EXPECT_GT(fileStatus.getLastModificationTime(), 0);

  TFileStatus dirStatus(dir);
  EXPECT_TRUE(dirStatus.doesExist());
  EXPECT_TRUE(dirStatus.isDirectory());

  // Three ways to be missing: no such entry in an existing folder, an empty path, and a path that
  // goes on below a plain file. Each must read as absent with no permissions rather than throw.
  for (TFilePath missing : {dir + "none", TFilePath(), file + "below"}) {
    TFileStatus status(missing);
    EXPECT_FALSE(status.doesExist());
    EXPECT_FALSE(status.isDirectory());
    EXPECT_EQ(status.getPermissions(), 0);
  }
}

TEST(TFileType, KnowsRasterVectorAndSoundFiles) {
  struct Case { const char *path; int info; };
  // The extension is matched whatever its case, as a.JPG shows, but it does not decide alone:
  // a.png gives 2, while a..png and a.0001.png give 3 for their frame slot. Unlisted extensions, a
  // name without one and an empty path all give 0.
  const Case cases[] = {
      {"a.png", 2}, {"a.JPG", 2}, {"a.bmp", 2}, {"a.tif", 2}, {"a.tga", 2},
      {"a..png", 3}, {"a.0001.png", 3}, {"a.nol", 3}, {"a.avi", 3}, {"a.mov", 3},
      {"a.pli", 5}, {"a.wav", 9}, {"a.aiff", 9},
      {"a.kov", 0}, {"a.dlt", 0}, {"a.swf", 0}, {"a.txt", 0}, {"a", 0}, {"", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(TFileType::getInfo(TFilePath(c.path)), c.info) << c.path;
}

TEST(TextConversion, CallerNamesConvertLosslesslyAndNumbersInDecimal) {
  std::wstring wide = L"caf\u00e9 \U0001F600";
  // Going to narrow text and back must return the same string, including the accented letter and
  // the character beyond U+FFFF.
  EXPECT_EQ(convertToWstring(toString(wide)), wide);
  EXPECT_EQ(toWideString(-42), L"-42");
  EXPECT_EQ(toString(7), "7");
}

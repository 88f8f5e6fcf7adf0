// Tagged text streams and stored objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include "testpaths.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tistream.h"
#include "tostream.h"
#include "tpersist.h"
#include "tsmartpointer.h"

namespace {

// Writes values, elements and objects through TOStream and reads them back through TIStream, from
// real files where the bytes or the replacing of a file matter and from text in memory elsewhere.
// Reading follows a fixed order: match a start tag, take the values in the order they were
// written, then match the end tag, with eos telling when an element has no more content. Objects
// go through TPersist declarations, which link a tag to a class, and through ids that let repeated
// pointers come back as one object. Failures are checked by the text of the TException.
std::string readFile(const TFilePath &path) {
  std::ifstream in(path.getString(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const TFilePath &path, const std::string &text) {
  // The temporary stream closes at the end of the statement, so the file is complete when the
  // function returns. Binary mode keeps line ends as given.
  std::ofstream(path.getString(), std::ios::binary) << text;
}

// The message of the TException that `read` throws, or "" when none.
template <class F>
std::string errorOf(F read) {
  // Only TException is caught. Anything else escapes and fails the test, so a wrong exception type
  // cannot pass for an error message.
  try {
    read();
  } catch (const TException &e) {
    return e.what();
  }
  return "";
}

const std::vector<std::string> &awkwardStrings() {
  // These strings look like markup, numbers or escapes, or hold bytes that are not valid UTF-8.
  // The one with a NUL is given its length of 8, since a plain literal would end at the NUL. The
  // list is static, so the returned reference stays valid.
  static const std::vector<std::string> strings = {
      "", "word", "two words", " leading and trailing ", "quote \" inside", "back\\slash",
      "line\nbreak\r\n", "tab\there", "<tag> & </tag>", "a/b/c.png", "=\"<", "-12", "nan",
      "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80", std::string("nul\0byte", 8),
      "bad utf8 \xff\xc3 \xed\xa0\x80", "\x01\x1f\x7f", "<!-- not a comment -->",
  };
  return strings;
}

}  // namespace

TEST(TStream, RoundTripsEveryValueKindInOrder) {
  const std::vector<int> ints = {0, 1, -1, 42, std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max()};
  const std::vector<double> doubles = {0.0, -0.0, 0.1, 1.0 / 3.0, -2.5e-5, 1e300, 5e-324,
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(), std::numbers::pi};
  const std::vector<std::wstring> wides = {L"", L"plain", L"\u00e9t\u00e9 \u65e5\u672c \U0001F600",
                                           L"quote\" <x>\n\\"};
  const TFilePath path = TFilePath(kovtest::makeTempDir()) + "values.txt";
  const TFilePath filePath(L"/tmp/\u00e9 x/walk..png");
  {
    // The scope matters: the file only appears under its name once the stream is closed, and here
    // the destructor does that before the reader opens it.
    TOStream os(path);
    os.openChild("values");
    for (int i : ints) os << i;
    for (double d : doubles) os << d;
    // Kept out of the list because NaN never equals itself and needs its own check after reading.
    os << std::numeric_limits<double>::quiet_NaN();
    os.openChild("strings");
    for (const std::string &s : awkwardStrings()) os << s;
    os.closeChild();
    for (const std::wstring &w : wides) os << w;
    os << filePath << "last";
    os.closeChild();
  }
  TIStream is(path);
  ASSERT_TRUE(is);
  std::string tag;
  ASSERT_TRUE(is.matchTag(tag));
  EXPECT_EQ(tag, "values");
  for (int expected : ints) {
    // 7 is not among the expected values, so a read that leaves the variable alone is caught.
    int i = 7;
    is >> i;
    EXPECT_EQ(i, expected);
  }
  for (double expected : doubles) {
    double d = 7;
    is >> d;
    EXPECT_EQ(d, expected);
    // -0.0 compares equal to 0.0, so a lost sign shows only here.
    EXPECT_EQ(std::signbit(d), std::signbit(expected));
  }
  double nan = 0;
  is >> nan;
  EXPECT_TRUE(std::isnan(nan));
  ASSERT_TRUE(is.matchTag(tag));
  // The empty string must come back as a value of its own; were it skipped, every later string
  // would be compared with the wrong one.
  for (const std::string &expected : awkwardStrings()) EXPECT_EQ(is.getString(), expected);
  EXPECT_TRUE(is.eos());
  ASSERT_TRUE(is.matchEndTag());
  for (const std::wstring &expected : wides) {
    std::wstring w;
    is >> w;
    EXPECT_EQ(w, expected);
  }
  TFilePath readPath;
  std::string last;
  is >> readPath >> last;
  EXPECT_EQ(readPath, filePath);
  EXPECT_EQ(last, "last");
  EXPECT_TRUE(is.eos());
  EXPECT_TRUE(is.matchEndTag());
  // Past the end of the text, asking for a tag answers false instead of throwing, and eos is true.
  EXPECT_FALSE(is.matchTag(tag));
  EXPECT_TRUE(is.eos());
  // A folder can be named but not read as a file, so it gives a false stream.
  EXPECT_FALSE(TIStream(TFilePath(kovtest::makeTempDir())));
}

TEST(TStream, WritesReadableUtf8Text) {
  const TFilePath path = TFilePath(kovtest::makeTempDir()) + "scene.kov";
  {
    TOStream os(path);
    os.openChild("kov", {{"version", "1.0"}});
    // Unlike openChild, child needs no closeChild: the element ends with the statement.
    os.child("generator") << "the KOV 2.2 Kelm";
    os.openChild("properties");
    os.child("camera") << 640 << 480;
    os.child("playrange") << 0 << 10 << "on";
    os.closeChild();
    // Opened and closed with nothing in between, which is written in the short form <separator/>.
    os.openChild("separator");
    os.closeChild();
    os.child("name") << std::wstring(L"\u65e5\u672c");
    os.closeChild();
  }
  // Values are parted by one space and elements indented by two. A plain word such as on stays
  // bare, while text with spaces or non-ASCII letters is quoted, its UTF-8 bytes left as they are.
  EXPECT_EQ(readFile(path),
            "<kov version=\"1.0\">\n"
            "  <generator>\"the KOV 2.2 Kelm\"</generator>\n"
            "  <properties>\n"
            "    <camera>640 480</camera>\n"
            "    <playrange>0 10 on</playrange>\n"
            "  </properties>\n"
            "  <separator/>\n"
            "  <name>\"\xe6\x97\xa5\xe6\x9c\xac\"</name>\n"
            "</kov>\n");
}

TEST(TStream, ReadsAttributesOfTheElementJustMatched) {
  TIStream is = TIStream::fromText(
      "<layout name=\"main &lt;room&gt;\" size=\"120\" bad=\"x1\">"
      "<panel size=\"-3\">P_XshView</panel><panel>P_LevelView</panel></layout>");
  std::string tag, value;
  ASSERT_TRUE(is.matchTag(tag));
  EXPECT_EQ(is.getTagAttribute("name"), "main &lt;room&gt;");
  EXPECT_EQ(is.getTagAttribute("none"), "");
  int size = 1;
  EXPECT_TRUE(is.getTagParam("size", size));
  EXPECT_EQ(size, 120);
  EXPECT_FALSE(is.getTagParam("none", value));
  // An attribute that is there but is not an integer throws, while a missing one only returns
  // false. A mistyped file is thus not taken for one that relies on the default.
  EXPECT_THROW(is.getTagParam("bad", size), TException);
  ASSERT_TRUE(is.matchTag(tag));
  EXPECT_TRUE(is.getTagParam("size", size));
  EXPECT_EQ(size, -3);
  EXPECT_EQ(is.getString(), "P_XshView");
  ASSERT_TRUE(is.matchEndTag());
  // Leaving the panel makes the layout the current element again, so its size is seen and not the
  // panel's -3.
  EXPECT_EQ(is.getTagAttribute("size"), "120");
  ASSERT_TRUE(is.matchTag(tag));
  size = 1;
  // The second panel has no size. Nothing is taken from the first panel or from the layout around
  // it, and the caller's 1 stays as the default.
  EXPECT_FALSE(is.getTagParam("size", size));
  EXPECT_EQ(size, 1);
}

TEST(TStream, EmptyElementsAreCompleteWhenMatched) {
  // A menu reader matches "separator" and goes on with the next tag without
  // reading its end; "item" readers ask for the end tag.
  TIStream is = TIStream::fromText(
      "<menubar><menu>File</menu><separator/><item>MI_New</item><separator></separator>"
      "<item/><item>MI_Quit</item></menubar> trailing");
  std::string tag;
  ASSERT_TRUE(is.matchTag(tag));
  std::vector<std::string> seen;
  while (is.matchTag(tag)) {
    if (tag == "separator") {
      seen.push_back("-");
      // No end tag is read here. Matching an empty element already completes it, in the short form
      // and in the written-out one, so the next matchTag finds the following item.
      continue;
    }
    EXPECT_EQ(tag == "item" || tag == "menu", true);
    // Must come before getString, which throws on an empty element.
    if (is.eos()) {
      seen.push_back("(empty)");
    } else {
      seen.push_back(is.getString());
    }
    // Also true for <item/>, so a reader may ask for the end of an empty element or leave it out.
    ASSERT_TRUE(is.matchEndTag());
  }
  EXPECT_TRUE(is.matchEndTag());
  EXPECT_EQ(seen, (std::vector<std::string>{"File", "-", "MI_New", "-", "(empty)", "MI_Quit"}));
  // Text after the root element can still be read.
  EXPECT_EQ(is.getString(), "trailing");

  TIStream empty = TIStream::fromText("<item/> after");
  ASSERT_TRUE(empty.matchTag(tag));
  EXPECT_THROW(empty.getString(), TException);
}

TEST(TStream, ReadsHandWrittenText) {
  // Has what a text editor may add: a byte order mark, CRLF line ends, runs of blanks, and
  // comments before the root and between values.
  TIStream is = TIStream::fromText(
      "\xef\xbb\xbf<!-- header -->\r\n<fxs>\r\n  <Blur> blurFx  radialBlurFx\r\n"
      "<!-- inside --> \"quoted id\" </Blur>\n  <Empty>\n  </Empty>\n</fxs>\n");
  std::string tag;
  ASSERT_TRUE(is.matchTag(tag));
  ASSERT_TRUE(is.matchTag(tag));
  EXPECT_EQ(tag, "Blur");
  std::vector<std::string> ids;
  while (!is.eos()) ids.push_back(is.getString());
  EXPECT_EQ(ids, (std::vector<std::string>{"blurFx", "radialBlurFx", "quoted id"}));
  ASSERT_TRUE(is.matchEndTag());
  ASSERT_TRUE(is.matchTag(tag));
  EXPECT_EQ(tag, "Empty");
  // Nothing but white space inside counts as empty.
  EXPECT_TRUE(is.eos());
  EXPECT_TRUE(is.matchEndTag());
  EXPECT_TRUE(is.matchEndTag());
}

TEST(TStream, ReaderErrorsNameThePlaceAndTheTag) {
  // Each text is read as: `tags` start tags, one integer, then end tags.
  struct Case { const char *text; int tags; const char *message; };
  // Where a message starts with t:, it is the name given to fromText followed by the line of the
  // fault: the string opened after two line breaks is reported at t:3. An integer too large for an
  // int is refused, not wrapped. With 0 tags the read meets the text outside any element.
  const Case cases[] = {
      {"<a>\n<b>1</a>", 2, "t:2: <b>: unexpected end tag </a>"},
      {"<a>\n\n\"open", 1, "t:3: <a>: unterminated string"},
      {"<a>\"bad \\q\"</a>", 1, "t:1: <a>: bad escape \\q"},
      {"<a>\"\\x4\"</a>", 1, "bad \\x escape"},
      {"<a x=1>", 1, "t:1: expected a quoted value for attribute x"},
      {"<a x=\"1\"", 1, "unterminated tag <a>"},
      {"<1a>", 1, "bad tag"},
      {"<a><!-- never closed", 1, "unterminated comment"},
      {"1</a>", 0, "end tag </a> outside any element"},
      {"<a>1</b >", 1, "unexpected end tag </b>"},
      {"<a>abc</a>", 1, "<a>: expected an integer, found \"abc\""},
      {"<a>99999999999</a>", 1, "expected an integer, found \"99999999999\""},
      {"<a>1.5</a>", 1, "expected an integer"},
      {"<a><b/></a>", 1, "expected an integer, found a tag"},
      {"<a><b/></a>", 2, "<b>: expected an integer, the element is empty"},
      {"<a></a>", 0, "expected an integer, found a tag"},
      {"<a>", 1, "expected an integer, found the end of the file"},
      {"<a>1 </a>", 0, "expected an integer, found a tag"},
      {"<a> > </a>", 1, "expected an integer, found '>'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string message = errorOf([&] {
      TIStream is = TIStream::fromText(c.text, "t");
      std::string tag;
      for (int i = 0; i < c.tags; ++i) is.matchTag(tag);
      int value;
      is >> value;
      // Closes elements until none is left, which is where stray or mismatched end tags are met.
      // It is reached only if the integer was read.
      while (is.matchEndTag()) {
      }
    });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(TStream, ReaderSurvivesNestingBombs) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  std::string message = errorOf([&] {
    TIStream is = TIStream::fromText(deep);
    std::string tag;
    // Ends with an exception or at the end of the text. The message shows that the depth limit
    // stopped it and not the missing end tags.
    while (is.matchTag(tag)) {
    }
  });
  EXPECT_NE(message.find("nested too deep"), std::string::npos);
}

TEST(TStream, MissingFileGivesAFalseStream) {
  // Opening a missing file does not throw, so callers have to test the stream. Reading loops still
  // end, since matchTag gives false and eos true.
  TIStream is(TFilePath(kovtest::makeTempDir()) + "none.txt");
  EXPECT_FALSE(is);
  std::string tag;
  EXPECT_FALSE(is.matchTag(tag));
  EXPECT_TRUE(is.eos());
}

namespace {

struct Note : TPersist {
  std::wstring text;
  double value = 0;
  // Values carry no names in the file, so they must be read in the order saveData writes them.
  void loadData(TIStream &is) override { is >> text >> value; }
  void saveData(TOStream &os) override { os << text << value; }
  const TPersistDeclaration *getDeclaration() const override { return &declaration; }
  static TPersistDeclarationT<Note> declaration;
};
// testNote is the tag written for a Note and the one by which the reader finds the class to
// create.
TPersistDeclarationT<Note> Note::declaration("testNote");

struct Folder : TPersist {
  std::vector<TPersist *> items;  // owned by the test
  void loadData(TIStream &is) override {
    // Takes objects until the element has no more content, so no count is stored. A null is kept
    // as an item, which preserves the positions of those after it.
    while (!is.eos()) {
      TPersist *item = nullptr;
      is >> item;
      items.push_back(item);
    }
  }
  void saveData(TOStream &os) override {
    for (TPersist *item : items) os << item;
  }
  const TPersistDeclaration *getDeclaration() const override { return &declaration; }
  static TPersistDeclarationT<Folder> declaration;
};
TPersistDeclarationT<Folder> Folder::declaration("testFolder");

// A shared node whose data names a node that a registry keeps.
struct SharedNode : TSmartObject, TPersist {
  // Nodes built minus nodes destroyed: a leak leaves it above 0 and a double free takes it below.
  static inline int alive = 0;
  // Being static, it outlives the reader and keeps its nodes until a test clears it.
  static inline std::vector<TSmartPointerT<SharedNode>> kept;
  SharedNode() { ++alive; }
  ~SharedNode() override { --alive; }
  void loadData(TIStream &is) override {
    TPersist *object = nullptr;
    is >> object;
    // Turning the raw pointer into a smart one adds a reference, here to a node that may still be
    // loading its own data.
    kept.push_back(dynamic_cast<SharedNode *>(object));
    int check;
    is >> check;
  }
  void saveData(TOStream &) override {}
  const TPersistDeclaration *getDeclaration() const override { return &declaration; }
  static TPersistDeclarationT<SharedNode> declaration;
};
TPersistDeclarationT<SharedNode> SharedNode::declaration("testShared");

struct Undeclared : TPersist {
  void loadData(TIStream &) override {}
  void saveData(TOStream &) override {}
  // Without a declaration there is no tag to write, so the stream has to refuse the object.
  const TPersistDeclaration *getDeclaration() const override { return nullptr; }
};

}  // namespace

TEST(TPersist, ObjectsComeBackFromTheirTagsAndSharedOnesStayShared) {
  const TFilePath path = TFilePath(kovtest::makeTempDir()) + "objects.txt";
  Note a, b;
  a.text = L"first \"note\"";
  a.value = 0.1;
  b.text = L"";
  b.value = -3;
  Folder inner;
  inner.items = {&b};
  Folder outer;
  // a comes twice in this folder, while b is first met inside inner and again here, so sharing has
  // to work across nesting levels too.
  outer.items = {&a, &inner, nullptr, &a, &b};
  {
    TOStream os(path);
    os.openChild("root");
    os << &outer;
    os.openChild("inPlace");
    // Writing the object and not a pointer puts only its data into the open element, with no
    // testNote tag around it. The matching read fills an existing Note.
    os << a;
    os.closeChild();
    os.closeChild();
  }
  TIStream is(path);
  std::string tag;
  ASSERT_TRUE(is.matchTag(tag));
  TPersist *object = nullptr;
  is >> object;
  // Owns the folder only. Folder does not delete its items, so the test does that at the end.
  std::unique_ptr<Folder> folder(dynamic_cast<Folder *>(object));
  ASSERT_TRUE(folder);
  ASSERT_EQ(folder->items.size(), 5u);
  auto *readA = dynamic_cast<Note *>(folder->items[0]);
  auto *readInner = dynamic_cast<Folder *>(folder->items[1]);
  ASSERT_TRUE(readA && readInner);
  EXPECT_EQ(readA->text, a.text);
  EXPECT_EQ(readA->value, 0.1);
  EXPECT_EQ(folder->items[2], nullptr);
  // The same pointer, not an equal copy.
  EXPECT_EQ(folder->items[3], readA);
  ASSERT_EQ(readInner->items.size(), 1u);
  EXPECT_EQ(folder->items[4], readInner->items[0]);
  EXPECT_EQ(static_cast<Note *>(folder->items[4])->value, -3);
  ASSERT_TRUE(is.matchTag(tag));
  Note inPlace;
  is >> inPlace;
  EXPECT_EQ(inPlace.text, a.text);
  EXPECT_TRUE(is.matchEndTag());
  EXPECT_TRUE(is.matchEndTag());
  // Three deletes for five slots: slot 2 is null, and slots 3 and 4 point to objects already
  // counted.
  delete readA;
  delete readInner->items[0];
  delete readInner;
}

TEST(TPersist, UnknownTagsAndBadReferencesThrow) {
  struct Case { const char *text; const char *message; };
  const Case cases[] = {
      {"<levels>\n<testNote id=\"1\">x 1</testNote>\n<sprite id=\"2\"/></levels>",
       "f.kov:3: <levels>: unknown tag <sprite>"},
      {"<levels><testNote ref=\"9\"/></levels>", "unknown object reference \"9\""},
      {"<levels><testNote id=\"1\">x 1</testNote><testFolder ref=\"1\"/></levels>",
       "object reference \"1\" is not a <testFolder>"},
      {"<levels><testNote id=\"1\">x 1</testNote><testNote id=\"1\">x 1</testNote></levels>",
       "object id \"1\" used twice"},
      {"<levels><testNote>x 1 2</testNote></levels>", "<testNote>: expected end tag"},
      {"<levels><testNote/></levels>", "expected a string, the element is empty"},
      {"<levels><testFolder/></levels>", ""},
      {"<levels><_null>1</_null></levels>", "a null object has content"},
      {"<levels>5</levels>", "<levels>: expected an object"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::unique_ptr<TPersist>> read;
    std::string message = errorOf([&] {
      TIStream is = TIStream::fromText(c.text, "f.kov");
      std::string tag;
      is.matchTag(tag);
      while (!is.eos()) {
        TPersist *object = nullptr;
        is >> object;
        // Keeps the objects of a case until its end. A pointer equal to the last one kept is not
        // taken again, as it would be deleted twice.
        if (object && (read.empty() || read.back().get() != object)) read.emplace_back(object);
      }
    });
    if (*c.message)
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    else
      EXPECT_EQ(message, "");
  }
}

TEST(TPersist, AFailedObjectHeldByItsOwnDataIsFreedOnce) {
  // The node names itself, then its data is bad.
  std::string message = errorOf([] {
    // The inner ref finds the node although its data is still being read, so the id must be known
    // before loadData runs. By the time the word bad fails as an integer, the registry already
    // holds the node.
    TIStream is = TIStream::fromText("<testShared id=\"1\"><testShared ref=\"1\"/> bad</testShared>");
    TPersist *object = nullptr;
    is >> object;
  });
  EXPECT_NE(message.find("expected an integer"), std::string::npos) << message;
  // The registry holds the node: it is alive, and freed once, by the registry.
  EXPECT_EQ(SharedNode::alive, 1);
  SharedNode::kept.clear();
  EXPECT_EQ(SharedNode::alive, 0);
}

TEST(TOStream, RefusesWhatItCannotWrite) {
  TFilePath dir(kovtest::makeTempDir());
  // The folder is not created, and the failure comes from the constructor, before anything is
  // written.
  EXPECT_THROW(TOStream(dir + "missing" + "x.txt"), TException);
  TOStream os(dir + "x.txt");
  // No element is open, so there is nothing to close.
  EXPECT_THROW(os.closeChild(), TException);
  // Tag and attribute names are checked when they are given, so a name the reader could not parse
  // never reaches the file.
  EXPECT_THROW(os.openChild("two words"), TException);
  EXPECT_THROW(os.openChild("a", {{"bad name", "v"}}), TException);
  EXPECT_THROW(os.openChild("<a>"), TException);
  EXPECT_THROW(os.openChild(""), TException);
  Undeclared undeclared;
  EXPECT_THROW(os << &undeclared, TException);
}

TEST(TOStream, KeepsTheOldFileWhenWritingFails) {
  TFilePath dir(kovtest::makeTempDir());
  TFilePath path = dir + "scene.kov";
  writeFile(path, "old");
  try {
    TOStream os(path);
    os.openChild("kov");
    os << 1;
    // Leaves the scope with the kov element still open. Destroying the stream must then drop the
    // new text instead of putting it in place of the old file.
    throw TException("level file failed");
  } catch (const TException &) {
  }
  EXPECT_EQ(readFile(path), "old");
  // scene.kov must be the only entry, so no temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.getString()),
                          std::filesystem::directory_iterator()),
            1);
  {
    TOStream os(path);
    os.child("kov") << 2;
    // A complete element has been written, but the old text stays visible until close.
    EXPECT_EQ(readFile(path), "old");
    os.close();
    EXPECT_EQ(readFile(path), "<kov>2</kov>\n");
    // Once closed, the stream tests false. Its destructor then has nothing more to do, and the
    // last check finds the file unchanged.
    EXPECT_FALSE(os);
  }
  EXPECT_EQ(readFile(path), "<kov>2</kov>\n");
}

TEST(TStream, RepositoryIsTheFilesFolderBesideTheFile) {
  TFilePath dir(kovtest::makeTempDir());
  TOStream os(dir + "walk.kov");
  // The extension is dropped and _files added, giving a folder next to the file. Writer and reader
  // must agree on it, or the reader would look in the wrong place.
  EXPECT_EQ(os.getRepositoryPath(), dir + "walk_files");
  os.close();
  TIStream is(dir + "walk.kov");
  EXPECT_EQ(is.getRepositoryPath(), dir + "walk_files");
}

// The file lists of drops from other programs ("text/uri-list").
#include "wsdrop.h"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

// Each list is decoded for a host called "ThisHost". An empty host, "localhost" and the host's own
// name in any case count as local, while "otherhost" does not. A bad escape or an encoded zero
// byte drops its entry whole, and a query or fragment is cut off the path.
TEST(UriList, GivesTheLocalPathsOfFileUrisAndSkipsTheRest) {
  struct Case {
    const char *list;
    Paths paths;
  } cases[] = {
      {"file:///tmp/a.png\r\nfile:///tmp/b.png\r\n", {"/tmp/a.png", "/tmp/b.png"}},
      {"file:///tmp/a.png", {"/tmp/a.png"}},  // no line end at the end
      {"file:///tmp/my%20file.png\n", {"/tmp/my file.png"}},
      {"file:///tmp/%C3%A9t%C3%A9.png\r\n", {"/tmp/\xC3\xA9t\xC3\xA9.png"}},
      {"file:/tmp/a\r\nFILE://localhost/tmp/b\r\nfile://thishost/tmp/c\r\n", {"/tmp/a", "/tmp/b", "/tmp/c"}},
      {"# a comment\r\nfile:///tmp/a\r\n\r\n", {"/tmp/a"}},
      {"http://example.org/a.png\r\nfile://otherhost/tmp/a\r\nfile:///tmp/ok\r\n", {"/tmp/ok"}},
      {"file:///tmp/a%00b\r\nfile:///tmp/a%2\r\nfile:///tmp/a%zz\r\nfile:///tmp/%\r\n", {}},
      {"file://\r\nfile:relative/a\r\nfile:///tmp/q?x=1#f\r\n", {"/tmp/q"}},
      {"", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(ws::decodeUriList(c.list, "ThisHost"), c.paths) << c.list;
  // The length is given because the zero byte would end a C string. 30 bytes reach to the end of
  // "/tmp/c", leaving out the last line end.
  EXPECT_EQ(ws::decodeUriList(std::string("file:///tmp/a\0b\r\nfile:///tmp/c\r\n", 30), "h"),
            Paths{"/tmp/c"})
      << "a raw zero byte spoils its entry";
}

TEST(UriList, BoundsHowManyPathsAndHowLongATakenPathIs) {
  std::string many;
  // Numbering starts at 0, so the last path kept is the limit minus one. The limit must stay below
  // 100,000 for this to test anything.
  for (int i = 0; i < 100000; ++i) many += "file:///tmp/f" + std::to_string(i) + "\r\n";
  Paths paths = ws::decodeUriList(many, "h");
  ASSERT_EQ(paths.size(), ws::kMaxDropFiles);
  EXPECT_EQ(paths.back(), "/tmp/f" + std::to_string(ws::kMaxDropFiles - 1));

  // The slash counts: this path has exactly kMaxDropPathBytes bytes, the next one a single byte
  // more.
  std::string longest = "/" + std::string(ws::kMaxDropPathBytes - 1, 'a');
  std::string tooLong = "/" + std::string(ws::kMaxDropPathBytes, 'b');
  EXPECT_EQ(ws::decodeUriList("file://" + longest + "\r\nfile://" + tooLong + "\r\n", "h"), Paths{longest});
  // Escapes count as the bytes they decode to.
  std::string escaped = "/";
  // Counting from 1 leaves room for the slash. Each "%41" is three bytes in the list but one 'A'
  // in the path.
  for (size_t i = 1; i < ws::kMaxDropPathBytes; ++i) escaped += "%41";
  EXPECT_EQ(ws::decodeUriList("file://" + escaped, "h").front().size(), ws::kMaxDropPathBytes);
}

}  // namespace

// What the level viewer takes from a drag, and the title of its pane.
#include <gtest/gtest.h>

#include "viewerdrop.h"
#include "viewertitle.h"

namespace {

using namespace ViewerDrop;

std::vector<TFilePath> paths(std::initializer_list<const char *> names) {
  std::vector<TFilePath> result;
  for (const char *name : names) result.emplace_back(name);
  return result;
}

TEST(ViewerDrop, AcceptsOnlyListsOfLoadableFiles) {
  struct Case {
    std::vector<TFilePath> files;
    bool accepted;
    // Checked apart from the verdict: walk.pli with notes.xyz is refused as a drag, yet
    // filesToLoad still returns the one loadable file, so accepted is false and queued is 1.
    size_t queued;
  } cases[] = {
      {paths({"/a/scene.kov"}), true, 1},
      {paths({"/a/walk.pli", "/a/sky.png", "/a/scene.kov"}), true, 3},
      // A type the core does not read is refused at enter, not lost at the drop.
      {paths({"/a/old.dlt"}), false, 0},
      {paths({"/a/notes.xyz"}), false, 0},
      {paths({"/a/walk.pli", "/a/notes.xyz"}), false, 1},
      {paths({}), false, 0},
  };
  for (const Case &c : cases) {
    TDataP data = new TFilePathListData(c.files);
    EXPECT_EQ(acceptsDrag(data.getPointer()), c.accepted) << c.files.size();
    EXPECT_EQ(filesToLoad(data.getPointer()).size(), c.queued) << c.files.size();
  }
  // The text is a path that the first case accepts as a file, so the refusal must come from the
  // kind of data, not the suffix.
  TDataP text = new TTextData(std::string("/a/scene.kov"));
  EXPECT_FALSE(acceptsDrag(text.getPointer()));
  EXPECT_TRUE(filesToLoad(text.getPointer()).empty());
  EXPECT_FALSE(acceptsDrag(nullptr));
}

TEST(ViewerDrop, QueuesFilesInDropOrder) {
  // The names run b, a, c, so a list sorted by name would fail the comparison below.
  TDataP data = new TFilePathListData(paths({"/a/b.png", "/a/a.pli", "/a/c.kov"}));
  EXPECT_EQ(filesToLoad(data.getPointer()), paths({"/a/b.png", "/a/a.pli", "/a/c.kov"}));
}

TEST(ViewerTitle, NamesSceneFrameAndLevel) {
  // Rows count from 0 and the title from 1: row 4 gives Frame: 5. An empty level path leaves out
  // the Level part.
  EXPECT_EQ(viewerTitle(false, L"noname", 0, L""), L"Scene: noname  ::  Frame: 1");
  EXPECT_EQ(viewerTitle(false, L"walk", 4, L"/w/a.pli"),
            L"Scene: walk  ::  Frame: 5  ::  Level: /w/a.pli");
  EXPECT_EQ(viewerTitle(true, L"walk", 4, L"/w/a.pli"), L"Level: /w/a.pli");
  EXPECT_EQ(viewerTitle(false, L"walk", 4, L"/w/a.pli", true),
            L"SubScene: walk  ::  Frame: 5  ::  Level: /w/a.pli");
  // The last flag turns Scene into SubScene, so it changes nothing once the first flag has dropped
  // the scene part.
  EXPECT_EQ(viewerTitle(true, L"walk", 4, L"/w/a.pli", true), L"Level: /w/a.pli");
}

}  // namespace

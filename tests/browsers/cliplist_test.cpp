// The export pane's clip list as a drop target: scene and scene-file drops,
// file lists, a clip moved within the list, the lone empty scene replaced,
// and the reset when the scene is replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "exportpanel.h"
#include "testpaths.h"
#include "tistream.h"
#include "exporttest.h"
#include "movieexport.h"
#include "tdata.h"
#include "thumbnail.h"

namespace {

std::vector<std::wstring> clips(const ClipList &list) {
  std::vector<std::wstring> out;
  for (int i = 0; i < list.getThumbnailCount(); ++i) {
    Thumbnail *t = list.getThumbnail(i);
    out.push_back(dynamic_cast<CurrentSceneThumbnail *>(t) ? L"scene" : t->getPath().getWideName());
  }
  return out;
}

// Drags data over the list and drops it on cell `index` (the count: after
// the last); whether the drop was taken.
bool drop(ClipList &list, const TData &data, int index) {
  TDragDropListener::Event e;
  e.m_data = &data;
  TPoint cell = list.getCellOrigin(index);
  e.m_pos = TPoint(cell.x + 20, cell.y + 40);
  if (!list.onDragEnter(e)) return false;
  list.onDragOver(e);
  return list.onDragDrop(e);
}

class ClipListTest : public ::testing::Test {
protected:
  void SetUp() override {
    exporttest::makeScene(3, 12);
    list.setPlacement(TRect(0, 0, 999, 399));
    list.ensureCurrentScene();
  }
  ClipList list{nullptr};
};

TEST_F(ClipListTest, TakesScenesSceneFilesAndKovFileLists) {
  EXPECT_EQ(clips(list), std::vector<std::wstring>{L"scene"});
  EXPECT_TRUE(drop(list, TTextData(L"__seq__\\/tmp/clips/a.kov"), 1));
  EXPECT_TRUE(drop(list, TTextData(L"__scene__\\noname"), 0));
  EXPECT_EQ(clips(list), (std::vector<std::wstring>{L"scene", L"scene", L"a"}));
  // A list with anything but scene files is refused whole.
  EXPECT_FALSE(drop(list, TFilePathListData({TFilePath("/tmp/b.kov"), TFilePath("/tmp/c.png")}), 1));
  EXPECT_FALSE(drop(list, TTextData(L"hello"), 1));
  // Files dropped before a clip end up in reverse order.
  EXPECT_TRUE(drop(list, TFilePathListData({TFilePath("/tmp/b.kov"), TFilePath("/tmp/c.dlt")}), 1));
  EXPECT_EQ(clips(list), (std::vector<std::wstring>{L"scene", L"c", L"b", L"scene", L"a"}));
  std::vector<ExportClip> exported = list.getClips();
  ASSERT_EQ(exported.size(), 5u);
  EXPECT_TRUE(exported[0].isCurrentScene());
  EXPECT_EQ(exported[1].scenePath, TFilePath("/tmp/c.dlt"));
}

TEST_F(ClipListTest, AClipMovedWithinTheListAndTheSceneReset) {
  drop(list, TTextData(L"__seq__\\/tmp/clips/a.kov"), 1);
  drop(list, TTextData(L"__seq__\\/tmp/clips/b.kov"), 2);
  // Dragging "a" (current) onto the last slot: it leaves its place first.
  list.setCurrent(1);
  list.isDragging = true;
  EXPECT_FALSE(drop(list, TTextData(L"__seq__\\/tmp/clips/a.kov"), 1)) << "dropped where it was";
  EXPECT_TRUE(drop(list, TTextData(L"__seq__\\/tmp/clips/a.kov"), 3));
  list.isDragging = false;
  EXPECT_EQ(clips(list), (std::vector<std::wstring>{L"scene", L"b", L"a"}));
  list.onSceneReplaced();
  EXPECT_EQ(clips(list), std::vector<std::wstring>{L"scene"});
}

TEST_F(ClipListTest, ASceneFileReplacesTheLoneEmptyScene) {
  TApplication::instance()->resetScene();
  EXPECT_TRUE(drop(list, TTextData(L"__seq__\\/tmp/clips/a.kov"), 1));
  EXPECT_EQ(clips(list), std::vector<std::wstring>{L"a"});
}

TEST(MovieExport, OutputNamesStayOneComponentUnderTheFolder) {
  struct Case {
    const wchar_t *name;
    const char *format, *path;
  } cases[] = {{L"walk", "W_avi", "/r/output/walk.avi"},       {L"walk", "W_images", "/r/output/walk..tif"},
               {L"../escape", "W_flash", "/r/output/noname.swf"}, {L"a/b", "W_scr", "/r/output/noname.scr"},
               {L"..", "W_avi", "/r/output/noname.avi"},          {L"", "W_avi", "/r/output/noname.avi"}};
  for (const Case &c : cases)
    EXPECT_EQ(movieexport::outputPath(TFilePath("/r/output"), c.name, c.format), TFilePath(c.path)) << c.path;
  EXPECT_EQ(movieexport::outputType("W_flash"), "swf");
  EXPECT_EQ(movieexport::outputType("W_bogus"), "");
}

// Every key the export shows has an English text, and every control with
// context help a page.
TEST(ExportTexts, EveryKeyHasATextAndEveryHelpReferenceAPage) {
  namespace fs = std::filesystem;
  fs::path root = kovtest::sourceRootDir();
  std::set<std::string> keys;
  TIStream is(TFilePath((root / "languages" / "current.txt").string()));
  std::string tag;
  ASSERT_TRUE(is.matchTag(tag));
  while (is.matchTag(tag)) {
    if (tag == "item") keys.insert(is.getString());
    while (!is.eos()) is.getString();
    is.closeChild();
  }
  for (const char *key :
       {"P_ExportPanel", "W_Export", "W_Cancel", "W_ExportIcon", "W_flash", "W_mov", "W_avi", "W_3gp", "W_images",
        "W_scr", "PU_Flash", "PU_Scr", "PU_Frames", "PU_Avi", "PU_QuickTime", "PU_Flash_Low", "PU_Flash_Medium",
        "PU_Flash_High", "PU_Flash_CurveQuality", "PU_Flash_FileCompression", "PU_Flash_Looping",
        "PU_Flash_AutoPlay", "PU_Flash_InsertPreloader", "PU_Flash_JpgQuality", "E_EmptyClipList",
        "E_UnexpectedOutputFormat_%1", "E_UnableToGenerateMovie", "E_GeneratingMovie_%1", "E_ClosingMovie_%1", "E_ClosingMovie",
        "E_MovieSettingsOutOfRange", "E_CanNotShowDocument_%1", "MI_MakeMovie", "Preview", "Install", "View"})
    EXPECT_TRUE(keys.count(key)) << key;
  for (const char *page : {"W_Export_Pane", "W_FileFormat", "W_ExportIcon"})
    EXPECT_TRUE(fs::exists(root / "doc" / (std::string(page) + ".html"))) << page;
  EXPECT_TRUE(fs::exists(root / "doc" / "commands" / "MI_MakeMovie.html"));
}

}  // namespace

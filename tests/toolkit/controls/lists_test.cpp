// Option menus, item browsers, tree views and the folder browser driven by
// their operations (no windows).
#include "tfilebrowser.h"
#include "titembrowser.h"
#include "toptionmenu.h"
#include "ttreeview.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testpaths.h"

namespace {

// Item and View callbacks and the menu receiver append here in the order they run. It outlives a
// test, so a test that compares its content clears it first.
std::vector<std::string> g_log;

struct Receiver {
  void chosen(std::string value) { g_log.push_back(value); }
};

// setText() with a listed value notifies even when that value is already current, while an unknown
// one such as "zzz" stays silent. Deleting options doesn't notify either, although it can change
// the current one: the log ends at three entries, b twice and y once.
TEST(OptionMenu, TheFirstOptionIsCurrentAndKnownChoicesAlwaysNotify) {
  g_log.clear();
  Receiver receiver;
  TOptionMenu menu(nullptr, "m");
  menu.setAction(new TOptionMenuAction<Receiver>(&receiver, &Receiver::chosen));
  menu.addOption("a", L"A");
  menu.addOption("b");
  menu.addOption("c", L"C");
  EXPECT_EQ(menu.getText(), "a");
  EXPECT_EQ(menu.getShownText(), L"A");
  EXPECT_TRUE(g_log.empty()) << "adding notifies nobody";
  menu.setText("zzz");
  menu.setText("b");
  menu.setText("b");
  EXPECT_EQ(g_log, (std::vector<std::string>{"b", "b"}));
  EXPECT_EQ(menu.getShownText(), L"b") << "the translation of a value without one is the value";

  struct Case {
    const char *remove, *current;
  };
  // Current b: deleting it moves to the next (c); deleting the last moves
  // back; deleting the only one empties the choice.
  const std::vector<Case> cases = {{"a", "b"}, {"b", "c"}, {"c", ""}};
  // The cases share one menu and run in order, each starting from what the one before left: {a, b,
  // c} with b current, then {b, c}, then {c}.
  for (const Case &c : cases) {
    menu.deleteOption(c.remove);
    EXPECT_EQ(menu.getText(), c.current) << "after deleting " << c.remove;
  }
  menu.addOption("x");
  menu.addOption("y");
  menu.setText("y");
  menu.deleteOption("y");
  EXPECT_EQ(menu.getText(), "x") << "the last option deleted: the new last";
  EXPECT_EQ(g_log.size(), 3u);
  // Both results fit y - 6 - 20 * index: 50 - 6 = 44 for index 0, and 50 - 6 - 40 = 4 for index 2.
  EXPECT_EQ(TOptionMenuBase::popupPosition(TPoint(100, 50), 0), TPoint(100, 44));
  EXPECT_EQ(TOptionMenuBase::popupPosition(TPoint(100, 50), 2), TPoint(100, 4));
}

TEST(OptionMenu, WideMenusHoldTheirOptionsAsTheyAre) {
  TOptionMenuW menu(nullptr, "w");
  menu.addOption(L"Grüße");
  menu.addOption(L"✓");
  EXPECT_EQ(menu.getText(), L"Grüße");
  menu.setText(L"✓");
  EXPECT_EQ(menu.getText(), L"✓");
  menu.deleteAllOptions();
  EXPECT_EQ(menu.getText(), L"");
  EXPECT_EQ(menu.getOptionCount(), 0);
}

// Records calls instead of drawing or loading. Tests set count and wide directly, then call
// update() to get a new layout; wide = -1 matches no index, so no item is wide.
class Browser final : public TItemBrowser {
public:
  Browser() : TItemBrowser(nullptr, "browser") {}
  int getItemCount() override { return count; }
  void drawItem(TWidget *, const TRect &, int index, bool) override { drawn.push_back(index); }
  bool isItemWide(int index) override { return index == wide; }
  void loadItems() override { ++loads; }
  void onSelect(int index) override { selects.push_back(index); }
  void onKey(int key, int index) override { keys.push_back({key, index}); }
  int count = 0, wide = -1, loads = 0;
  std::vector<int> drawn, selects;
  std::vector<std::pair<int, int>> keys;
};

TEST(ItemBrowser, LaysItemsOutInRowsWithWideItemsAlone) {
  Browser b;
  ItemBrowserPanel *panel = b.getPanel();
  // TRect holds both corners, so the panel is 100 by 200 pixels. Items are 32 pixels square with a
  // one-pixel gap: columns start at x 1, 34 and 67, and row tops lie at y 198, 165 and 132.
  panel->setGeometry(TRect(0, 0, 99, 199));
  b.count = 5;
  b.update();
  b.update();
  EXPECT_EQ(b.loads, 1) << "loaded once";
  // A reference, not a copy: the checks after the later update() read the new layout through it.
  const auto &items = panel->m_items;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], TRect(1, 167, 32, 198));
  EXPECT_EQ(items[2], TRect(67, 167, 98, 198)) << "three a row in 100 pixels";
  EXPECT_EQ(items[3], TRect(1, 134, 32, 165)) << "the fourth starts the row 33 pixels lower";
  b.wide = 3;
  // The wide item fills its row, which pushes item 4 into a third one. Three rows of 33 pixels
  // plus one pixel give the content height of 100; without items just that one pixel remains.
  b.update();
  EXPECT_EQ(items[3], TRect(1, 134, 98, 165)) << "a wide item takes R - 1";
  EXPECT_EQ(items[4], TRect(1, 101, 32, 132));
  EXPECT_EQ(panel->getContentSize(), TDimension(100, 100));
  b.count = 0;
  b.update();
  EXPECT_EQ(panel->getContentSize().ly, 1) << "no items";
}

TEST(ItemBrowser, PressesAndKeysFindTheItemUnderTheScrolledPointer) {
  Browser b;
  ItemBrowserPanel *panel = b.getPanel();
  panel->setGeometry(TRect(0, 0, 99, 99));
  b.count = 30;
  b.update();
  // The panel ends at y 99, so this point lies above it. In the next press, x 33 is the gap
  // between the first column, which ends at 32, and the second, which starts at 34.
  panel->leftButtonDown(TMouseEvent(TPoint(10, 180), 255, 1));
  EXPECT_EQ(b.getSelected(), -1);
  panel->leftButtonDown(TMouseEvent(TPoint(33, 80), 255, 1));
  EXPECT_EQ(b.getSelected(), -1) << "between items: no selection, no onSelect";
  EXPECT_TRUE(b.selects.empty());
  panel->doScrollTo(TPoint(0, 66));  // two rows further down
  // After scrolling by 66 the top row on screen is row 2, and x 40 falls in column 1: 2 * 3 + 1 =
  // 7. The key event below carries its own pointer position.
  panel->leftButtonDown(TMouseEvent(TPoint(40, 80), 255, 1));
  EXPECT_EQ(b.getSelected(), 7);
  EXPECT_EQ(b.selects, std::vector<int>{7});
  panel->keyDown('d', 0, TPoint(40, 80));
  ASSERT_EQ(b.keys.size(), 1u);
  EXPECT_EQ(b.keys[0].second, 7) << "a key after scrolling reaches the item under the pointer";
}

class Item final : public TTreeViewItem {
public:
  Item(TTreeViewItemParent *parent, const std::wstring &name, bool renamable = false)
      : TTreeViewItem(parent), m_name(name), m_renamable(renamable) {}
  std::wstring getName() const override { return m_name; }
  bool isRenameEnabled() const override { return m_renamable; }
  void rename(const std::wstring &name) override { m_name = name, renames.push_back(name); }
  void onOpen() override { g_log.push_back("open " + std::string(m_name.begin(), m_name.end())); }
  void onClose() override { g_log.push_back("close " + std::string(m_name.begin(), m_name.end())); }
  std::vector<std::wstring> renames;

private:
  std::wstring m_name;
  bool m_renamable;
};

class View final : public TTreeView {
public:
  View() : TTreeView(nullptr, "tree") { setGeometry(TRect(0, 0, 199, 199)); }
  void onSelect(TTreeViewItem *item) override { selects.push_back(item); }
  void onExpand(TTreeViewItem *) override { g_log.push_back("expand"); }
  void onCollapse(TTreeViewItem *) override { g_log.push_back("collapse"); }
  std::vector<TTreeViewItem *> selects;
};

TMouseEvent at(int x, int y) { return TMouseEvent(TPoint(x, y), 255, 1); }

TEST(TreeView, RowsFollowTheOpenNodesWithTheirConnectorFlags) {
  View view;
  EXPECT_EQ(view.getIndexFromY(100), -1) << "an empty tree";
  EXPECT_EQ(view.getSelectedItem(), nullptr);
  auto *a = new Item(&view, L"a");
  auto *a1 = new Item(a, L"a1");
  new Item(a, L"a2");
  auto *b = new Item(&view, L"b");
  new Item(b, L"only");
  a->open();
  b->open();
  // The nodes were opened directly, not by a click, so the view is told to update its rows before
  // they are read.
  view.onItemChange();
  const auto &rows = view.getRows();
  ASSERT_EQ(rows.size(), 5u);
  struct Expect {
    int x, y, flags;
  };
  // y counts down from 0 by 20 a row, and x grows by 25 per level. An only child is first and last
  // at once, hence both flags.
  const std::vector<Expect> expected = {
      {0, -20, TTreeView::Row::Root},
      {25, -40, TTreeView::Row::FirstChild},
      {25, -60, TTreeView::Row::LastChild},
      {0, -80, TTreeView::Row::Root},
      {25, -100, TTreeView::Row::FirstChild | TTreeView::Row::LastChild},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].x, expected[i].x) << i;
    EXPECT_EQ(rows[i].y, expected[i].y) << i;
    EXPECT_EQ(rows[i].flags, expected[i].flags) << i;
  }
  TRect r;
  view.getPlacement(0, r);
  EXPECT_EQ(r, TRect(20, 170, 199, 189)) << "the first row's top 11 pixels below the top";
  struct Hit {
    int y, index;
  };
  // The points straddle row edges: row 0 answers for y 170 to 190 and each later row for 20
  // pixels, so row 4 spans 90 to 109. Outside 90 to 190 there is no row.
  for (Hit h : std::vector<Hit>{{191, -1}, {190, 0}, {170, 0}, {169, 1}, {110, 3}, {109, 4}, {90, 4}, {89, -1}})
    EXPECT_EQ(view.getIndexFromY(h.y), h.index) << "y " << h.y;
  EXPECT_EQ(view.getItem("a"), a);
  EXPECT_EQ(a->getItem(std::string("a1")), a1);
}

TEST(TreeView, ClicksToggleSelectAndRenameThenCommitStripped) {
  g_log.clear();
  View view;
  auto *a = new Item(&view, L"a", true);
  auto *leaf = new Item(a, L"leaf");
  leaf->setIsLeaf(true);
  // Row 0 is clicked at y 180 and row 1 at y 160. At the top level x 10 hits the toggle zone; one
  // level deeper the zone sits 25 pixels further right, so x 35 hits the leaf's. At x 100 a click
  // selects.
  view.leftButtonDown(at(10, 180));
  EXPECT_EQ(g_log, (std::vector<std::string>{"open a", "expand"}));
  EXPECT_EQ(view.getRows().size(), 2u);
  view.leftButtonDown(at(35, 160));
  EXPECT_EQ(g_log.back(), "expand") << "the zone of a leaf still toggles";
  g_log.push_back("-");
  EXPECT_EQ(g_log[g_log.size() - 3], "open leaf");
  view.leftButtonDown(at(100, 180));
  EXPECT_EQ(view.getSelectedItem(), a);
  EXPECT_TRUE(a->isSelected());
  view.leftButtonDown(at(100, 180));
  ASSERT_FALSE(view.getRenameField()->isHidden()) << "a click on the selected row renames";
  EXPECT_EQ(view.getRenameField()->getText(), L"a");
  view.getRenameField()->setText(std::wstring(L"  new name\t"));
  view.getRenameField()->keyDown(13, 0, TPoint());
  EXPECT_TRUE(view.getRenameField()->isHidden());
  ASSERT_EQ(a->renames.size(), 1u);
  EXPECT_EQ(a->renames[0], L"new name");
  // The row is still selected after the rename, so one click brings the field back. The click at y
  // 10 is below both rows and commits the blanks, which are stripped to an empty name that
  // rename() still receives.
  view.leftButtonDown(at(100, 180));
  view.getRenameField()->setText(std::wstring(L"   "));
  view.leftButtonDown(at(100, 10));
  EXPECT_EQ(a->renames.back(), L"") << "a click elsewhere commits first; spaces only give an empty name";

  view.leftButtonDown(at(100, 160));
  EXPECT_EQ(view.getSelectedItem(), leaf);
  view.selectParent();
  EXPECT_EQ(view.getSelectedItem(), a);
  view.selectSon("leaf");
  EXPECT_EQ(view.getSelectedItem(), leaf);
  view.leftButtonDown(at(10, 180));  // close a: the selected row goes away
  EXPECT_EQ(view.getSelectedItem(), nullptr);
  // The view drops its selection when the row disappears, but the item keeps its own flag, so the
  // two can differ.
  EXPECT_TRUE(leaf->isSelected());
}

TEST(TreeView, DetachedAndClearedItemsAreDeletedOnce) {
  View view;
  auto *a = new Item(&view, L"a");
  auto *b = new Item(a, L"b");
  // Takes b out of a's children without deleting it, so the test has to delete b itself.
  b->clearParent();
  EXPECT_EQ(a->getItemCount(), 0);
  delete b;
  auto *c = new Item(a, L"c");
  // This leaves a alive as well, since it is added again below; adding it twice keeps one entry.
  // It ends the test inside the view, so no delete follows here.
  view.removeItem(a);
  EXPECT_EQ(view.getItemCount(), 0);
  view.addItem(a);
  view.addItem(a);
  EXPECT_EQ(view.getItemCount(), 1);
  a->clearItems();
  EXPECT_EQ(a->getItemCount(), 0);
  (void)c;
}

TEST(FolderBrowser, ReadsFoldersAtEveryOpeningAndOpensUnreadableOnesEmpty) {
  std::string dir = kovtest::makeTempDir("folderbrowser");
  std::filesystem::create_directories(dir + "/sub");
  std::filesystem::create_directories(dir + "/locked");
  std::ofstream(dir + "/locked/hidden.txt") << "z";
  std::ofstream(dir + "/file.txt") << "x";
  qesk::TFileBrowser browser(nullptr, "browser");
  ASSERT_GE(browser.getItemCount(), 1);
  EXPECT_EQ(browser.getItem(0)->getName(), L"/") << "a disk shows its root path";
  qesk::FileFolderItem folder(nullptr, TFilePath(dir));
  folder.open();
  ASSERT_EQ(folder.getItemCount(), 3);
  EXPECT_EQ(folder.getItem(0)->getName(), L"file.txt");
  EXPECT_TRUE(folder.getItem(0)->isLeaf());
  EXPECT_FALSE(folder.getItem(1)->isLeaf());
  std::ofstream(dir + "/zz.txt") << "y";
  folder.close();
  folder.open();
  EXPECT_EQ(folder.getItemCount(), 4) << "reopening shows new files";
  std::filesystem::permissions(dir + "/locked", std::filesystem::perms::none);
  auto *locked = folder.getItem(L"locked");
  ASSERT_TRUE(locked);
  if (geteuid() == 0) {
    // Root reads any folder: the folder turns into a file after the listing
    // showed it, which can't be listed either.
    std::filesystem::remove_all(dir + "/locked");
    std::ofstream(dir + "/locked") << "no longer a folder";
  }
  locked->open();
  EXPECT_TRUE(locked->isEmpty()) << "unreadable";
  qesk::FileFolderItem missing(nullptr, TFilePath(dir + "/gone"));
  missing.open();
  EXPECT_TRUE(missing.isEmpty());
  // Gives the owner access again so that the folder can be listed and removed. The path exists in
  // both branches, as the folder or as the file that replaced it.
  std::filesystem::permissions(dir + "/locked", std::filesystem::perms::owner_all);
}

}  // namespace

// The item browser and the tree view in a running toolkit: clicks, keys
// after scrolling, toggling and renaming in place.
#include "qkconsts.h"
#include "titembrowser.h"
#include "ttreeview.h"

#include <gtest/gtest.h>

#include "../core/toolkitrun.h"

namespace {

using namespace toolkitrun;

// Runs an item browser and a tree view side by side in a child toolkit process and drives them
// with synthetic pointer and key input. The steps run in order and depend on the state left by
// earlier ones: some act and return true, others return a condition to wait for. Findings are
// passed by name through record, and the parent compares them once the child has ended. Pixels
// compare as six-digit hex strings, so colourHex shifts the 16-bit channels of a TGuiColor down to
// 8 bits to match.
std::string colourHex(const TGuiColor &c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02x%02x%02x", c.red() >> 8, c.green() >> 8, c.blue() >> 8);
  return buffer;
}

class Browser final : public TItemBrowser {
public:
  explicit Browser(TWidget *parent) : TItemBrowser(parent, "browser") {}
  int getItemCount() override { return 40; }
  void drawItem(TWidget *target, const TRect &rect, int, bool) override {
    target->setColor(TWidget::White);
    target->fillRect(rect);
  }
  // Appends the key and the item index it was delivered to, so one string shows both the routing
  // and the number of calls: "d11," is a single d on item 11.
  void onKey(int key, int index) override { keys += std::string(1, char(key)) + std::to_string(index) + ","; }
  std::string keys;
};

// Allows renaming and stores the new name directly, so getName shows at once what the rename field
// committed.
class Item final : public TTreeViewItem {
public:
  Item(TTreeViewItemParent *parent, const std::wstring &name) : TTreeViewItem(parent), m_name(name) {}
  std::wstring getName() const override { return m_name; }
  bool isRenameEnabled() const override { return true; }
  void rename(const std::wstring &name) override { m_name = name; }

private:
  std::wstring m_name;
};

TEST(Browsers, ItemClicksKeysAfterScrollingAndTreeRenamesWork) {
  ChildRun run = runChild([] {
    // The step lambdas refer to the locals below by reference; these stay alive because
    // QeskWinMain is called from this same scope.
    static StepShell shell;
    Browser *browser = nullptr;
    TTreeView *tree = nullptr;
    Item *root = nullptr;
    shell.onInit = [&](StepShell &s) {
      browser = new Browser(&s);
      browser->setPlacement(TRect(10, 10, 209, 209));
      tree = new TTreeView(&s, "tree");
      tree->setPlacement(TRect(250, 10, 449, 209));
      root = new Item(tree, L"root");
      new Item(root, L"son");
    };
    ItemBrowserPanel *panel = nullptr;
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        wait(100),
        [&] {
          panel = browser->getPanel();
          // Window y grows upward, so getLy() - 10 is a point just below the top edge, on the
          // first item.
          click(panel, 10, panel->getLy() - 10);
          return true;
        },
        [&] { return browser->getSelected() == 0; },
        settled(),
        [&] {
          record("frame", hex(pixel(panel, 0, panel->getLy() - 15)));
          record("cyan", colourHex(QkConsts::Cyan));
          record("unselectedFrame", hex(pixel(panel, 66, panel->getLy() - 15)));
          panel->doScrollTo(0, 66);
          // The pointer moves only after the scroll, so the key must be matched to an item through
          // the scrolled position rather than the one first shown there.
          moveTo(panel, 40, panel->getLy() - 10);
          return true;
        },
        wait(100),
        [&] {
          tap(XK_d);
          return true;
        },
        wait(150),
        [&] {
          record("keys", browser->keys);
          // The plus of the root row sits at x 10 of its row.
          click(tree, 10, tree->getLy() - 20);
          return true;
        },
        [&] { return root->isOpen(); },
        settled(),
        [&] {
          record("rows", tree->getRows().size());
          // The only son's connectors: dots two apart across to its row and
          // up to its parent, none below it.
          int top = tree->getLy() - 1;
          record("background", hex(pixel(tree, 150, 5)));
          record("connector", hex(pixel(tree, 41, top - 39)) + " " + hex(pixel(tree, 42, top - 39)) + " " +
                                  hex(pixel(tree, 35, top - 34)) + " " + hex(pixel(tree, 35, top - 44)));
          // The first click on the name just selects the row; a later click on the selected row
          // opens the rename field.
          click(tree, 100, tree->getLy() - 20);
          return true;
        },
        [&] { return tree->getSelectedItem() == root; },
        wait(250),
        [&] {
          click(tree, 100, tree->getLy() - 20);
          return true;
        },
        [&] { return TWidget::getFocusOwner() == tree->getRenameField(); },
        wait(100),
        [&] {
          // The field is not cleared first: the expected result is exactly "top", so typing has to
          // replace the old name "root".
          tap(XK_t);
          tap(XK_o);
          tap(XK_p);
          tap(XK_Return);
          return true;
        },
        wait(200),
        [&] {
          record("renamed", toUtf8String(root->getName()));
          click(tree, 100, tree->getLy() - 20);
          return true;
        },
        [&] { return TWidget::getFocusOwner() == tree->getRenameField(); },
        wait(100),
        [&] {
          // No Return here: losing the focus must commit the "z" and hide the field.
          tap(XK_z);
          click(browser->getPanel(), 100, 10);  // the focus goes elsewhere
          return true;
        },
        wait(250),
        [&] {
          record("committed", toUtf8String(root->getName()));
          record("fieldHidden", tree->getRenameField()->isHidden());
          click(tree, 10, tree->getLy() - 20);
          return true;
        },
        [&] { return !root->isOpen(); },
        [&] {
          record("rowsClosed", tree->getRows().size());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["frame"], run["cyan"]) << "the selected item's frame";
  EXPECT_EQ(run["unselectedFrame"], "000000");
  EXPECT_EQ(run["keys"], "d11,") << "the key reaches the item under the pointer after scrolling";
  EXPECT_EQ(run["rows"], "2");
  std::string bg = run["background"];
  // Along the row, x 41 is a dot and x 42 a gap; in the column at x 35, the dot above the row's
  // middle is drawn and the point below it stays background.
  EXPECT_EQ(run["connector"], "969696 " + bg + " 969696 " + bg);
  EXPECT_EQ(run["renamed"], "top");
  EXPECT_EQ(run["committed"], "z");
  EXPECT_EQ(run["fieldHidden"], "1");
  EXPECT_EQ(run["rowsClosed"], "1");
}

}  // namespace

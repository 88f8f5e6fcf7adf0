// The menu bar, drop-down and context menus driven with synthetic input.
#include "qkconsts.h"
#include "tcontextmenu.h"
#include "tguicommand.h"
#include "tmenubar.h"

#include <gtest/gtest.h>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// Drives menu windows with synthetic mouse input: each test hands runChild a function that builds
// a StepShell, fills its list of steps and enters QeskWinMain. The steps run in order, and one
// that returns false is polled again; waits between them leave time for menus to open, close or
// redraw. Steps send input and record values by name, and the test body compares those values
// after the run, so a new check needs both a record and an expectation. Actions report through one
// shared counter, so an expected count depends on the clicks before it.
int g_runs = 0;
// Counts in a global, not in a member, so runs add up whichever clone is executed.
class CountAction final : public TGenericCommandAction {
public:
  void execute() override { ++g_runs; }
  TGenericCommandAction *clone() const override { return new CountAction; }
};

// Pixels of a colour inside a widget.
int count(TWidget *w, uint32_t colour) {
  // Only exact matches count, so blended glyph edges are left out. The tests therefore ask for
  // more than 10 pixels as proof of drawn text.
  int n = 0;
  for (int y = 0; y < w->getLy(); ++y)
    for (int x = 0; x < w->getLx(); ++x) n += pixel(w, x, y) == colour;
  return n;
}

bool shown(TWidget *w) { return ws::isVisible(windowOf(w)); }

// Saves the screen when KOV_SHOTS names a folder (to look at by eye).
void shot(const std::string &name) {
  if (const char *dir = std::getenv("KOV_SHOTS")) {
    // The import command is a separate client, so the server must first have handled the drawing
    // requests still queued on this connection.
    XSync(display(), False);
    std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
}

TEST(Menubar, EntriesGreyUntilBoundAndChosenByClickClickOrPressDragRelease) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TMenubar *bar = nullptr;
    TMenubarItem *file = nullptr, *edit = nullptr;
    TPopupMenuItem *open = nullptr, *save = nullptr, *undo = nullptr;
    // The step functions hold these locals by reference. That is valid because QeskWinMain is
    // called inside this same function, so the locals live as long as the steps run.
    shell.onInit = [&](StepShell &s) {
      TMainshell::setAccelerator("Ctrl+S", "MI_TestMenuSave");
      bar = new TMenubar(&s, "menubar");
      bar->setPlacement(TRect(0, 570, 799, 599));
      file = new TMenubarItem(bar, "M_TestFile");
      open = file->addItem("MI_TestMenuOpen");
      file->addSeparator();
      save = file->addItem("MI_TestMenuSave");
      edit = new TMenubarItem(bar, "M_TestEdit");
      undo = edit->addItem("MI_TestMenuUndo");
      // Only Save has an action at the start. Open gets one later, while its menu is showing, and
      // Undo never does.
      TGuiCommand("MI_TestMenuSave").setAction(new CountAction);
    };
    shell.steps = {
        [&] { return shown(&shell); },
        [&] {
          bar->configureNotify(bar->getSize());
          record("layout.file", file->getGeometry().x0);
          // x1 is the last pixel inside the title, hence the extra 1: a title ending at 47 and the
          // next starting at 53 leave 53 - 47 - 1 = 5 free pixels.
          record("layout.edit", edit->getGeometry().x0 - file->getGeometry().x1 - 1);
          click(file, 5, 5);
          return true;
        },
        wait(100),
        [&] {
          record("click.open", file->getMenu()->isOpen() && shown(file->getMenu()));
          record("click.titleOpen", file->isOpen());
          record("open.enabled", open->isEnabled());
          record("open.grey", count(open, 0xb4b4b4) > 10 && count(open, 0x000000) == 0);
          record("save.black", count(save, 0x000000) > 10);
          // Native y runs down, so top minus top minus the title's height is the gap under the
          // title, 3 pixels. The expected menu height of 70 is three rows of 20 (two entries and
          // the separator) plus 10; the long menu of the next test has 31 * 20 + 10 = 630.
          ws::Rect menu = ws::getScreenRect(windowOf(file->getMenu()));
          ws::Rect title = ws::getScreenRect(windowOf(file));
          record("menu.under", menu.top - title.top - file->getLy());
          record("menu.height", menu.height());
          shot("menu-open");
          // Bound while the menu stays open: the entry must turn from grey to black without the
          // menu being opened again.
          TGuiCommand("MI_TestMenuOpen").setAction(new CountAction);
          return true;
        },
        wait(100),
        [&] {
          record("bound.enabled", open->isEnabled());
          record("bound.black", count(open, 0x000000) > 10);
          moveTo(save, 20, 10);
          return true;
        },
        settled(),
        [&] {
          record("hover.fill", hex(pixel(save, 2, 2)));
          shot("menu-hover");
          click(save, 20, 10);  // click-click: the second click chooses
          return true;
        },
        wait(100),
        [&] {
          record("clickclick.runs", g_runs);
          record("clickclick.closed", !file->getMenu()->isOpen() && !shown(file->getMenu()));
          record("clickclick.titleClosed", !file->isOpen());
          return true;
        },
        wait(250),  // presses closer than 200 ms make a double click
        [&] {
          // Press on the title, drag onto an entry, release there.
          moveTo(file, 5, 5);
          // The button stays down through the next steps and goes up only over Save, after two
          // moves there.
          press(1, true);
          return true;
        },
        wait(80),
        [&] {
          moveTo(save, 30, 8);
          return true;
        },
        wait(80),
        [&] {
          moveTo(save, 32, 10);
          return true;
        },
        wait(80),
        [&] {
          press(1, false);
          return true;
        },
        wait(100),
        [&] {
          // The count is a running total: one run from the click-click choice and one from this
          // release make 2.
          record("drag.runs", g_runs);
          record("drag.closed", !shown(file->getMenu()));
          return true;
        },
        wait(250),
        [&] {
          click(file, 5, 5);
          return true;
        },
        wait(100),
        [&] {
          // A move without a press. While one menu of the bar is open, entering another title must
          // close it and open that title's own menu.
          moveTo(edit, 6, 6);  // slide onto the next title
          return true;
        },
        wait(100),
        [&] {
          record("switch.edit", edit->getMenu()->isOpen() && shown(edit->getMenu()));
          record("switch.fileClosed", !file->getMenu()->isOpen() && !file->isOpen());
          record("switch.current", TPopupMenu::getCurrentMenu() == edit->getMenu());
          shot("menu-switched");
          click(&shell, 400, 200);  // a press elsewhere closes it
          return true;
        },
        wait(100),
        [&] {
          record("elsewhere.closed", TPopupMenu::getCurrentMenu() == nullptr && !shown(edit->getMenu()));
          record("undo.disabled", !undo->isEnabled());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["layout.file"], "10");
  EXPECT_EQ(run["layout.edit"], "5");
  EXPECT_EQ(run["click.open"], "1");
  EXPECT_EQ(run["click.titleOpen"], "1");
  EXPECT_EQ(run["menu.under"], "3");
  EXPECT_EQ(run["menu.height"], "70") << "three rows";
  EXPECT_EQ(run["open.enabled"], "0");
  EXPECT_EQ(run["open.grey"], "1") << "an entry without action draws its title in Gray180";
  EXPECT_EQ(run["save.black"], "1");
  EXPECT_EQ(run["bound.enabled"], "1");
  EXPECT_EQ(run["bound.black"], "1");
  EXPECT_EQ(run["hover.fill"], hex(QkConsts::VembaHighlightColor.toNative()));
  EXPECT_EQ(run["clickclick.runs"], "1");
  EXPECT_EQ(run["clickclick.closed"], "1");
  EXPECT_EQ(run["clickclick.titleClosed"], "1");
  EXPECT_EQ(run["drag.runs"], "2");
  EXPECT_EQ(run["drag.closed"], "1");
  EXPECT_EQ(run["switch.edit"], "1");
  EXPECT_EQ(run["switch.fileClosed"], "1");
  EXPECT_EQ(run["switch.current"], "1");
  EXPECT_EQ(run["elsewhere.closed"], "1");
  EXPECT_EQ(run["undo.disabled"], "1");
}

TEST(PopupMenus, LongMenusScrollWhileThePointerRestsOnTheArrow) {
  ChildRun run = runChild([] {
    static StepShell shell;
    TPopupMenu *menu = nullptr;
    shell.steps = {
        [&] { return shown(&shell); },
        [&] {
          menu = new TPopupMenu(&shell);
          // Sons 0 and 1 of a menu are its up and down arrows, so entry n is son n + 1 and the
          // last of the 40 is son 41.
          for (int i = 1; i <= 40; ++i) new TPopupMenuItem(menu, "entry " + std::to_string(i));
          int screen = TWidget::getScreenSize().ly;
          menu->popup(TPoint(300, screen - 768 + 100), 0);  // as on a 768-pixel screen at y 100
          record("budget", menu->getRowBudget());
          record("height", menu->getLy());
          // At offset 0 nothing lies above, so only the down arrow shows. It takes one of the 31
          // rows, which leaves entries 1 to 30.
          record("down", shown(menu->getSon(1)));
          record("up", shown(menu->getSon(0)));
          shot("menu-long");
          // No button is pressed: resting on the arrow does the scrolling, and the next step polls
          // until the end is reached.
          moveTo(menu->getSon(1), 30, 10);
          return true;
        },
        [&] { return menu->isAtEnd(); },
        wait(200),
        [&] {
          // At the end the up arrow takes one of the 31 rows and entries fill the other 30. So 40
          // - 30 = 10 entries are scrolled off, and son 2, the first entry, is hidden.
          record("end.offset", menu->getScrollOffset());
          record("end.up", shown(menu->getSon(0)));
          record("end.down", shown(menu->getSon(1)));
          record("end.last", shown(menu->getSon(41)));
          record("end.first", shown(menu->getSon(2)));
          shot("menu-long-end");
          menu->close();
          // Left alignment off: the menu ends at point + offset.
          auto *narrow = new TPopupMenu(&shell);
          narrow->setLeftAlignment(false);
          new TPopupMenuItem(narrow, "one");
          narrow->popup(TPoint(500, 300), 120);
          // The right edge belongs at x 500 + 120 = 620, so the left edge is 620 less the menu's
          // width and the difference must be 0.
          record("right.x", ws::getScreenRect(windowOf(narrow)).left - (500 + 120 - narrow->getLx()));
          narrow->close();
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["budget"], "31");
  EXPECT_EQ(run["height"], "630");
  EXPECT_EQ(run["down"], "1");
  EXPECT_EQ(run["up"], "0");
  EXPECT_EQ(run["end.offset"], "10");
  EXPECT_EQ(run["end.up"], "1");
  EXPECT_EQ(run["end.down"], "0");
  EXPECT_EQ(run["end.last"], "1");
  EXPECT_EQ(run["end.first"], "0");
  EXPECT_EQ(run["right.x"], "0");
}

class Pane final : public TWidget {
public:
  using TWidget::TWidget;
  // The latest menu, for the steps to look at. Opening another menu deletes the old one, so
  // whoever does that must set this pointer anew.
  TContextMenu *menu = nullptr;
  void rightButtonDown(const TMouseEvent &e) override {
    menu = new TContextMenu(this);
    menu->addCommand("MI_TestContextNone");  // a command without action
    menu->addCommand("MI_TestContextCount");
    menu->addSeparator();
    menu->add("MI_TestContextAgain", new CountAction);
    TContextMenu::open(menu, e.m_pos);
  }
};

// Opens another context menu from an entry of the last one.
class ReopenAction final : public TGenericCommandAction {
public:
  explicit ReopenAction(Pane *pane) : m_pane(pane) {}
  void execute() override {
    // The new menu is made while the old one still exists, so the two cannot share an address and
    // the test can tell them apart by pointer.
    auto *menu = new TContextMenu(m_pane);
    menu->addCommand("MI_TestContextCount");
    // Opening replaces the menu whose entry is running this action. Only the global counter is
    // touched afterwards, no member.
    TContextMenu::open(menu, TPoint(10, 10));
    ++g_runs;
  }
  TGenericCommandAction *clone() const override { return new ReopenAction(m_pane); }

private:
  // Not owned: clones share the pointer, so the pane must outlive every copy that may still run.
  Pane *m_pane;
};

TEST(ContextMenus, OpenAtThePointerTurnAwayFromEdgesAndOutliveNoOwner) {
  ChildRun run = runChild([] {
    static StepShell shell;
    Pane *pane = nullptr, *corner = nullptr;
    shell.onInit = [&](StepShell &s) {
      pane = new Pane(&s, "pane");
      pane->setPlacement(TRect(0, 0, 399, 299));
      TGuiCommand("MI_TestContextCount").setAction(new CountAction);
    };
    shell.steps = {
        [&] { return shown(&shell); },
        [&] {
          moveTo(pane, 50, 250);
          press(3, true);
          press(3, false);
          return true;
        },
        wait(100),
        [&] {
          TContextMenu *m = pane->menu;
          record("open", m && shown(m));
          ws::Rect r = ws::getScreenRect(windowOf(m));
          // Widget points have y running up, native ones down. The pane is 300 high, so y 250 is
          // native row 300 - 1 - 250 = 49; clientToScreen then turns both values into screen
          // coordinates in place.
          int px = 50, py = pane->getLy() - 1 - 250;
          ws::clientToScreen(windowOf(pane), px, py);
          record("at.x", r.left - px);
          record("at.y", r.top - py);
          shot("context-menu");
          record("none.enabled", m->getSon(2)->isEnabled());
          click(m->getSon(2), 20, 10);  // no action: closes, nothing else
          return true;
        },
        wait(100),
        [&] {
          record("none.closed", !shown(pane->menu));
          record("none.runs", g_runs);
          // A second menu deletes the first.
          moveTo(pane, 60, 240);
          press(3, true);
          press(3, false);
          return true;
        },
        wait(100),
        [&] {
          record("second.last", TContextMenu::getLastMenu() == pane->menu);
          // The first menu was a son of the pane as well, so a count of 2 would mean that it is
          // still there.
          record("second.count", pane->getSonCount());
          // Near the bottom-right corner of the screen: up and left.
          TDimension screen = TWidget::getScreenSize();
          corner = new Pane(&shell, "corner");
          corner->setPlacement(TRect(0, 0, 0, 0));
          auto *popup = new TPopup(&shell, "holder");
          (void)popup;
          pane->menu->close();
          TContextMenu *m = new TContextMenu(pane);
          for (int i = 0; i < 3; ++i) m->addCommand("MI_TestContextCount");
          int sx = 0, sy = 0;
          ws::clientToScreen(windowOf(pane), sx, sy);
          // A point 50 pixels above the bottom and 30 from the right edge.
          TPoint p(screen.lx - 30 - sx, pane->getLy() - (screen.ly - 50 - sy));
          TContextMenu::open(m, p);
          ws::Rect r = ws::getScreenRect(windowOf(m));
          // Three entries are 3 * 20 + 10 = 70 high and do not fit into the 50 pixels below, so
          // the menu's bottom edge meets the point. Its right edge does the same sideways, which
          // makes the second difference 0.
          record("corner.up", (screen.ly - 50) - r.top);
          record("corner.left", (screen.lx - 30) - r.left - m->getLx());
          shot("context-corner");
          m->close();
          // Opening m has deleted the menu this pointer named before.
          pane->menu = m;
          return true;
        },
        [&] {
          // The owner goes with its menu; opening the next one must not
          // delete that menu again.
          Pane *other = new Pane(&shell, "other");
          other->setPlacement(TRect(400, 0, 499, 99));
          auto *m = new TContextMenu(other);
          m->addCommand("MI_TestContextCount");
          TContextMenu::open(m, TPoint(5, 5));
          m->close();
          delete other;
          record("owner.deleted.last", TContextMenu::getLastMenu() == nullptr);
          auto *next = new TContextMenu(pane);
          next->add("MI_TestReopen", new ReopenAction(pane));
          TContextMenu::open(next, TPoint(100, 100));
          pane->menu = next;
          return true;
        },
        wait(100),
        [&] {
          // From zero, the expected 1 stands for the reopening entry alone.
          g_runs = 0;
          click(pane->menu->getSon(2), 20, 10);  // its action replaces the menu it runs from
          return true;
        },
        wait(100),
        [&] {
          record("reopen.runs", g_runs);
          // pane->menu still holds the address of the menu that was clicked. It is only compared,
          // not followed, because the action has replaced that menu.
          record("reopen.last", TContextMenu::getLastMenu() != nullptr &&
                                    TContextMenu::getLastMenu() != pane->menu);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["open"], "1");
  EXPECT_EQ(run["at.x"], "0");
  EXPECT_EQ(run["at.y"], "1") << "y up: the point's row is one above the native row";
  EXPECT_EQ(run["none.enabled"], "1") << "context entries are never grey";
  EXPECT_EQ(run["none.closed"], "1");
  EXPECT_EQ(run["none.runs"], "0");
  EXPECT_EQ(run["second.last"], "1");
  EXPECT_EQ(run["second.count"], "1") << "the first menu was deleted";
  EXPECT_EQ(run["corner.up"], "70");
  EXPECT_EQ(run["corner.left"], "0");
  EXPECT_EQ(run["owner.deleted.last"], "1");
  EXPECT_EQ(run["reopen.runs"], "1");
  EXPECT_EQ(run["reopen.last"], "1");
}

}  // namespace

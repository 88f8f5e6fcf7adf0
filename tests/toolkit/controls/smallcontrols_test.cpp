// Toolbar layout, tool button infos, labels and check boxes driven by
// their operations (no windows).
#include "tbuttonset.h"
#include "tcheckbox.h"
#include "tcommandsource.h"
#include "ticonbutton.h"
#include "tlabel.h"
#include "tcombobox.h"
#include "tpegcentercontrol.h"
#include "tstringtableimp.h"
#include "ttabbedwindow.h"
#include "ttextfield.h"
#include "ttoolbar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testpaths.h"

namespace {

TMouseEvent at(int x, int y) { return TMouseEvent(TPoint(x, y), 255, 1); }

// lx and ly count for buttons alone; a separator gets its size from the layout.
struct Son {
  bool space;
  int lx, ly;
  TRect expected;
};

struct LayoutCase {
  const char *what;
  int w, h;
  std::vector<Son> sons;
};

// A toolbar wider than high uses the wide rules. At 60 by 30 the first row's top is y 27 and the
// second button starts at x 26, two pixels after the first. The third would need x 50 to 71, past
// the edge at 59, so it goes two pixels below the row.
TEST(Toolbar, LaysSonsOutInWrappingRows) {
  const std::vector<LayoutCase> cases = {
      {"wide: a row of two, the third wraps under them", 60, 30,
       {{false, 22, 22, TRect(2, 6, 23, 27)},
        {false, 22, 22, TRect(26, 6, 47, 27)},
        {false, 22, 22, TRect(2, -18, 23, 3)}}},
      {"wide: an oversized son stays alone at the row start", 60, 30,
       {{false, 80, 10, TRect(2, 18, 81, 27)}, {false, 10, 10, TRect(2, 6, 11, 15)}}},
      {"wide: a separator first in a row is one pixel high", 60, 30,
       {{true, 5, 5, TRect(2, 27, 2, 27)}, {false, 22, 22, TRect(4, 6, 25, 27)}}},
      {"wide: a separator after a button spans down to the row bottom", 60, 30,
       {{false, 22, 22, TRect(2, 6, 23, 27)}, {true, 5, 5, TRect(26, 3, 26, 27)}}},
      {"square uses the tall rules: a separator ends the row", 30, 30,
       {{false, 22, 22, TRect(1, 6, 22, 27)},
        {true, 5, 5, TRect(3, 3, 26, 3)},
        {false, 22, 22, TRect(1, -21, 22, 0)}}},
      {"tall: a separator in an empty row still ends it", 30, 80,
       {{true, 5, 5, TRect(3, 77, 26, 77)}, {false, 22, 22, TRect(1, 53, 22, 74)}}},
  };
  for (const LayoutCase &c : cases) {
    TToolbar bar(nullptr, "bar");
    std::vector<TWidget *> sons;
    for (const Son &s : c.sons) {
      TWidget *w = s.space ? static_cast<TWidget *>(new TToolbar::Space(&bar)) : new TWidget(&bar, "b");
      if (!s.space) w->setGeometry(TRect(0, 0, s.lx - 1, s.ly - 1));
      sons.push_back(w);
    }
    bar.configureNotify(TDimension(c.w, c.h));
    for (size_t i = 0; i < sons.size(); ++i)
      EXPECT_EQ(sons[i]->getGeometry(), c.sons[i].expected) << c.what << ", son " << i;
  }
}

class DockingToolbar final : public TToolbar {
public:
  using TToolbar::TToolbar;
  void dock(TWidget *widget) override { docked.push_back(widget); }
  std::vector<TWidget *> docked;
};

TEST(Toolbar, ClosingDocksOnlyAnUndockedToolbarIntoItsHome) {
  TWidget home(nullptr, "home");
  auto *bar = new DockingToolbar(&home, "bar");
  bar->close();
  EXPECT_TRUE(bar->docked.empty());
  // By the next close() the parent is null, so the toolbar must have remembered home to dock
  // there. While it was still inside home, closing docked it nowhere.
  bar->setParent(nullptr);
  bar->close();
  EXPECT_EQ(bar->docked, std::vector<TWidget *>{&home});
  bar->setParent(&home);
}

// A global, because buttons run clones of the action: a counter inside Count would be spread over
// several objects.
int g_runs = 0;
class Count final : public TGenericCommandAction {
public:
  void execute() override { ++g_runs; }
  TGenericCommandAction *clone() const override { return new Count; }
};

TEST(Toolbar, ToolButtonInfosMakeButtonsWithACloneOfTheActionAndTheirSet) {
  TRaster32P icon(20, 20);
  TToolButtonInfo info("T_Brush");
  info.setIcon(icon);
  info.setAction(new Count);
  TButtonSet set;
  set.setValue("T_Brush");
  TWidget parent(nullptr, "p");
  // Made before info gets the set, this button stays unpressed although the set's value matches
  // the name. The copied info is gone at the end of the statement, yet the button's command must
  // still run later.
  TWidget *loose = TToolButtonInfo(info).createToolButton(&parent);  // a copy with its own action
  EXPECT_EQ(loose->getSize(), TDimension(22, 22));
  info.setButtonSet(&set);
  auto *button = dynamic_cast<TIconButton *>(info.createToolButton(&parent));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->getName(), "button");
  EXPECT_TRUE(button->isPressed()) << "the set's value is the info's name";
  EXPECT_FALSE(static_cast<TButton *>(loose)->isPressed());
  g_runs = 0;
  button->sendCommand();
  static_cast<TButton *>(loose)->sendCommand();
  EXPECT_EQ(g_runs, 2);
  TToolButtonInfo other("x");
  other = info;
  other = other;
  EXPECT_EQ(other.getName(), "T_Brush");
}

TEST(Label, ShowsTheTranslatedNameOrANarrowTextAsItStands) {
  TLabel label(nullptr, "W_NoSuchKeyAnywhere");
  EXPECT_EQ(label.getText(), L"W_NoSuchKeyAnywhere");
  EXPECT_EQ(label.getSize(), TDimension(120, 25));
  label.setText(std::string("Grüße"));
  EXPECT_EQ(label.getText(), L"Grüße");
}

std::vector<std::string> g_log;
struct Receiver {
  void notify(TCheckBox *, bool on) { g_log.push_back(on ? "on" : "off"); }
};

// The release flips the box, even without a press before it. At 120 by 20 pixels, (119, 19) is the
// last point inside and (120, 5) is just outside. The first click turns the box on, the second
// release turns it off and logs "off" once per added action. After that select(), the outside
// release and the disabled box log nothing, so two entries remain.
TEST(CheckBox, AClickInsideFlipsAndNotifiesEachActionSelectNotifiesNobody) {
  g_log.clear();
  Receiver receiver;
  TCheckBoxAction<Receiver> action(&receiver, &Receiver::notify);
  TCheckBox box(nullptr, "box");
  EXPECT_EQ(box.getSize(), TDimension(120, 20));
  box.leftButtonDown(at(5, 5));
  box.leftButtonUp(at(5, 5));
  EXPECT_TRUE(box.isSelected()) << "no actions: only flips";
  box.addAction(&action);
  box.addAction(&action);
  box.leftButtonUp(at(119, 19));
  EXPECT_EQ(g_log, (std::vector<std::string>{"off", "off"})) << "an action added twice hears twice";
  box.leftButtonUp(at(120, 5));
  box.select(true);
  box.select(true);
  box.disable();
  box.leftButtonUp(at(5, 5));
  EXPECT_EQ(g_log.size(), 2u);
  EXPECT_TRUE(box.isSelected());
}

TEST(CheckBox, TakesItsHelpTextsFromTheStringTable) {
  std::string root = kovtest::makeTempDir("checkbox-root");
  std::filesystem::create_directories(root + "/languages");
  std::ofstream(root + "/languages/current.txt")
      << "<stringtable>\n"
         "  <item>CB_Both \"Both\" \"Short help\" \"Long help\"</item>\n"
         "  <item>CB_Short \"Short\" \"Only a short help\"</item>\n"
         "  <item>CB_None \"No help\"</item>\n"
         "</stringtable>\n";
  setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
  // An earlier test may have loaded the table already, so it is read again once the variable
  // points to the new root.
  TStringTableImp::reload();
  // An item holds its name, text, short help and long help in that order. Help that is left out,
  // or a name without an item, gives an empty string.
  struct Case {
    const char *name;
    const wchar_t *shortHelp, *longHelp;
  } cases[] = {
      {"CB_Both", L"Short help", L"Long help"},
      {"CB_Short", L"Only a short help", L""},
      {"CB_None", L"", L""},
      {"CB_NotInTheTable", L"", L""},
  };
  for (const Case &c : cases) {
    TCheckBox box(nullptr, c.name);
    EXPECT_EQ(box.getShortHelp(), c.shortHelp) << c.name;
    EXPECT_EQ(box.getLongHelp(), c.longHelp) << c.name;
    EXPECT_EQ(box.getTooltipString(TPoint(5, 5)), c.shortHelp) << c.name;
  }
}

TEST(CheckBox, TheBoxSitsAtTheTruncatedMiddle) {
  // Height 20 leaves 4 pixels below the box, while 11 and 12 both give 0: integer division drops
  // the half pixel.
  EXPECT_EQ(TCheckBox::boxBottom(20), 4);
  EXPECT_EQ(TCheckBox::boxBottom(11), 0);
  EXPECT_EQ(TCheckBox::boxBottom(12), 0);
}

TEST(PegCenterControl, BoxClicksToggleAndStripDragsSlideTheMarks) {
  TPegCenterControl peg(nullptr, "peg");
  EXPECT_EQ(peg.getSize(), TDimension(296, 70));
  // Bit i of the mask stands for box i: 13 is 1 + 4 + 8, so boxes 0, 2 and 3 start marked, and
  // toggling box 1 on adds 2 for 15.
  EXPECT_EQ(peg.getMask(), 13);
  int b = peg.boxLeft(0);
  EXPECT_EQ(b, 12);
  struct Hit {
    int x, y, box;
  };
  // Boxes are 20 pixels apart, so box 13 starts at 12 + 260 = 272: x 283 is inside it and 288 past
  // it. At y 10 the point is in the strip below the boxes, at y 20 in a box.
  for (Hit h : std::vector<Hit>{{b, 45, 0}, {b - 5, 45, -1}, {b + 20 * 13 + 11, 45, 13}, {b + 20 * 13 + 16, 45, -1},
                                {290, 45, -1}, {b + 25, 10, -1}, {b + 25, 20, 1}})
    EXPECT_EQ(peg.boxAt(TPoint(h.x, h.y)), h.box) << h.x << ", " << h.y;
  peg.leftButtonDown(at(b + 25, 45));
  peg.leftButtonUp(at(b + 25, 45));
  EXPECT_EQ(peg.getMask(), 15) << "B toggled on";
  peg.leftButtonDown(at(295, 45));
  peg.leftButtonUp(at(295, 45));
  EXPECT_EQ(peg.getMask(), 15) << "a release beyond the boxes toggles nothing";
  // A slide is measured from the press point and the mask at that moment, not from the last drag:
  // moving to 101 turns 15 into 30, and returning to 100 gives 15 again.
  peg.leftButtonDown(at(100, 5));
  peg.leftButtonDrag(at(101, 5));
  EXPECT_EQ(peg.getMask(), 30) << "1 pixel right: one box";
  peg.leftButtonDrag(at(100, 5));
  EXPECT_EQ(peg.getMask(), 15) << "moving back undoes";
  peg.leftButtonDrag(at(90, 5));
  EXPECT_EQ(peg.getMask(), 15) << "A marked: no slide left";
  peg.leftButtonUp(at(90, 5));
  EXPECT_EQ(peg.getMask(), 15) << "a strip press never toggles";
  // A mark in the last box can't move right, even over 100 pixels. Dragging 40 pixels left moves
  // it two boxes, from bit 13 to bit 11.
  EXPECT_EQ(TPegCenterControl::slide(1 << 13, 0, 100), 1 << 13);
  EXPECT_EQ(TPegCenterControl::slide(1 << 13, 100, 60), 1 << 11);
}

TEST(TabbedWindow, HeadersShowTheirPages) {
  TTabbedWindow window(nullptr, "tabs");
  window.setGeometry(TRect(0, 0, 399, 299));
  EXPECT_EQ(window.getCurrentPanel(), nullptr);
  auto *one = new TWidget(&window, "W_NoSuchPage");
  auto *two = new TWidget(&window, "W_Min");
  window.addPanel(one);
  window.addPanel(two);
  EXPECT_FALSE(one->isHidden());
  EXPECT_TRUE(two->isHidden());
  EXPECT_EQ(window.getTabTitle(0), L"W_NoSuchPage");
  EXPECT_EQ(window.getTabName(-1), "");
  EXPECT_EQ(window.getTabName(2), "");
  struct Click {
    int x;
    TWidget *page;
  };
  // The clicks run in order. x 110 and 5 hit the two tabs, while 250 and 210 hit neither and keep
  // the current page, so a miss is tried with each page shown.
  for (Click c : std::vector<Click>{{110, two}, {250, two}, {5, one}, {210, one}}) {
    window.leftButtonDown(at(c.x, 290));
    EXPECT_EQ(window.getCurrentPanel(), c.page) << "x " << c.x;
  }
  // The page leaves one pixel free at the left, right and bottom; the strip above y 277 belongs to
  // the headers, which is why the clicks use y 290.
  EXPECT_EQ(one->getGeometry(), TRect(1, 1, 398, 277));
  EXPECT_TRUE(two->isHidden());
}

struct ComboReceiver {
  std::vector<std::string> texts;
};
class ComboLog final : public TComboBoxActionInterface {
public:
  explicit ComboLog(ComboReceiver *r) : m_r(r) {}
  void notify(TComboBox *, std::string text) override { m_r->texts.push_back(text); }

private:
  ComboReceiver *m_r;
};

TEST(ComboBox, AChoiceReachesTheFieldAndTheActions) {
  // Declared before the combo box because the action keeps a plain pointer to it.
  ComboReceiver receiver;
  TComboBox combo(nullptr, "combo");
  EXPECT_EQ(combo.getSize(), TDimension(215, 13));
  combo.configureNotify(combo.getSize());
  EXPECT_EQ(combo.getTextField()->getGeometry(), TRect(100, 0, 199, 12));
  combo.addAction(new ComboLog(&receiver));
  combo.addOption("Grüße", "1");
  combo.addOption("two", "2");
  // The two options take rows 0 and 1, so 3 stands for no row, and choosing it must not reach the
  // actions.
  EXPECT_EQ(combo.getMenu()->getHighlighted(), 3) << "no row highlighted at first";
  combo.choose(3);
  EXPECT_TRUE(receiver.texts.empty()) << "outside the list: nothing chosen";
  combo.choose(0);
  EXPECT_EQ(combo.getText(), "Grüße");
  // Actions receive the option's text, the first argument of addOption(), not the "1" given as the
  // second.
  EXPECT_EQ(receiver.texts, std::vector<std::string>{"Grüße"});
  combo.setText("typed");
  EXPECT_EQ(combo.getText(), "typed");
}

}  // namespace

// Rooms read from layout files: which files make rooms and in which order,
// the messages of broken files, switching rooms with undo, and the stored
// room name.
#include <gtest/gtest.h>

#include "appmainshell.h"
#include "apptest.h"
#include "layout.h"
#include "layoutregion.h"
#include "layoutreader.h"
#include "tframe.h"
#include "ticonbutton.h"
#include "tistream.h"
#include "tkeylistener.h"
#include "tsystem.h"
#include "tundo.h"

namespace {

using apptest::takeMessageKeys;
using apptest::takeMessages;
using apptest::writeText;

// A pane that records its activations.
std::vector<std::string> g_events;
class RecordingPane final : public TFrame {
public:
  RecordingPane(TWidget *parent, const std::string &id, int flags) : TFrame(parent, id, flags) {}
  // The sign tells entering from leaving. Events of all panes go into the one g_events list, so a
  // test can compare the order across panes and rooms, and it clears the list before the step it
  // looks at.
  void activate() override { g_events.push_back("+" + getName()); }
  void deactivate() override { g_events.push_back("-" + getName()); }
};
// A declaration ties an id to the pane class, so a panel element holding T_PaneA makes a
// RecordingPane. These are namespace objects, so both ids are there before the tests run.
TFrameDeclaration<RecordingPane> g_paneA("T_PaneA");
TFrameDeclaration<RecordingPane> g_paneB("T_PaneB");

// One shell is made on the first call and handed out again after that. It is not deleted, so no
// shell destructor runs when the program exits.
TAppMainshell &shell() {
  static TAppMainshell *s = new TAppMainshell();
  return *s;
}

// The panels text goes in as it is, so callers pass markup such as a panel or hbox element. An
// empty string gives a layout with no panes.
std::string layoutText(const std::string &name, const std::string &panels) {
  return "<layout><name>" + name + "</name><help>some help</help><panels>" + panels + "</panels></layout>";
}

// The name comes without an extension and must match the layout file's: room "one" needs
// one_on.bmp and one_off.bmp beside one.layout.
void writeIcons(const TFilePath &folder, const std::string &name) {
  // Icons that are no images still make a room (with the stand-in icons).
  writeText(folder + (name + "_on.bmp"), "not a picture");
  writeText(folder + (name + "_off.bmp"), "not a picture");
}

// Rooms of a fresh set of layout files, sons of a fresh widget.
struct Rooms {
  TWidget parent;
  std::vector<Layout *> rooms;
  // The names come from the toggles and follow the layout file, not the name element: alpha.layout
  // gives "alpha" although its text says W_Drawing_Room.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (Layout *r : rooms) out.push_back(r->m_toggle->getName());
    return out;
  }
};

TEST(Rooms, TheFolderGivesOneRoomPerLayoutFileInNameOrder) {
  TFilePath root = apptest::makeRoot(false);
  TFilePath layouts = root + "layouts";
  // The files are written out of order, so the sorted result checked below cannot come from the
  // order of writing.
  for (const char *name : {"zeta", "alpha", "mid"}) {
    writeText(layouts + (std::string(name) + ".layout"), layoutText("W_Drawing_Room", "<panel>P_NoSuchPane</panel>"));
    writeIcons(layouts, name);
  }
  // A file with another extension in the same folder must be passed over without a message.
  writeText(layouts + "notes.txt", "not a layout");
  // This drops the messages gathered so far, so the check after loading sees only those of
  // loadLayouts.
  takeMessages();
  Rooms r;
  loadLayouts(&r.parent, r.rooms);
  EXPECT_EQ(r.names(), (std::vector<std::string>{"alpha", "mid", "zeta"}));
  EXPECT_TRUE(takeMessages().empty());
  // Undeclared pane ids give plain titled frames.
  ASSERT_EQ(r.rooms[0]->m_panes.size(), 1u);
  EXPECT_EQ(r.rooms[0]->m_panes[0]->getName(), "P_NoSuchPane");
  EXPECT_EQ(r.rooms[0]->m_panes[0]->getFlags(), 11);
  // The name W_Drawing_Room loses its prefix and the word Room, but the space after "Drawing"
  // stays. The short help has a single space before the number, while the long help keeps the
  // space inside the quotes.
  EXPECT_EQ(r.rooms[0]->m_displayName, L"Drawing ");
  EXPECT_EQ(r.rooms[0]->m_toggle->getShortHelp(), L"Drawing (1)");
  EXPECT_EQ(r.rooms[0]->m_toggle->getLongHelp(), L"go to the 'Drawing ' room : some help ");
}

// This test writes neither xsheet.layout nor browser.layout, so they have to come from
// makeRoot(true). The list names xsheet first, which is not alphabetical and so shows that the
// list sets the order.
TEST(Rooms, TheUsersListFileChoosesTheFilesAndTheirOrder) {
  TFilePath root = apptest::makeRoot(true);
  // CRLF line ends, an empty line and a missing file.
  writeText((root + "layouts" + TSystem::getUserName()).withType("txt"),
            "xsheet.layout\r\n\r\nmissing.layout\r\nbrowser.layout");
  takeMessages();
  Rooms r;
  loadLayouts(&r.parent, r.rooms);
  EXPECT_EQ(r.names(), (std::vector<std::string>{"xsheet", "browser"}));
  std::vector<std::string> messages = takeMessages();
  // One message for four lines: the missing file is reported, the empty line is skipped silently,
  // and the loading goes on to browser.layout.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("E_LoadingLayout_%1_%2\t"), std::string::npos);
  EXPECT_NE(messages[0].find("missing.layout\tfile not found"), std::string::npos);
}

// Each case overwrites the same bad.layout and loads it into a fresh Rooms, so the counts of
// rooms, sons and messages belong to that case alone.
TEST(Rooms, ABrokenFileIsReportedAndMakesNoRoom) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"<other/>", "not a layout file"},
      {"<layout><colour>red</colour></layout>", "unexpected tag /colour/"},
      {"<layout><panels><grid/></panels></layout>", "Layout syntax error"},
      {"<layout><panels><panel>P_LevelView extra</panel></panels></layout>", "expected end tag"},
      {"<layout><menubar><menu>M_File <x/></menu></menubar></layout>", "expected endtag. tag = menu"},
      {"<layout><panels><vbox><panel>T_PaneA</panel>", ""},
  };
  TFilePath root = apptest::makeRoot(false);
  TFilePath layouts = root + "layouts";
  // The icons exist before the loop, so that a case fails on its layout text and not on missing
  // icons, which are tested by themselves at the end.
  writeIcons(layouts, "bad");
  for (const Case &c : cases) {
    writeText(layouts + "bad.layout", c.text);
    takeMessages();
    Rooms r;
    loadRoomLayout(&r.parent, r.rooms, layouts + "bad.layout");
    EXPECT_TRUE(r.rooms.empty()) << c.text;
    // The room widget and its frames are gone again.
    EXPECT_EQ(r.parent.getSonCount(), 0) << c.text;
    std::vector<std::string> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u) << c.text;
    // A message is its key, then its arguments, each after a tab. Cutting at the first tab leaves
    // the key.
    EXPECT_EQ(messages[0].substr(0, messages[0].find('\t')), "E_LoadingLayout_%1_%2");
    EXPECT_NE(messages[0].find(c.error), std::string::npos) << messages[0];
  }
  // Missing icons.
  writeText(layouts + "plain.layout", layoutText("W_Drawing_Room", ""));
  Rooms r;
  // This layout is well formed, so the absent icon files are the only reason left for making no
  // room.
  loadRoomLayout(&r.parent, r.rooms, layouts + "plain.layout");
  EXPECT_TRUE(r.rooms.empty());
  std::vector<std::string> messages = takeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Icon file not found"), std::string::npos);
}

TEST(Rooms, ANoLayoutsFolderIsReportedOnce) {
  TFilePath root = apptest::makeRoot(false);
  std::filesystem::remove_all((root + "layouts").getString());
  takeMessages();
  Rooms r;
  loadLayouts(&r.parent, r.rooms);
  EXPECT_TRUE(r.rooms.empty());
  // Comparing the whole list also proves that there is just one message.
  EXPECT_EQ(takeMessageKeys(), std::vector<std::string>{"E_CanNotReadLayoutDir_%1"});
}

// Both rooms hold a pane of the name T_PaneB, so the events show that the pane of the room being
// left is deactivated before those of the new room are activated.
TEST(Rooms, SwitchingRoomsActivatesPanesInOrderAndIsUndoable) {
  TFilePath root = apptest::makeRoot(false);
  TFilePath layouts = root + "layouts";
  writeText(layouts + "one.layout", layoutText("W_Drawing_Room", "<hbox><panel>T_PaneA</panel><panel>T_PaneB</panel></hbox>"));
  writeText(layouts + "two.layout", layoutText("W_Browser_Room", "<panel>T_PaneB</panel>"));
  writeIcons(layouts, "one");
  writeIcons(layouts, "two");
  TAppMainshell &s = shell();
  s.setPlacement(TRect(0, 0, 799, 599));
  // The stored name is the second room's, so activateStoredRoom cannot pass by simply taking the
  // first room.
  setCurrentLayoutName("two");
  s.loadLayouts();
  ASSERT_EQ(s.getRooms().size(), 2u);
  Layout *one = s.getRooms()[0], *two = s.getRooms()[1];
  g_events.clear();
  // An empty undo history lets the undo calls below count the steps of this test exactly.
  TUndoManager::manager()->reset();
  s.activateStoredRoom();
  EXPECT_EQ(Layout::getCurrent(), two);
  EXPECT_EQ(g_events, std::vector<std::string>{"+T_PaneB"});
  EXPECT_TRUE(two->m_toggle->getStatus());
  // The room fills the window but for the top strip; toggles from the right.
  EXPECT_EQ(two->getGeometry(), TRect(0, 0, 799, 599 - 24));
  // With y growing upwards, the room ends at 575 and the toggles span 579 to 599. In x, the first
  // goes from 709 to 748 and the second from 754 to 793: 45 apart, with the last room rightmost.
  EXPECT_EQ(one->m_toggle->getGeometry(), TRect(799 - 90, 579, 799 - 90 + 39, 599));
  EXPECT_EQ(two->m_toggle->getGeometry(), TRect(799 - 45, 579, 799 - 45 + 39, 599));

  g_events.clear();
  // The listener named "1" belongs to the first room in file name order, here "one".
  TKeyListener::getListener("1")->onKeyDown();
  EXPECT_EQ(Layout::getCurrent(), one);
  EXPECT_EQ(g_events, (std::vector<std::string>{"-T_PaneB", "+T_PaneA", "+T_PaneB"}));
  EXPECT_EQ(getCurrentLayoutName(), "one");
  EXPECT_FALSE(two->m_toggle->getStatus());
  EXPECT_TRUE(one->isHidden() == false && two->isHidden());

  // The digit of the current room records nothing and activates nothing twice.
  g_events.clear();
  TKeyListener::getListener("1")->onKeyDown();
  EXPECT_TRUE(g_events.empty());

  // Going back restores the current room, the stored name and both toggles together.
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(Layout::getCurrent(), two);
  EXPECT_EQ(getCurrentLayoutName(), "two");
  EXPECT_TRUE(two->m_toggle->getStatus());
  EXPECT_FALSE(one->m_toggle->getStatus());
  // No second step exists, so neither activateStoredRoom nor the repeated digit key recorded one.
  EXPECT_FALSE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(Layout::getCurrent(), one);
  EXPECT_EQ(getCurrentLayoutName(), "one");
}

}  // namespace

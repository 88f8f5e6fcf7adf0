/*
 * Turns layout files into rooms: a user's list file or the folder's own listing gives the paths,
 * and each file is parsed into a box tree, a menubar, a name and a help text. loadLayouts calls
 * loadRoomLayout for each path, which leaves the nodes inside "panels" to the recursive
 * parseLayoutNode. All of them read one stream strictly in order, so a node's end tag has to be
 * taken before its parent goes on. A room joins the shared list only after its whole file was
 * read, and the length of the list at that moment decides its digit key.
 */
#include "layoutreader.h"

#include <fstream>
#include <memory>

#include "layout.h"
#include "layoutregion.h"
#include "menubarreader.h"
#include "tenv.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tframe.h"
#include "ticonbutton.h"
#include "timageexception.h"
#include "timagereader.h"
#include "tistream.h"
#include "tmessage.h"
#include "tstringtable.h"
#include "tsystem.h"
#include "ttoolmanager.h"
#include "toolbarhost.h"
#include "tcommandsource.h"
#include "tkeylistener.h"

namespace {

TRaster32P filled(int lx, int ly, const TPixelRGBM32 &colour) {
  TRaster32P r(lx, ly);
  r->fill(colour);
  return r;
}

// Runs the room's onClick: the toggle's action and the digit key.
class RoomKey final : public TKeyListener {
public:
  RoomKey(const std::string &key, Layout *room) : TKeyListener(key), m_room(room) {}
  void onKeyDown() override { m_room->onClick(); }
  void onKeyUp() override {}

private:
  // Not owned. The listener is never deleted here, so the room has to stay alive for as long as
  // keys can arrive.
  Layout *m_room;
};

std::wstring widen(const std::string &s) { return TFilePath(s).getWideString(); }

// The digit comes from the number of rooms loaded before this one: with two rooms in the list the
// key is "3". The tenth room and later ones get a toggle but no key. The room is appended last,
// since its own entry would shift the digit by one.
void buildRoomControls(TWidget *shell, std::vector<Layout *> &rooms, Layout *room, const std::string &name,
                       const TRaster32P &offIcon, const TRaster32P &onIcon, const std::wstring &help) {
  auto *toggle = new TIconToggle(shell, offIcon, onIcon, name);
  room->m_toggle = toggle;
  std::wstring shortHelp = room->m_displayName;
  std::wstring longHelp = L"go to the '" + room->m_displayName + L"' room : " + help;
  if (isRoomName(room->m_roomKey)) toggle->setContextHelpReference(room->m_roomKey);
  toggle->addAction(new TCommandAction<Layout>(room, &Layout::onClick));
  size_t n = rooms.size();
  if (n < 9) {
    std::string digit(1, char('1' + n));
    // Key listeners live as long as the program, like the rooms.
    new RoomKey(digit, room);
    // The display name already ends with a blank, so a room named "Ink " reads "Ink (3)".
    shortHelp += L"(" + widen(digit) + L")";
  }
  toggle->setHelp(shortHelp, longHelp);
  rooms.push_back(room);
}

}  // namespace

// Recursive descent over one node: the tag picks the kind of region, and boxes call back in here
// for their children. The caller owns the returned region, while the frames belong to the room, so
// a region can be dropped without touching its widget.
LayoutRegion *parseLayoutNode(Layout *room, TIStream &is, bool parentIsVertical) {
  std::string tag;
  if (!is.matchTag(tag)) throw TException("expected tag");
  int size = 1;
  // The presence of the attribute, not its value, makes the node fixed; without it size stays 1.
  // It belongs to the tag just matched, so it is read before any child.
  bool fixed = is.getTagParam("size", size);
  if (tag == "vbox" || tag == "hbox" || tag == "overlappedBox") {
    auto kind = tag == "vbox"   ? LayoutContainerRegion::Vertical
                : tag == "hbox" ? LayoutContainerRegion::Horizontal
                                : LayoutContainerRegion::Overlapped;
    // The box owns the children added so far, so a throw from a later child frees their regions.
    // Children of an overlapped box are told that their parent is vertical, like those of a vbox.
    auto box = std::make_unique<LayoutContainerRegion>(kind, size, fixed);
    while (!is.matchEndTag()) box->add(parseLayoutNode(room, is, tag != "hbox"));
    return box.release();
  }
  if (tag == "panel") {
    std::string id;
    is >> id;
    if (!is.matchEndTag()) throw TException("expected end tag");
    TFrame *frame = TFrame::create(room, id, 3);
    // An id for which create gives no frame still gets a plain one, so the pane keeps its place in
    // the box.
    if (!frame) frame = new TFrame(room, id, 11);
    // Panes are listed in file order, however deep they are nested. Toolbar frames are not listed,
    // so the room's search for a key target passes them by.
    room->m_panes.push_back(frame);
    return new LayoutSimpleRegion(frame, size, fixed);
  }
  if (tag == "toolbar") {
    int flags = parentIsVertical ? (TFrame::BottomMarks | TFrame::SideGrip) : TFrame::BottomMarks;
    auto *frame = new TFrame(room, "boh", flags);
    auto *toolbar = new ToolbarHost(frame);
    frame->setContent(toolbar);
    while (!is.matchEndTag()) {
      std::string entry = is.getString();
      if (entry == "-")
        new ToolbarHost::Space(toolbar);
      else
        TToolManager::instance()->createButton(toolbar, entry);
    }
    return new LayoutSimpleRegion(frame, size, fixed);
  }
  throw TException("Layout syntax error");
}

// Checks the files, reads the room, and only then makes its controls. A TException ends in the
// message at the bottom; anything else passes through to the caller, and loadLayouts catches it
// there.
void loadRoomLayout(TWidget *shell, std::vector<Layout *> &rooms, const TFilePath &file) {
  try {
    std::string name = file.getName();
    // For ink.layout the icons are ink_on.bmp and ink_off.bmp in the same folder.
    TFilePath onPath = file.withName(name + "_on").withType(".bmp");
    TFilePath offPath = file.withName(name + "_off").withType(".bmp");
    if (!TFileStatus(file).doesExist()) throw TException("file not found");
    if (!TFileStatus(onPath).doesExist() || !TFileStatus(offPath).doesExist())
      throw TImageException(file, "Icon file not found");
    TRaster32P onIcon, offIcon;
    // A missing icon file refuses the room, but one that cannot be read only costs the picture:
    // plain squares stand in. When the "on" icon fails, the "off" one is not tried, so both become
    // squares.
    try {
      TRasterP r;
      TImageReader::load(onPath, r);
      onIcon = r;
      TImageReader::load(offPath, r);
      offIcon = r;
    } catch (const TException &) {
    }
    if (!onIcon) onIcon = filled(40, 40, TPixelRGBM32::Red);
    if (!offIcon) offIcon = filled(40, 40, TPixelRGBM32::Black);

    TIStream is(file);
    if (!is) throw TException("Can't read layout ");
    std::string tag;
    if (!is.matchTag(tag) || tag != "layout") throw TException("not a layout file");

    // The room and every frame made so far go away if the file fails.
    std::unique_ptr<Layout> room(new Layout(shell));
    room->hide();
    std::wstring help;
    while (!is.matchEndTag()) {
      if (!is.matchTag(tag)) throw TException("expected tag");
      if (tag == "panels") {
        auto root = std::make_unique<LayoutContainerRegion>(LayoutContainerRegion::Vertical, 2, false);
        while (!is.matchEndTag()) root->add(parseLayoutNode(room.get(), is, true));
        // The tree reaches the room only when complete; a later "panels" element replaces the tree
        // of an earlier one.
        room->m_root = std::move(root);
      } else if (tag == "menubar") {
        std::vector<MenubarMenu> menus;
        readMenubar(menus, is);
        // readMenubar stops at the first thing that is not an opening tag, which leaves the end of
        // the "menubar" element to be taken here.
        if (!is.matchEndTag()) throw TException("expected end tag (tag = " + tag + ")");
        if (room->m_menubar) delete room->m_menubar;
        room->m_menubar = buildMenubar(shell, menus);
        if (room->m_menubar) room->m_menubar->hide();
      } else if (tag == "name") {
        // Each key adds its translation and a blank, while m_roomKey keeps just the last one: keys
        // a and b give both words in the name and b as the room key.
        room->m_displayName.clear();
        while (!is.matchEndTag()) {
          std::string key = is.getString();
          room->m_displayName += TStringTable::translate(key) + L" ";
          room->m_roomKey = key;
        }
      } else if (tag == "help") {
        help.clear();
        while (!is.matchEndTag()) help += widen(is.getString()) + L" ";
      } else {
        throw TException("unexpected tag /" + tag + "/");
      }
    }
    // Given up by the unique_ptr before the controls are made, because the toggle's action and the
    // key listener keep bare pointers to the room.
    Layout *built = room.release();
    buildRoomControls(shell, rooms, built, name, offIcon, onIcon, help);
  } catch (const TException &e) {
    TMessage::error("E_LoadingLayout_%1_%2", TMessage::ArgList(file, e.getMessage()));
  }
}

// The list file replaces the folder listing altogether: when it exists but names nothing, no room
// is loaded. A file that fails does not stop the ones after it.
void loadLayouts(TWidget *shell, std::vector<Layout *> &rooms) {
  TFilePath folder = TEnv::getRootDir() + "layouts";
  TFilePath listFile = (folder + TSystem::getUserName()).withType("txt");
  if (TFileStatus(listFile).doesExist()) {
    std::ifstream in(listFile.getString());
    std::string line;
    while (std::getline(in, line)) {
      // The length is taken before trimming, so trailing blanks count towards the limit.
      if (line.size() > 1023) continue;
      // Takes off the carriage return of a list saved with Windows line ends, which would
      // otherwise become part of the file name. Leading blanks stay.
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
      if (line.empty()) continue;
      try {
        // loadRoomLayout shows its own message for a TException, so the handler here is for other
        // exceptions.
        loadRoomLayout(shell, rooms, folder + line);
      } catch (...) {
        TMessage::error("E_CanNotReadLayout_%1", TMessage::ArgList(folder + line));
      }
    }
    return;
  }
  std::vector<TFilePath> files;
  try {
    files = TSystem::readDirectory(folder, true);
  } catch (...) {
    TMessage::error("E_CanNotReadLayoutDir_%1", TMessage::ArgList(folder));
    return;
  }
  for (const TFilePath &file : files) {
    if (file.getType() != "layout") continue;
    try {
      loadRoomLayout(shell, rooms, file);
    } catch (...) {
      TMessage::error("E_CanNotReadLayout_%1", TMessage::ArgList(file));
    }
  }
}

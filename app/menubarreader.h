#pragma once
// The menu bar of a room, as its layout file describes it: menus with
// title keys, each an ordered list of command ids ("" for a separator).
// "url" entries also bind their command to opening a web address or a page
// of the documentation folder.
#include <string>
#include <vector>

#include "tcommandsource.h"

class TIStream;
class TWidget;

struct MenubarMenu {
  std::string title;
  std::vector<std::string> entries;
};

// Reads the children of a "menubar" element up to (not including) its end
// tag, appending to menus. Throws TException on a malformed entry, and for
// an entry before the first menu.
void readMenubar(std::vector<MenubarMenu> &menus, TIStream &is);

// A web address ("http:", "https:" or "www" at the start) stays as it is;
// any other target names a page of root/"doc".
std::wstring resolveMenuTarget(const std::wstring &target);

// Opens a web address or file with the desktop's opener (an argument
// vector, no shell); false when the opener could not be started.
bool openWithDesktop(const std::wstring &target);

namespace BrowserLauncher {
class Item final : public TGenericCommandAction {
public:
  Item(const std::string &commandId, const std::wstring &target) : m_commandId(commandId), m_target(target) {}
  // Opens the target; a target that cannot be opened does nothing visible.
  void execute() override;
  TGenericCommandAction *clone() const override { return new Item(m_commandId, m_target); }
  const std::wstring &getTarget() const { return m_target; }

private:
  std::string m_commandId;
  std::wstring m_target;
};
}  // namespace BrowserLauncher

// Builds the room's menu bar, a hidden son of the shell. Items get the help
// reference "commands/<id>.html".
TWidget *buildMenubar(TWidget *shell, const std::vector<MenubarMenu> &menus);

/*
 * Reads the menus of a layout file into a plain list of titles and command ids, then builds a
 * menubar from that list. An empty id stands for a separator in between. A "url" entry gets its
 * action while it is read, under the id its menu item uses later, and choosing it opens the target
 * on the desktop.
 */
#include "menubarreader.h"

#include "texception.h"
#include "tenv.h"
#include "tguicommand.h"
#include "tistream.h"
#include "tmenubar.h"
#include "tsystem.h"

namespace {

void requireEndTag(TIStream &is, const std::string &tag) {
  if (!is.matchEndTag()) throw TException("expected endtag. tag = " + tag);
}

// Entries go to the menu read last, so one that comes before any "menu" is refused.
MenubarMenu &lastMenu(std::vector<MenubarMenu> &menus, const std::string &tag) {
  if (menus.empty()) throw TException("<" + tag + "> before the first menu");
  return menus.back();
}

bool startsWith(const std::wstring &s, const wchar_t *prefix) {
  return s.compare(0, std::wcslen(prefix), prefix) == 0;
}

}  // namespace

// Web addresses pass unchanged; anything else is a page under the root's "doc" folder, so
// "keys.html" becomes doc/keys.html there.
std::wstring resolveMenuTarget(const std::wstring &target) {
  if (startsWith(target, L"http:") || startsWith(target, L"https:") || startsWith(target, L"www"))
    return target;
  return (TEnv::getRootDir() + "doc" + TFilePath(target)).getWideString();
}

// Returns at the first thing that is not an opening tag, leaving the enclosing end tag to the
// caller.
void readMenubar(std::vector<MenubarMenu> &menus, TIStream &is) {
  std::string tag;
  while (is.matchTag(tag)) {
    if (tag == "menu") {
      MenubarMenu menu;
      is >> menu.title;
      menus.push_back(menu);
      requireEndTag(is, tag);
    } else if (tag == "item") {
      std::string id;
      is >> id;
      lastMenu(menus, tag).entries.push_back(id);
      if (!is.matchEndTag()) {
        // An item may carry two more strings after its id; they are read past to reach the end
        // tag.
        std::string ignored;
        is >> ignored >> ignored;
        requireEndTag(is, tag);
      }
    } else if (tag == "url") {
      std::string id;
      std::wstring target;
      is >> id >> target;
      lastMenu(menus, tag).entries.push_back(id);
      BrowserLauncher::Item item(id, resolveMenuTarget(target));
      // The command gets a clone because the local item ends with this branch.
      TGuiCommand(id).setAction(item.clone());
      requireEndTag(is, tag);
    } else if (tag == "separator") {
      lastMenu(menus, tag).entries.push_back("");
      is.matchEndTag();
    } else {
      requireEndTag(is, tag);
    }
  }
}

bool openWithDesktop(const std::wstring &target) {
  try {
    // As it is: a path would fold the two slashes of "https://".
    TSystem::openAddress(toUtf8String(target));
    return true;
  } catch (const TException &) {
    return false;
  }
}

void BrowserLauncher::Item::execute() { openWithDesktop(m_target); }

TWidget *buildMenubar(TWidget *shell, const std::vector<MenubarMenu> &menus) {
  auto *bar = new TMenubar(shell, "menubar");
  for (const MenubarMenu &menu : menus) {
    auto *title = new TMenubarItem(bar, menu.title);
    for (const std::string &entry : menu.entries) {
      if (entry.empty()) {
        title->addSeparator();
        continue;
      }
      TPopupMenuItem *item = title->addItem(entry);
      item->setContextHelpReference((TFilePath("commands") + (entry + ".html")).getString());
    }
  }
  // Starts hidden, since a bar belongs to one room and only one room shows at a time.
  bar->hide();
  return bar;
}

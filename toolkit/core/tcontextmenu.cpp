/*
 * Builds menus whose entries run commands and shows them beside a point of their widget. open
 * records the menu in g_lastMenu so that a later call can delete it, and the destructor clears
 * that record.
 */
#include "tcontextmenu.h"

#include "tguicommand.h"

namespace {

TContextMenu *g_lastMenu = nullptr;

}  // namespace

void ContextMenuCommandAction::execute() { TGuiCommand::execute(m_name); }

TContextMenu::TContextMenu(TWidget *widget) : TPopupMenu(widget, "popupMenu") {}

TContextMenu::~TContextMenu() {
  // A menu deleted with its widget must not be deleted again by open.
  if (g_lastMenu == this) g_lastMenu = nullptr;
}

TPopupMenuItem *TContextMenu::addCommand(const std::string &name) {
  return addCommand(name, new ContextMenuCommandAction(name));
}

TPopupMenuItem *TContextMenu::addCommand(const std::string &name, TGenericCommandAction *action) {
  auto *item = new TPopupMenuItem(this, name);
  item->addAction(action);
  return item;
}

TPopupMenuItem *TContextMenu::add(const std::string &name, TGenericCommandAction *action) {
  return addCommand(name, action);
}

void TContextMenu::addSeparator() { new TPopupMenuSeparator(this); }

TContextMenu *TContextMenu::getLastMenu() { return g_lastMenu; }

TPoint TContextMenu::place(const TPoint &screenPos, int entries, int width, const TDimension &screen) {
  TPoint p = screenPos;
  int height = entries * RowHeight + 10;
  if (p.y + height > screen.ly - 100) p.y -= height;
  // On a screen 1920 wide, a menu 200 wide at x 1700 would end at 1900, past 1820, so it opens at
  // 1500.
  if (p.x + width > screen.lx - 100) p.x -= width;
  return p;
}

void TContextMenu::open(TContextMenu *menu, const TPoint &pos) {
  // Reopening the recorded menu must not delete it. A null menu still deletes the old one, then
  // opens nothing.
  if (g_lastMenu && g_lastMenu != menu) {
    TContextMenu *last = g_lastMenu;
    g_lastMenu = nullptr;
    last->deleteLater();
  }
  g_lastMenu = menu;
  if (!menu) return;
  TWidget *parent = menu->getParent();
  TPoint screenPos = pos;
  if (parent) {
    TPoint corner = parent->getAbsolutePosition();
    // Flips y: in a widget 100 high whose corner is at screen y 300, pos.y 30 becomes 370.
    screenPos = TPoint(corner.x + pos.x, corner.y + parent->getLy() - pos.y);
  }
  TPoint p = place(screenPos, menu->getSonCount() - 2, menu->getMaxItemWidth(), getScreenSize());
  menu->popup(p, 120);
}

#pragma once
// The main window's menu bar: a row of titles ("M_File" and the like), each
// opening its drop-down menu just under it. Entries are bound by name to
// the command of the same name: an entry is grey while its command has no
// action and runs the command's current action when chosen. Sliding along
// the bar while a menu is open switches menus.
#include <string>
#include <vector>

#include "tpopupmenu.h"

class TMenubarItem;

class TMenubar : public TWidget {
public:
  // 100 x 30 at the widget's origin, in the toolkit's background colour.
  TMenubar(TWidget *parent, const std::string &name);

  // Places the titles left to right (see layout).
  void configureNotify(const TDimension &size) override;

  // The rectangles of sons of these sizes (a title's size is its text
  // size; other sons give (0, 0)): from x = 10, a title gets its text size
  // + (8, 4), another son 8 x 4, each from (x, 1) to (x + width - 1,
  // height), 5 pixels apart.
  static std::vector<TRect> layout(const std::vector<TDimension> &titleSizes,
                                   const std::vector<bool> &isTitle);
};

class TMenubarItem : public TWidget, public TPopupMenuListener {
public:
  // The name is the title's string-table key; the item makes its menu (a
  // son named "popupMenu" that reports to the item).
  TMenubarItem(TMenubar *menubar, const std::string &name);

  // An entry bound to the command of that name (TGuiCommand::add).
  TPopupMenuItem *addItem(const std::string &name);
  void addSeparator();
  TPopupMenu *getMenu() const { return m_menu; }
  // The title's text size.
  TDimension getPreferredSize();
  const std::wstring &getTitle() const { return m_title; }
  bool isOpen() const { return m_open; }
  bool isHovered() const { return m_hovered; }

  void draw() override;
  void enter(const TMouseEvent &event) override;
  void leave(const TMouseEvent &event) override;
  // Opens the menu under the title.
  void leftButtonDown(const TMouseEvent &event) override;
  void onMenuSelect(TPopupMenuItem *item) override;

private:
  void open();

  bool m_hovered = false;
  bool m_open = false;
  TPopupMenu *m_menu;
  std::wstring m_title;
};

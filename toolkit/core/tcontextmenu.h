#pragma once
// Right-click menus: entries run commands by name, and the static open
// places the menu at a point of its widget, turned away from the screen's
// edges. Exactly one context menu is kept: opening one deletes the one
// opened before.
#include <string>

#include "tcommandsource.h"
#include "tpopupmenu.h"

// Runs the command of a name (TGuiCommand::execute): nothing when the name
// has no action.
class ContextMenuCommandAction final : public TGenericCommandAction {
public:
  explicit ContextMenuCommandAction(const std::string &name) : m_name(name) {}
  void execute() override;
  TGenericCommandAction *clone() const override { return new ContextMenuCommandAction(m_name); }

private:
  std::string m_name;
};

class TContextMenu : public TPopupMenu {
public:
  // The menu's parent is the widget it belongs to. Make it on the heap:
  // open takes it over.
  explicit TContextMenu(TWidget *widget);
  ~TContextMenu() override;

  // An entry running the command of that name (never grey).
  TPopupMenuItem *addCommand(const std::string &name);
  // An entry holding the action (the entry owns it).
  TPopupMenuItem *addCommand(const std::string &name, TGenericCommandAction *action);
  TPopupMenuItem *add(const std::string &name, TGenericCommandAction *action);
  void addSeparator();

  // Deletes the context menu opened before (once its running entry, if
  // any, has returned), then opens this one at a point of its widget (y
  // up): above the point when it would end within 100 pixels of the
  // screen's bottom, left of it when within 100 pixels of the right edge.
  static void open(TContextMenu *menu, const TPoint &pos);
  // The last menu given to open (null once deleted).
  static TContextMenu *getLastMenu();

  // Where open places a menu of `entries` rows of width `width` for a
  // screen point (y down) on a screen of that size.
  static TPoint place(const TPoint &screenPos, int entries, int width, const TDimension &screen);
};

#pragma once
// Where the toolkit's core calls the parts of the toolkit built on top of it
// (key listeners, text fields, popup menus, tooltips, the pen tablet). Each
// part installs its functions when it is first used; a hook left empty means
// the part is absent.
#include <string>

#include "tgeometry.h"

class TWidget;

struct TToolkitHooks {
  // Key listeners: fire a key name (true when a listener took it), a key
  // release, and the mouse used while a key is held (press, or a move to
  // a screen point).
  bool (*fireKey)(const std::string &name, bool autoRepeat) = nullptr;
  void (*keyReleased)() = nullptr;
  void (*mouseUsed)(bool press, const TPoint &screenPos) = nullptr;

  // Text fields and text listeners.
  bool (*isTextField)(TWidget *widget) = nullptr;
  bool (*isTextListener)(TWidget *widget) = nullptr;
  // Ctrl+C (3), Ctrl+X (24) and Ctrl+V (22) in a text field.
  void (*textFieldClipboard)(TWidget *field, int character) = nullptr;

  // Popup menus.
  bool (*isPopupMenuOpen)() = nullptr;
  void (*closePopupMenu)() = nullptr;
  bool (*isMenuItem)(TWidget *widget) = nullptr;     // a menu bar or popup menu item
  bool (*isMenubarItem)(TWidget *widget) = nullptr;

  // Tooltips: show a widget's text at a screen point (y down), close it, and
  // close it once the widget is no longer seen taking input there (hidden,
  // destroyed, or under a modal popup), or once the pointer has moved since
  // it showed (wherever the program saw it move: over a window that takes
  // no input, out of its windows).
  void (*showTooltip)(const std::wstring &text, const TPoint &screenPos, TWidget *owner) = nullptr;
  void (*closeTooltip)() = nullptr;
  void (*checkTooltip)() = nullptr;
  void (*checkTooltipPointer)() = nullptr;

  // Popups: whether a widget is a TPopup, and closing one.
  bool (*isPopup)(TWidget *widget) = nullptr;

  // Pen tablet: open (may throw), close, activation of the main window.
  void (*openTablet)() = nullptr;
  void (*closeTablet)() = nullptr;
  void (*activateTablet)(bool active) = nullptr;

  static TToolkitHooks &instance();
};

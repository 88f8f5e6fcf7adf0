#pragma once
// Popup menus: a borderless popup holding a column of 20-pixel rows (entries,
// which are buttons with command sources, and separators), with scroll
// arrows when the screen cannot hold every row. The drop-down menus of the
// menu bar, the option menus and the context menus are such menus.
//
// One menu is open at a time (getCurrentMenu); a left or right press outside
// its entries, the mouse wheel and the program losing the focus close it.
#include <string>
#include <vector>

#include "tbutton.h"
#include "tpopup.h"

class TPopupMenu;
class TPopupMenuItem;

// Told with null every time its menu closes, whatever closed it (a choice
// too: the entry's actions run after the close). Not owned by the menu.
class TPopupMenuListener {
public:
  virtual ~TPopupMenuListener() = default;
  virtual void onMenuSelect(TPopupMenuItem *item) = 0;
};

// An entry: its title is the translation of its name (the name itself when
// the string table has no entry), its help texts the entry's second and
// third texts. Releasing the left button on an enabled entry closes the
// menu, then runs the entry's actions.
class TPopupMenuItem : public TButton {
public:
  TPopupMenuItem(TPopupMenu *menu, const std::string &name);
  ~TPopupMenuItem() override;

  void repaint() override;
  void enter(const TMouseEvent &event) override;
  void leave(const TMouseEvent &event) override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  using TButton::setTitle;
  // Title width + 20, plus the width of the key bound to the entry's name
  // (TMainshell::getAccelerator) + 10 when there is one.
  virtual int getWidth();

  void setTitle(const std::wstring &title) { m_title = title; }
  const std::wstring &getTitle() const { return m_title; }
  void select(bool selected) { m_selected = selected; }
  bool isSelected() const { return m_selected; }
  TPopupMenu *getPopup() const;

protected:
  std::wstring m_title;
  bool m_selected = false;
};

// A scroll arrow at the top (Up) or bottom (Down) of a menu: resting the
// pointer on it scrolls the menu one row at once and then every 50 ms.
class TPopupMenuArrow final : public TPopupMenuItem {
public:
  enum Direction { Up = 0, Down = 1 };
  TPopupMenuArrow(TPopupMenu *menu, Direction direction);

  void repaint() override;
  void enter(const TMouseEvent &event) override;
  void leave(const TMouseEvent &event) override;
  void onTimer(int ms) override;
  int getWidth() override { return 20; }
  Direction getDirection() const { return m_direction; }
  bool isRepeating() const { return m_repeating; }

private:
  Direction m_direction;
  bool m_repeating = false;
};

// A grey line across the middle of its row.
class TPopupMenuSeparator final : public TWidget {
public:
  explicit TPopupMenuSeparator(TPopupMenu *menu);
  void repaint() override;
};

class TPopupMenu : public TPopup {
public:
  static constexpr int RowHeight = 20;

  // The menu's sons are the up and down arrows (hidden), then the entries
  // and separators in creation order.
  TPopupMenu(TWidget *parent, const std::string &name = "popupMenu");
  ~TPopupMenu() override;

  void draw() override;
  // Lays the shown rows out from the top (does nothing without entries).
  void configureNotify(const TDimension &size) override;
  // Hides the menu (forgetting it as the open menu), then tells the listener.
  void close() override;
  // Opens the menu at a screen point (y down): see the other form, offset 0.
  void popup(const TPoint &screenPos) override;
  // Makes this the open menu, sizes it for the point (a point above the
  // screen is moved down, the rows that do not fit above the screen's
  // bottom are scrolled), then, with left alignment off, moves the point
  // right by offset - width; shows it without taking the focus and releases
  // the mouse capture.
  virtual void popup(const TPoint &screenPos, int offset);

  void setListener(TPopupMenuListener *listener) { m_listener = listener; }
  TPopupMenuListener *getListener() const { return m_listener; }
  void setLeftAlignment(bool on) { m_leftAlignment = on; }
  // Always none: the current entry is cleared whenever the menu opens.
  TPopupMenuItem *getCurrentItem() const { return m_currentItem; }
  // The open menu, or null.
  static TPopupMenu *getCurrentMenu();

  // One step of a scroll arrow (Down: +1 unless the last row shows; Up: -1
  // while above 0), then the rows are shown and laid out again.
  void scroll(TPopupMenuArrow::Direction direction);
  int getScrollOffset() const { return m_scrollOffset; }
  int getRowBudget() const { return m_rowBudget; }
  bool isAtEnd() const;
  // The widest entry's getWidth (arrows count as entries).
  int getMaxItemWidth() const;

  // The arithmetic of sizing and scrolling, on son indices (0 and 1 are the
  // arrows, entries from 2), for `sonCount` sons:
  struct Rows {
    int budget = 0;      // rows that fit, arrows included
    int offset = 0;      // entries scrolled off the top
    int y = 0;           // the point's screen y after sizing
  };
  // Sizing for a screen point at y on a screen `screenHeight` high. A menu
  // opened so low that fewer than min(sons, 3) rows fit (it would show no
  // entry) is moved up until all its rows fit, or to the top of the screen.
  static Rows fit(int sonCount, int y, int screenHeight);
  struct Shown {
    bool upArrow = false, downArrow = false, atEnd = false;
    int first = 2, last = 1;  // sons first..last show
    bool shows(int son) const;
  };
  static Shown visibility(int sonCount, int budget, int offset);

  // While an entry's actions run (deleting the menu is then deferred).
  bool isFiring() const { return m_firing > 0; }
  // Deletes the menu now, or once its firing entry's actions returned.
  void deleteLater();

protected:
  friend class TPopupMenuItem;
  void updateVisibility();
  void layoutRows(const Shown &shown);
  void beginFiring() { ++m_firing; }
  // Ends a firing; true when the menu was deleted.
  bool endFiring();

  TPopupMenuArrow *m_upArrow = nullptr;
  TPopupMenuArrow *m_downArrow = nullptr;
  TPopupMenuItem *m_currentItem = nullptr;
  TPopupMenuListener *m_listener = nullptr;
  int m_scrollOffset = 0;
  int m_rowBudget = 0;
  bool m_leftAlignment = true;
  int m_firing = 0;
  bool m_deletePending = false;
};

#pragma once
// Rooms: one page of the main window, built from one layout file. Exactly
// one room shows at a time; the room bar's toggles and the digit keys switch
// rooms, undoably, and the name of the current room persists between runs.
#include <memory>
#include <string>
#include <vector>

#include "tundo.h"
#include "twidget.h"

class LayoutRegion;
class TFrame;
class TIconToggle;

class Layout final : public TWidget {
public:
  // A son of the main shell named "Layout", white, empty.
  explicit Layout(TWidget *shell);
  ~Layout() override;

  // Lays the root region out with a one-pixel margin.
  void configureNotify(const TDimension &size) override;
  // To the key target of the first pane that has one.
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;

  // The toggle and digit key: records the switch for undo unless the room
  // is current, then switches.
  void onClick();
  // Makes the room current (no undo record).
  void switchRoom();

  // The current room, or null before the first one was shown.
  static Layout *getCurrent();

  TIconToggle *m_toggle = nullptr;    // a son of the shell
  TWidget *m_menubar = nullptr;       // a son of the shell, or null
  std::unique_ptr<LayoutRegion> m_root;
  std::vector<TFrame *> m_panes;      // sons of the room
  std::string m_roomKey;              // the last key of the "name" element
  std::wstring m_displayName;
};

class UndoLayoutActivation final : public TUndo {
public:
  UndoLayoutActivation(Layout *oldRoom, Layout *newRoom) : m_old(oldRoom), m_new(newRoom) {}
  int getSize() const override { return int(sizeof *this); }
  void undo() const override;
  void redo() const override;

private:
  Layout *m_old, *m_new;
};

// True for the four room keys.
bool isRoomName(const std::string &key);

// The stored name of the current room ("xsheet" by default).
std::string getCurrentLayoutName();
void setCurrentLayoutName(const std::string &name);

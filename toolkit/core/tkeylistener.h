#pragma once
// Key listeners: any object can listen to a named key ("Ctrl+S", "Shift+F1",
// "PageDown", "Delete", "Alt+F4", a letter or digit). One process-wide table
// maps each name to the newest listener made for it; the toolkit's key
// routine fires the listener of the name it built, once start-up has shown
// the main window and while shortcuts are not suppressed (a text field has
// the focus). GUI thread only.
#include <string>

#include "tgeometry.h"

class TKeyListener {
public:
  // Enters this listener under the name, displacing (and forgetting) the
  // one there before.
  explicit TKeyListener(const std::string &keyName);
  // Copies take the name only and are not entered in the table.
  TKeyListener(const TKeyListener &other);
  TKeyListener &operator=(const TKeyListener &other);
  // Leaves the table only when it still holds this listener.
  virtual ~TKeyListener();

  virtual void onKeyDown() = 0;
  // Called at the key's release only when the mouse was used (a button
  // pressed, or the pointer moved more than 10 pixels) while it was held.
  virtual void onKeyUp() = 0;
  // True to be fired again by the keyboard's auto-repeat.
  virtual bool autoreatIsEnabled() { return false; }

  std::string getKeyName() const { return m_keyName; }

  // The listener held under a name, or null.
  static TKeyListener *getListener(const std::string &keyName);

private:
  std::string m_keyName;
};

// Runs a command by name (TGuiCommand::execute) when its key goes down.
class GuiCommandKey final : public TKeyListener {
public:
  GuiCommandKey(const std::string &keyName, const std::string &commandName)
      : TKeyListener(keyName), m_commandName(commandName) {}
  void onKeyDown() override;
  void onKeyUp() override {}
  const std::string &getCommandName() const { return m_commandName; }

private:
  std::string m_commandName;
};

namespace qesk {
// The table's side of the key routine. fireKeyListener is given a key name
// and whether the event is an auto-repeat, and tells whether a listener took
// the key (an auto-repeat it ignores is taken too).
bool fireKeyListener(const std::string &keyName, bool autoRepeat);
// Every key release.
void keyListenerKeyUp();
// The mouse while a key may be held: a button press, or a move to a screen
// point (y down).
void keyListenerMouseUsed(bool press, const TPoint &screenPos);
}  // namespace qesk

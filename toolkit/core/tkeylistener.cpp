/*
 * Routes named key presses to the listener registered last under that name. A press stores its
 * listener as current, mouse use during the hold sets a flag, and the release calls onKeyUp only
 * if that flag is set. The process-wide table also owns the listeners made for accelerators, and
 * the key routine reaches this code through hooks installed during static initialisation.
 */
#include "tkeylistener.h"

#include <map>
#include <memory>
#include <vector>

#include "tguicommand.h"
#include "tmainshell.h"
#include "ttoolkithooks.h"
#include "twidgetimp.h"
#include "wswindow.h"

namespace {

struct KeyTable {
  std::map<std::string, TKeyListener *> listeners;
  TKeyListener *current = nullptr;
  bool keyHeld = false;
  bool keyUsed = false;
  TPoint pressPos;                                   // screen, y down
  std::map<std::string, std::string> accelerators;  // command name -> key name
  // The listeners of accelerators, kept to the end of the process (last
  // member: they leave the table while its other members still exist).
  std::vector<std::unique_ptr<GuiCommandKey>> acceleratorKeys;
};

// Lives to the end of the process: listeners owned by widgets that the
// main shell deletes during exit still leave the table then.
KeyTable &table() {
  static KeyTable *t = new KeyTable;
  return *t;
}

// The initialiser exists for its side effect of filling the hooks before any key arrives; the bool
// only gives it something to initialise.
const bool g_hooksInstalled = [] {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  hooks.fireKey = qesk::fireKeyListener;
  hooks.keyReleased = qesk::keyListenerKeyUp;
  hooks.mouseUsed = qesk::keyListenerMouseUsed;
  return true;
}();

}  // namespace

TKeyListener::TKeyListener(const std::string &keyName) : m_keyName(keyName) {
  table().listeners[keyName] = this;
}

TKeyListener::TKeyListener(const TKeyListener &other) : m_keyName(other.m_keyName) {}

TKeyListener &TKeyListener::operator=(const TKeyListener &other) {
  m_keyName = other.m_keyName;
  return *this;
}

TKeyListener::~TKeyListener() {
  KeyTable &t = table();
  auto it = t.listeners.find(m_keyName);
  // A newer listener may have taken the name, and its entry must survive the death of the older
  // one.
  if (it != t.listeners.end() && it->second == this) t.listeners.erase(it);
  if (t.current == this) t.current = nullptr;
}

TKeyListener *TKeyListener::getListener(const std::string &keyName) {
  KeyTable &t = table();
  auto it = t.listeners.find(keyName);
  return it == t.listeners.end() ? nullptr : it->second;
}

void GuiCommandKey::onKeyDown() { TGuiCommand::execute(m_commandName); }

void TMainshell::setAccelerator(const std::string &keyName, const std::string &commandName) {
  KeyTable &t = table();
  // The constructor enters the key in the table. An earlier binding of the same key stays
  // allocated but no longer fires.
  t.acceleratorKeys.push_back(std::make_unique<GuiCommandKey>(keyName, commandName));
  t.accelerators[commandName] = keyName;
}

std::string TMainshell::getAccelerator(const std::string &commandName) {
  KeyTable &t = table();
  auto it = t.accelerators.find(commandName);
  return it == t.accelerators.end() ? std::string() : it->second;
}

namespace qesk {

bool fireKeyListener(const std::string &keyName, bool autoRepeat) {
  (void)g_hooksInstalled;
  KeyTable &t = table();
  t.keyHeld = true;
  if (!TWidgetImp::isStarted()) return false;
  // Auto-repeats keep the start position and the used flag of the first press, so mouse use is
  // judged over the whole hold.
  if (!autoRepeat) {
    t.keyUsed = false;
    int x = 0, y = 0;
    ws::getCursorPos(x, y);
    t.pressPos = TPoint(x, y);
  }
  auto it = t.listeners.find(keyName);
  if (it == t.listeners.end()) return false;
  TKeyListener *listener = it->second;
  // Set before onKeyDown, so that a listener deleted by its own handler is cleared from current by
  // its destructor.
  t.current = listener;
  // An auto-repeat the listener does not want still returns true below, so the key counts as
  // taken.
  if (!autoRepeat || listener->autoreatIsEnabled()) listener->onKeyDown();
  return true;
}

void keyListenerKeyUp() {
  KeyTable &t = table();
  // The release carries no key name: whichever key goes up ends the hold and the current listener.
  t.keyHeld = false;
  if (!TWidgetImp::isStarted() || !t.current) return;
  TKeyListener *listener = t.current;
  if (t.keyUsed) listener->onKeyUp();
  t.current = nullptr;
}

void keyListenerMouseUsed(bool press, const TPoint &screenPos) {
  KeyTable &t = table();
  if (!t.keyHeld) return;
  int dx = screenPos.x - t.pressPos.x, dy = screenPos.y - t.pressPos.y;
  // Compares squared distances: a move of (6, 8) gives 100 and does not count, (7, 8) gives 113
  // and does. Once set, the flag stays until the next fresh press.
  if (press || dx * dx + dy * dy > 100) t.keyUsed = true;
}

}  // namespace qesk

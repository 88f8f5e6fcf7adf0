/*
 * Registers tools by name and target type, tracks the current one, and builds the buttons that
 * select tools or run commands. A shortcut key sets the value of the tool button set, whose action
 * leads through selectFromButtonSet to setCurrentTool; that switches the tool, tells the observers
 * and brings the button set into line. Icons and commands must be registered under a name before
 * createButton is called for it, or the button gets a placeholder picture.
 */
#include "ttoolmanager.h"

#include <cctype>
#include <map>
#include <utility>
#include <vector>

#include "tbuttonset.h"
#include "tcommandsource.h"
#include "ticonbutton.h"
#include "tkeylistener.h"
#include "tobserverregistry.h"
#include "tstringtable.h"
#include "ttool.h"

namespace {

// What createButton needs for one name. Tools and button set commands fill set, plain commands
// fill action; the other stays null.
struct ButtonInfo {
  TRaster32P icon, optionsIcon, pressedIcon;
  TButtonSet *set = nullptr;
  TGenericCommandAction *action = nullptr;  // owned by the manager
};

// A tool letter: pressing selects the tool through the tool button set;
// the release (delivered only when the mouse was used while the key was
// held) gives the previous tool back.
class ToolKey final : public TKeyListener {
public:
  ToolKey(const std::string &keyName, TButtonSet *set, const std::string &toolName)
      : TKeyListener(keyName), m_set(set), m_toolName(toolName) {}
  void onKeyDown() override {
    // Taken from the button set before it changes, so that the release can put it back.
    m_previous = m_set->getValue();
    m_set->setValue(m_toolName);
  }
  void onKeyUp() override {
    // Empty when no tool was selected at the press, so there is nothing to return to.
    if (m_previous.empty()) return;
    m_set->setValue(m_previous);
  }

private:
  TButtonSet *m_set;
  std::string m_toolName;
  std::string m_previous;
};

}  // namespace

struct TToolManager::Imp {
  // The pointers are not owned. One name may have a different tool for each target type, with -1
  // as the entry for any type.
  std::map<std::pair<std::string, int>, TTool *> m_tools;
  std::map<std::string, ButtonInfo> m_buttonInfos;
  std::map<std::string, std::unique_ptr<TButtonSet>> m_buttonSets;
  std::map<std::string, TGenericCommandAction *> m_commands;
  // Every action ever registered: buttons may still hold copies of the
  // record's action, the records only point here.
  std::vector<std::unique_ptr<TGenericCommandAction>> m_actions;
  TTool *m_currentTool = nullptr;
  std::string m_currentToolName;
  int m_targetType = 0;
  bool m_locked = false;
  TButtonSet m_toolButtonSet;

  void runButtonSetCommand(const std::string &value) {
    auto it = m_commands.find(value);
    // A value without a command is ignored. The pointer is tested too, because a command may be
    // registered with a null action.
    if (it != m_commands.end() && it->second) it->second->execute();
  }

  TButtonSet *buttonSet(const std::string &name) {
    // The lookup inserts an empty entry for a new name, and the reference lets the set be stored
    // straight into it. A set can thus be read or given a value before it has buttons.
    std::unique_ptr<TButtonSet> &set = m_buttonSets[name];
    if (!set) {
      set = std::make_unique<TButtonSet>();
      set->setAction(new TButtonSetActionT<Imp>(this, &Imp::runButtonSetCommand));
    }
    return set.get();
  }

  TGenericCommandAction *keep(TGenericCommandAction *action) {
    if (action) m_actions.emplace_back(action);
    return action;
  }
};

TToolManager::TToolManager() : m_imp(std::make_unique<Imp>()) {
  m_imp->m_toolButtonSet.setAction(
      new TButtonSetActionT<TToolManager>(this, &TToolManager::selectFromButtonSet));
}

// Defined here, where Imp is complete, as unique_ptr needs to delete it.
TToolManager::~TToolManager() = default;

TToolManager *TToolManager::instance() {
  // Built on the first call, so static tool objects can register themselves in whatever order they
  // are initialised.
  static TToolManager manager;
  return &manager;
}

void TToolManager::addTool(const std::string &name, int targetType, TTool *tool) {
  // A null tool removes the entry; a second tool under the same key replaces the first.
  auto key = std::make_pair(name, targetType);
  if (tool)
    m_imp->m_tools[key] = tool;
  else
    m_imp->m_tools.erase(key);
}

TTool *TToolManager::getCurrentTool() const { return m_imp->m_currentTool; }
std::string TToolManager::getCurrentToolName() const { return m_imp->m_currentToolName; }

void TToolManager::setCurrentTool(const std::string &name) {
  if (m_imp->m_locked) return;
  auto it = m_imp->m_tools.find({name, m_imp->m_targetType});
  // The exact target type wins and -1 is the fallback: for T_Pen with type 1, {T_Pen, 1} is tried
  // before {T_Pen, -1}.
  if (it == m_imp->m_tools.end()) it = m_imp->m_tools.find({name, -1});
  if (it == m_imp->m_tools.end()) return;
  TTool *tool = it->second;
  // Choosing the current tool again runs no callbacks and sends no notice.
  if (!tool || tool == m_imp->m_currentTool) return;
  // The old tool is told while it is still the current one; the new one is told only after both
  // the pointer and the name are updated.
  if (m_imp->m_currentTool) m_imp->m_currentTool->onDeactivate();
  m_imp->m_currentTool = tool;
  m_imp->m_currentToolName = name;
  tool->onActivate();
  TObserverRegistry::instance()->notify(TStageChange());
  TObserverRegistry::instance()->notify(TToolChange());
  // If this leads back into setCurrentTool, the tool is already current and the call returns at
  // once, so there is no endless loop.
  if (m_imp->m_toolButtonSet.getValue() != name) m_imp->m_toolButtonSet.setValue(name);
}

void TToolManager::selectFromButtonSet(const std::string &name) {
  setCurrentTool(name);
  // A refused selection (during a drag, or of a tool nobody registered)
  // must not leave the tool bar showing a tool that is not current.
  const std::string &current = m_imp->m_currentToolName;
  if (!current.empty() && m_imp->m_toolButtonSet.getValue() != current)
    m_imp->m_toolButtonSet.setValue(current);
}

int TToolManager::getTargetType() const { return m_imp->m_targetType; }

void TToolManager::setTargetType(int type) {
  // While locked, the type itself stays unchanged too, not just the tool.
  if (m_imp->m_locked || type == m_imp->m_targetType) return;
  m_imp->m_targetType = type;
  if (m_imp->m_currentToolName.empty()) return;
  // A copy, because setCurrentTool takes a reference and writes m_currentToolName itself.
  std::string name = m_imp->m_currentToolName;
  // Picks the tool of the same name for the new type. If there is none, the current tool stays.
  setCurrentTool(name);
}

// A flag, not a count: one unlock ends any number of locks.
void TToolManager::lockCurrentTool() { m_imp->m_locked = true; }
void TToolManager::unlockCurrentTool() { m_imp->m_locked = false; }
bool TToolManager::isLocked() const { return m_imp->m_locked; }

void TToolManager::addToolIcons(const std::string &name, const TRaster32P &icon,
                                const TRaster32P &optionsIcon) {
  ButtonInfo info;
  info.icon = icon;
  info.optionsIcon = optionsIcon;
  info.set = &m_imp->m_toolButtonSet;
  // Tools and commands share this map, so a later registration under the same name replaces the
  // record.
  m_imp->m_buttonInfos[name] = info;
}

void TToolManager::addButtonSetCommand(const std::string &name, const TRaster32P &icon,
                                       const TRaster32P &pressedIcon, const std::string &setName,
                                       TGenericCommandAction *action) {
  ButtonInfo info;
  info.icon = icon;
  info.pressedIcon = pressedIcon;
  info.set = m_imp->buttonSet(setName);
  m_imp->m_buttonInfos[name] = info;
  // The action is run by the set, which looks it up by the button's name, so it is not put in the
  // button's record.
  m_imp->m_commands[name] = m_imp->keep(action);
}

void TToolManager::addCommand(const std::string &name, const TRaster32P &icon, const TRaster32P &pressedIcon,
                              TGenericCommandAction *action) {
  ButtonInfo info;
  info.icon = icon;
  info.pressedIcon = pressedIcon;
  info.action = m_imp->keep(action);
  m_imp->m_buttonInfos[name] = info;
}

void TToolManager::setButtonSetValue(const std::string &setName, const std::string &value) {
  m_imp->buttonSet(setName)->setValue(value);
}

std::string TToolManager::getButtonSetValue(const std::string &setName) {
  return m_imp->buttonSet(setName)->getValue();
}

TButtonSet *TToolManager::getToolButtonSet() { return &m_imp->m_toolButtonSet; }

TRaster32P TToolManager::getToolIcon(const std::string &name) const {
  auto it = m_imp->m_buttonInfos.find(name);
  // Answers the options icon, not the button's; it is null for unknown names and for commands,
  // which have none.
  return it == m_imp->m_buttonInfos.end() ? TRaster32P() : it->second.optionsIcon;
}

void TToolManager::addToolShortcut(const std::string &toolName, char c) {
  // tolower and toupper are undefined for negative values, which a plain char may hold.
  unsigned char u = static_cast<unsigned char>(c);
  char lower = char(std::tolower(u)), upper = char(std::toupper(u));
  // The listeners stay in the key table until exit.
  new ToolKey(std::string(1, lower), &m_imp->m_toolButtonSet, toolName);
  // A letter gets two listeners, such as b and B; a digit is the same in both cases and gets one.
  if (upper != lower) new ToolKey(std::string(1, upper), &m_imp->m_toolButtonSet, toolName);
}

TIconButton *TToolManager::createButton(TWidget *parent, const std::string &name) {
  TIconButton *button;
  auto it = m_imp->m_buttonInfos.find(name);
  if (it != m_imp->m_buttonInfos.end()) {
    const ButtonInfo &info = it->second;
    if (info.pressedIcon)
      button = new TIconButton(parent, info.icon, info.pressedIcon, "tools/" + name);
    else
      button = new TIconButton(parent, info.icon, "tools/" + name);
    if (info.set) info.set->addButton(button, name);
    // The button gets its own clone, while the manager keeps the original for further buttons.
    if (info.action) button->addAction(info.action->clone());
  } else {
    // An unregistered name still gives a working button, in a magenta that is easy to spot.
    TRaster32P raster(42, 42);
    raster->fill(TPixelRGBM32::Magenta);
    button = new TIconButton(parent, raster, "tools/" + name);
  }
  if (const StringTableItem *item = TStringTable::instance()->getItem(name))
    button->setHelp(item->m_secondText, item->m_text);
  return button;
}

/*
 * Maps each command name to one shared state that holds the current action and the bound buttons.
 * Handles only point to that state, and the registry never frees it, so a button's click can reach
 * it long after the handle that bound the button is gone. Clicks, sendCommand and execute by name
 * all end in Imp::run, which looks up the action at that moment. TGuiCommandExecutor installs
 * itself as the action on construction and withdraws it on destruction.
 */
#include "tguicommand.h"

#include <algorithm>
#include <map>
#include <vector>

#include "tbutton.h"
#include "tcommandsource.h"

class TGuiCommand::Imp {
public:
  explicit Imp(const std::string &name) : m_name(name) {}

  std::string m_name;
  std::vector<TButton *> m_buttons;
  TGenericCommandAction *m_action = nullptr;
  int m_running = 0;
  std::vector<TGenericCommandAction *> m_retired;  // replaced while running

  void run() {
    if (!m_action) return;
    // m_running counts nested runs, since an action may fire its own command again. Done lowers it
    // even when the action throws, and replaced actions are deleted only when the outermost run
    // ends, so no action is destroyed while its execute is still on the stack.
    ++m_running;
    struct Done {
      Imp *imp;
      ~Done() {
        if (--imp->m_running == 0) {
          for (TGenericCommandAction *a : imp->m_retired) delete a;
          imp->m_retired.clear();
        }
      }
    } done{this};
    m_action->execute();
  }
  void enableButtons(bool on) {
    // Loops over a copy, so a button that is bound or unbound during the calls does not invalidate
    // the iteration.
    for (TButton *b : std::vector<TButton *>(m_buttons)) on ? b->enable() : b->disable();
  }
};

namespace {

using Registry = std::map<std::string, TGuiCommand::Imp *>;

Registry &registry() {
  static Registry *r = new Registry;  // lives to the end of the process
  return *r;
}

}  // namespace

TGuiCommand::TGuiCommand(const std::string &name) {
  Registry &r = registry();
  auto it = r.find(name);
  if (it == r.end()) it = r.emplace(name, new Imp(name)).first;
  m_imp = it->second;
}

TGuiCommand::~TGuiCommand() {}

const std::string &TGuiCommand::getName() const { return m_imp->m_name; }

void TGuiCommand::setAction(TGenericCommandAction *action) {
  if (action != m_imp->m_action) {
    // If action A sets B while running, A waits in m_retired until the count is back to 0. The
    // entry may be null when the action was cleared earlier in the same run; deleting null does
    // nothing.
    if (m_imp->m_running > 0)
      m_imp->m_retired.push_back(m_imp->m_action);
    else
      delete m_imp->m_action;
    m_imp->m_action = action;
  }
  m_imp->enableButtons(action != nullptr);
}

bool TGuiCommand::hasAction() const { return m_imp->m_action != nullptr; }

void TGuiCommand::add(TButton *button) {
  if (!button) return;
  m_imp->m_buttons.push_back(button);
  // The click is tied to the shared state, not to this handle, so a temporary TGuiCommand is
  // enough to bind a button.
  button->addAction(new TCommandAction<Imp>(m_imp, &Imp::run));
  m_imp->m_action ? button->enable() : button->disable();
}

void TGuiCommand::sendCommand() { m_imp->run(); }
void TGuiCommand::enable() { m_imp->enableButtons(true); }
void TGuiCommand::disable() { m_imp->enableButtons(false); }

void TGuiCommand::execute(const std::string &name) {
  Registry &r = registry();
  auto it = r.find(name);
  if (it != r.end()) it->second->run();
}

bool TGuiCommand::isRegistered(const std::string &name) { return registry().count(name) > 0; }

void TGuiCommand::unbind(TButton *button) {
  // A button does not record which commands it was added to, so each command is searched; remove
  // also drops repeated entries.
  for (auto &entry : registry()) {
    auto &buttons = entry.second->m_buttons;
    buttons.erase(std::remove(buttons.begin(), buttons.end(), button), buttons.end());
  }
}

TGuiCommandExecutor::TGuiCommandExecutor(const std::string &name) : TGuiCommand(name) {
  m_ownAction = new TCommandAction<TGuiCommandExecutor>(this, &TGuiCommandExecutor::run);
  // Kept apart from m_imp, which assignment can point at another command.
  m_ownCommand = m_imp;
  setAction(m_ownAction);
}

TGuiCommandExecutor::TGuiCommandExecutor(const TGuiCommandExecutor &other) : TGuiCommand(other) {}

TGuiCommandExecutor &TGuiCommandExecutor::operator=(const TGuiCommandExecutor &other) {
  TGuiCommand::operator=(other);
  return *this;
}

TGuiCommandExecutor::~TGuiCommandExecutor() {
  // The action calls this object: withdraw it unless the name was rebound.
  // Only the constructed executor (not its copies) owns that binding.
  if (m_ownCommand && m_ownCommand->m_action == m_ownAction) {
    // Points the handle back at the command it was constructed for, so that setAction clears that
    // one and disables its buttons.
    m_imp = m_ownCommand;
    setAction(nullptr);
  }
}

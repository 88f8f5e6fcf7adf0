#pragma once
// Named commands: every TGuiCommand handle made with the same name shares
// one state (the buttons bound to it and one action), so the code that binds
// the work and the code that fires it only agree on the name.
//
// A command owns its action: the previous one is deleted when another is
// set. A command counts as enabled when its bound buttons were last enabled.
// The registry of names is made on first use and lives to the end of the
// process. GUI thread only.
#include <string>

class TButton;
class TGenericCommandAction;

class TGuiCommand {
public:
  class Imp;

  // The command of that name, made (without action) when it is new.
  explicit TGuiCommand(const std::string &name = "none");
  TGuiCommand(const TGuiCommand &other) = default;
  TGuiCommand &operator=(const TGuiCommand &other) = default;
  virtual ~TGuiCommand();

  const std::string &getName() const;
  // Stores the action (deleting the previous one when it differs), then
  // enables the bound buttons when the action is not null, else disables
  // them. A command whose running action is replaced deletes that action
  // once it returns.
  void setAction(TGenericCommandAction *action);
  bool hasAction() const;
  // Binds a button: a click runs the action the command holds at that time.
  // The button is enabled when the command has an action, else disabled.
  // A destroyed button unbinds itself.
  void add(TButton *button);
  // Runs the action, if any.
  void sendCommand();
  void enable();
  void disable();

  // Runs the action of a registered name; an unknown name (never entered by
  // this call) or a command without action does nothing.
  static void execute(const std::string &name);
  // Whether a command of that name exists.
  static bool isRegistered(const std::string &name);
  // Forgets a button wherever it is bound (called by the button's destructor).
  static void unbind(TButton *button);

private:
  friend class TGuiCommandExecutor;
  Imp *m_imp;
};

// A command that is its own action: constructing it binds its name to the
// virtual execute (replacing the name's previous action); destroying it
// withdraws that action again.
class TGuiCommandExecutor : public TGuiCommand {
public:
  explicit TGuiCommandExecutor(const std::string &name);
  TGuiCommandExecutor(const TGuiCommandExecutor &other);
  TGuiCommandExecutor &operator=(const TGuiCommandExecutor &other);
  ~TGuiCommandExecutor() override;
  virtual void execute() = 0;

private:
  void run() { execute(); }
  TGenericCommandAction *m_ownAction = nullptr;  // only in the constructed executor
  Imp *m_ownCommand = nullptr;
};

#pragma once
// TMainshell: the widget behind the program's main window. The program
// derives its own shell and makes one static instance before start-up;
// start-up drives it through the hooks below.
#include "twidget.h"

class TMainshell : public TWidget {
public:
  // The last shell constructed (never cleared).
  static TMainshell *theShell;
  static TMainshell *instance() { return theShell; }
  static TMainshell *getMainshell() { return theShell; }

  // The name is the main window's title.
  explicit TMainshell(const std::string &name);

  // Once, at start-up, before the sons get their windows.
  virtual void init() {}
  // From close, before the program quits.
  virtual void atExit() {}
  // After the sons' windows exist, before the window shows; false (or a
  // TException, whose text is shown as a message key) ends start-up.
  virtual bool beforeShow() { return true; }
  // Quits without atExit (the session ends).
  virtual void closeWithoutQuestion();
  // The size of a main window that is not resizable.
  virtual TDimension getPreferredSize() { return TDimension(800, 600); }
  virtual bool isResizable() { return true; }
  virtual int getMainIconId() { return 0; }
  virtual void forwardMessage(const std::string &) {}
  // A context help reference picked in context-help mode (never empty).
  virtual void onContextHelp(const std::string &) {}
  // The prefix of the main window's settings.
  virtual std::string getEnvPrefix() = 0;

  // atExit, then quit with exit code 0.
  void close() override;

  // Binds a key name to a command name: the key runs the command (the
  // newest binding of a key wins). The binding lives to the end of the
  // process.
  static void setAccelerator(const std::string &keyName, const std::string &commandName);
  // The key name last bound to the command, or "".
  static std::string getAccelerator(const std::string &commandName);

  // Enters context-help mode: the next left click asks its widget for a
  // help reference.
  static void contextHelp();
  static bool isContextHelpMode();
  static void endContextHelp();
};

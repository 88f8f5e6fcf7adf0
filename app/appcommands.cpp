// The global commands of the main shell and their default keys.
#include "appmainshell.h"
#include "iomanager.h"
#include "menubarreader.h"
#include "tapplication.h"
#include "tcommandsource.h"
#include "tenv.h"
#include "texception.h"
#include "tguicommand.h"
#include "tmessage.h"
#include "tobserverregistry.h"
#include "tundo.h"

namespace {

// Shared by undo and redo. While the box for an empty list is up, a further step of either kind
// that finds nothing returns silently instead of opening a second box.
bool g_undoMessageOpen = false;

class ContextHelpAction final : public TGenericCommandAction {
public:
  void execute() override { TMainshell::contextHelp(); }
  TGenericCommandAction *clone() const override { return new ContextHelpAction(); }
};

// Ties a command id to a member function of a long-lived object. The method must return void and
// take no arguments, which is why "MI_SaveScene" goes through onSaveScene, a void wrapper around
// the bool saveCurrentScene.
template <class T>
void bind(const std::string &id, T *target, void (T::*method)()) {
  TGuiCommand(id).setAction(new TCommandAction<T>(target, method));
}

// One undo or redo step; a record that throws is reported and the list
// stays where it was.
void step(bool forward) {
  // Stays false when the manager had nothing to undo or redo, which is not an error and gets its
  // own message below.
  bool done = false;
  try {
    done = forward ? TUndoManager::manager()->redo() : TUndoManager::manager()->undo();
  } catch (const TException &e) {
    TMessage::error(forward ? "E_CanNotRedo_%1" : "E_CanNotUndo_%1", TMessage::ArgList(e.getMessage()));
    // A record that threw may already have changed part of the scene, so the views are told to
    // refresh on failure as well.
    TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
    return;
  } catch (...) {
    TMessage::error(forward ? "E_CanNotRedo_%1" : "E_CanNotUndo_%1", TMessage::ArgList(L""));
    TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
    return;
  }
  if (done) {
    // The drawing the step changed gets its pictures (the sheet's header,
    // the strip) redrawn now, not when the pointer leaves the viewer.
    TApplication::instance()->commitCurrentImage();
    TObserverRegistry::instance()->notifyGlobal(TGlobalChange(false));
    TObserverRegistry::instance()->notify(TStageChange());
    return;
  }
  if (g_undoMessageOpen) return;
  g_undoMessageOpen = true;
  TMessage::error(forward ? "E_NothingToRedo" : "E_WhatIsDoneIsDone");
  g_undoMessageOpen = false;
}

// The setting is a function-local static, so it is made on first use. The version number is
// appended directly to its value, so a changed address must end where that number belongs.
TEnv::StringVar &updatePageAddress() {
  static TEnv::StringVar address("updatePageAddress", "https://kovstudio.example.org/update?vn=");
  return address;
}

}  // namespace

void TAppMainshell::undo() { step(false); }
void TAppMainshell::redo() { step(true); }

void TAppMainshell::openUpdatePage() {
  // UpdateAction builds the same string again for its error message, so the two must change
  // together.
  std::string address = updatePageAddress().getValue() + "2.2";
  if (!openWithDesktop(toWideString(address)))
    throw TException(address + " : can't open");
}

void TAppMainshell::createCommands() {
  IoManager *io = IoManager::instance();
  TApplication *app = TApplication::instance();
  bind("MI_Quit", io, &IoManager::quit);
  bind("MI_New", io, &IoManager::newScene);
  bind("MI_SaveScene", io, &IoManager::onSaveScene);
  bind("MI_Undo", this, &TAppMainshell::undo);
  bind("MI_Redo", this, &TAppMainshell::redo);
  bind("MI_NextFrame", app, &TApplication::goToNextFrame);
  bind("MI_PrevFrame", app, &TApplication::goToPrevFrame);
  bind("MI_ToEnd", app, &TApplication::goToEnd);
  bind("MI_ToStart", app, &TApplication::goToStart);
  TGuiCommand("MI_ContextHelp").setAction(new ContextHelpAction());
  // A failing update page is reported; it never ends the program.
  struct UpdateAction final : TGenericCommandAction {
    // Keeps a plain pointer to the shell, and clone passes the same one on. The shell must outlive
    // the command.
    explicit UpdateAction(TAppMainshell *shell) : m_shell(shell) {}
    void execute() override {
      try {
        m_shell->openUpdatePage();
      } catch (const TException &e) {
        TMessage::error("E_CanNotShowHelpPage_%1_%2",
                        TMessage::ArgList(updatePageAddress().getValue() + "2.2", e.getMessage()));
      }
    }
    TGenericCommandAction *clone() const override { return new UpdateAction(m_shell); }
    TAppMainshell *m_shell;
  };
  TGuiCommand("MI_Update").setAction(new UpdateAction(this));

  // Pairs of command id and key. An id may appear twice to get two keys: Backspace and Delete both
  // clear, and "d" and "D" both duplicate, so the letter works with or without Shift. Keys are
  // tied to ids, not to actions, so ids that get no action in this function, such as
  // "MI_LoadScene", can be listed too.
  static const char *const keys[][2] = {
      {"MI_New", "Ctrl+N"},         {"MI_LoadScene", "Ctrl+L"},   {"MI_SaveScene", "Ctrl+S"},
      {"MI_SaveSceneAs", "Ctrl+Shift+S"}, {"MI_Undo", "Ctrl+Z"},  {"MI_Redo", "Ctrl+Y"},
      {"MI_Cut", "Ctrl+X"},         {"MI_Copy", "Ctrl+C"},        {"MI_Paste", "Ctrl+V"},
      {"MI_Clear", "Backspace"},    {"MI_Clear", "Delete"},       {"MI_Insert", "Insert"},
      {"MI_Manual", "F1"},          {"MI_ContextHelp", "Shift+F1"}, {"MI_Duplicate", "d"},
      {"MI_Duplicate", "D"},        {"MI_Reverse", "Ctrl+R"},     {"MI_Quit", "Alt+F4"},
      {"MI_OpenCastPopup", "F11"},
  };
  // The table holds the id first, but setAccelerator takes the key first.
  for (const auto &k : keys) TMainshell::setAccelerator(k[1], k[0]);
}

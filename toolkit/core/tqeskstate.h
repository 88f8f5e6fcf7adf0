#pragma once
// Process-wide state of the toolkit's core, shared by its sources (not part
// of the toolkit's interface).
#include <atomic>
#include <set>
#include <string>

#include "tgeometry.h"

class TWidget;
namespace ws {
struct Message;
class Font;
}

namespace qesk {

struct MouseState {
  TPoint lastPos;                 // y up, in the widget of the last mouse message
  double lastAcceptedTime = -1e9; // ms, for the move filter
  TPoint lastAcceptedPos;         // native, for the move filter
  TPoint lastMovePos{-1, -1};
  TWidget *underMouse = nullptr;
  TWidget *lastInput = nullptr;
  TWidget *pressed = nullptr;
  enum Button { None, LeftB, MiddleB, RightB } held = None;
  bool leftHeld = false, rightHeld = false;
  double doubleClickStart = 0;    // ms of the last single left press
  unsigned long doubleClickServerTime = 0;  // its server time, 0 without one
  bool firstPress = true;
  TPoint hoverPos;
};

struct State {
  void *instance = nullptr;
  std::atomic<unsigned long> mainWindow{0};  // read by the splash thread
  bool started = false;
  TDimension screenSize;
  MouseState mouse;
  bool shortcutsSuppressed = false;
  bool windowCreated = false;
  std::set<TWidget *> imeWidgets;
  TPoint imePosition;
  int imeFontHeight = 0;
  // The native focus window before a press on a menu took the focus: it
  // gets the focus back when the menu closes.
  unsigned long focusBeforeMenu = 0;
  // Escape closed a menu or a modal popup: its character goes nowhere.
  bool escapeTaken = false;
  // Set by TWidget::keyDown: the widget given a key had no use for it.
  bool keyNotTaken = false;
};

State &state();

// Mouse and key routines of the window procedure; true when handled.
intptr_t mouseRoutine(TWidget *widget, const ws::Message &message);
intptr_t wheelRoutine(const ws::Message &message);
intptr_t keyRoutine(TWidget *widget, const ws::Message &message);
void onSetFocus(TWidget *widget);
void onKillFocus(TWidget *widget);
// Ends a press under way: releases the capture and forgets the held
// buttons and the pressed widget (the press's release goes elsewhere).
void cancelPress();
// Forgets a widget wherever the mouse routine remembers it.
void forgetWidget(TWidget *widget);
// Closes the tooltip once its widget is hidden, gone or under a modal popup.
void checkTooltip();
// The font a widget's face, size and escapement select (null: the system
// font).
ws::Font *fontFor(const std::string &name, int size, int escapement);
// Runs and deletes a posted TThread::Msg.
void runPosted(void *object);
// Runs a message taken from a loop: posted objects, translation, dispatch.
void handleLoopMessage(const ws::Message &message);

}  // namespace qesk

#pragma once
// TWidgetImp: the native side of a created widget, the toolkit's start-up
// and its one window procedure.
#include <string>

#include "tgeometry.h"

class TWidget;
namespace ws {
class PaintContext;
class Font;
struct Message;
}  // namespace ws

class TWidgetImp {
public:
  explicit TWidgetImp(TWidget *widget) : m_widget(widget) {}

  TWidget *m_widget;
  unsigned long m_window = 0;              // the native window (0 before it exists)
  ws::PaintContext *m_paintContext = nullptr;  // while painting
  void *m_glContext = nullptr;
  ws::Font *m_font = nullptr;
  int m_timerInterval = 0;                 // ms; 0: no timer
  double m_timerStart = 0;                 // when the timer was started (ms)
  TRect m_paintRect;  // while painting: the native update rectangle (left, top, right, bottom; right and bottom excluded)
  bool m_painting = false;
  TWidget *m_topLevelPopup = nullptr;      // the popup the widget belongs to
  bool m_dropTargetRegistered = false;

  // Starts the program: reads the root folder, creates the main shell's
  // window and its widgets, shows it and runs the message loop until the
  // program quits. Takes the entry point's four start-up arguments (the
  // command line is never read). Returns the exit code: 0 for a normal end
  // (and every refusal), 1 when the root folder is missing, no X display can
  // be opened or an exception escaped the loop.
  static int QeskWinMain(void *instance, void *previousInstance, char *commandLine,
                         int showCommand);

  // Handles one message taken from a message loop (the main loop or a
  // nested one): runs and deletes posted TThread::Msg objects, translates
  // keys and dispatches the rest.
  static void runMessage(const ws::Message &message);

  // The one window procedure of the toolkit's windows.
  static intptr_t windowProcedure(const ws::Message &message);

  // The widget behind a native window, or null.
  static TWidget *widgetOf(unsigned long window);
  static unsigned long getMainWindow();
  // True once start-up is about to show the main window.
  static bool isStarted();
  static void *getInstance();
  // Where a tooltip of size `tip` opens for a pointer at `anchor` (screen,
  // y down): right of the pointer and kept on the screen, below it, or above
  // it within 100 pixels of the screen's bottom.
  static TPoint placeTooltip(const TPoint &anchor, const TDimension &tip, const TDimension &screen);
  // Whether a left press makes a double click with the single press before
  // it: within 199 ms, timed by the X server's times of the two presses when
  // both carry one (its 32-bit millisecond clock, which wraps every 49.7
  // days; 0 for none), else by the program's clock (ms) when each was
  // handled.
  static bool isDoubleClick(unsigned long singleServerTime, double singleHandledMs,
                            unsigned long serverTime, double handledMs);
  // The screen size read at initialisation.
  static TDimension getInitialScreenSize();
};

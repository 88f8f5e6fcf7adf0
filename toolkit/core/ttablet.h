#pragma once
// The pen tablet (not part of the toolkit's interface): one context for the
// main window, whose packets drive the widgets like a mouse whose left
// button is the pen's tip, with pressure 0 to 255. Without the tablet
// library nothing changes.
#include <cstdint>

class TWidget;
namespace ws {
struct Message;
}

class TTablet {
public:
  // The pen drives the events: it is in proximity and its cursor is known.
  // The mouse routine then leaves left-button and plain moves to the pen.
  static bool penDrivesEvents();
  static bool isPresent();

  // Opens the context for the main window (no library: nothing happens),
  // closes it, and puts it on top or not with the main window's activation.
  static void open();
  static void close();
  static void activate(bool active);

  // The tablet messages 0x7FF0 to 0x7FFF of the main window.
  static intptr_t message(TWidget *widget, const ws::Message &message);

  // The mouse routine's news: the widget of every mouse message becomes
  // the widget under the pen; a button press while the pen drives the
  // events leaves its window to get the focus at the next pen event.
  static void mouseMessage(TWidget *widget);
  static void setPendingFocus(unsigned long window);
  // A text field got the focus: it is the widget under the pen, with no
  // focus pending.
  static void textFieldFocused(TWidget *widget);
  // The program lost the activation: the pen forgets its widget and is up.
  static void deactivated();
  // A widget is going away.
  static void forgetWidget(TWidget *widget);

  // Pressure 0 to 255 of a packet: on the pressure button's range while the
  // button is pressed, else on the device's range; a range of 0 gives 255.
  static int pressure(bool buttonPressed, long normalPressure, long releaseMark, long buttonRange,
                      long deviceMinimum, long deviceRange);
  // The scale of pen positions from the output extent to the whole screen
  // (the root window); 1 where an extent is 0.
  static void outputScale(int rootWidth, int rootHeight, int extentWidth, int extentHeight,
                          double &sx, double &sy);
};

#pragma once
// Keyboard state shared by the toolkit's widgets: shortcut suppression, the
// input method, and the mouse buttons' held state.
class TWidget;

// false suppresses key listeners (keys go to the focused widget); true
// allows them again. Losing the focus also allows them.
void enableShortcuts(bool enable);
bool areShortcutsEnabled();

// Switches the input method on or off for a widget (off for every widget
// at first).
void enableIme(TWidget *widget, bool enable);
bool isImeEnabled(TWidget *widget);
// Where the input method shows its composition: native client pixels of the
// focused window and the font height.
void setImePosition(int x, int y, int height);
// Completes any pending composition of the main window's input method.
void closeImeWindow();

// Forgets that the left or right button is held (after a drag loop took
// the button's release).
void resetButtonState();

#pragma once
// TModalPopup: a popup that runs a nested message loop, with the main
// window disabled, until it closes.
#include "tpopup.h"

class TModalPopup : public TPopup {
public:
  TModalPopup(TWidget *parent, const std::string &name, bool hasCaption = false,
              bool isResizable = false, bool isTopMost = false);
  ~TModalPopup() override;

  // Disables the main window, ends a press under way (its capture and held
  // buttons: the popup takes the pointer), shows the popup with the keyboard
  // focus and handles messages (posted objects too) until it closes. A quit met inside ends the loop, enables
  // the main window again (once no other modal popup runs) and is posted
  // again for the loop outside. A popup
  // whose window cannot be made closes at once instead of waiting unseen.
  void popup(const TPoint &screenPos) override;
  // Enables the main window (once no other modal popup runs), closes as a
  // popup and gives the keyboard focus back to the window that had it.
  void close() override;

  // The height of the caption's buttons, in pixels.
  static int getTitlebarHeight();

private:
  unsigned long m_focusBefore = 0;
};

#pragma once
// Buttons drawn from icon rasters: TIconButton (one icon with a frame, or an
// icon and a pressed icon) and TIconToggle (an off and an on icon, switched
// on by a click and off only from code).
#include "tbutton.h"
#include "traster.h"

class TIconButton : public TButton {
public:
  // Sized to the icon plus a one-pixel border on every side.
  TIconButton(TWidget *parent, const TRaster32P &icon, const std::string &name);
  // Sized to the icon; the pressed icon shows while pressed.
  TIconButton(TWidget *parent, const TRaster32P &icon, const TRaster32P &pressedIcon,
              const std::string &name);

  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;

  // A copy with every colour channel c turned to c / 2 + 63.5 and the matte
  // m to (m + 255) / 2 (truncated): how a disabled button shows its icon.
  static TRaster32P dimmed(const TRaster32P &icon);

protected:
  TRaster32P m_icon, m_pressedIcon;
};

class TIconToggle : public TButton {
public:
  // Sized to the on icon, on a blue background.
  TIconToggle(TWidget *parent, const TRaster32P &offIcon, const TRaster32P &onIcon,
              const std::string &name);

  void repaint() override;
  // Off: switches on and sends the command. On: nothing.
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;

  // Sends no command.
  void setStatus(bool on);
  bool getStatus() const { return m_pressed; }

protected:
  TRaster32P m_offIcon, m_onIcon;
};

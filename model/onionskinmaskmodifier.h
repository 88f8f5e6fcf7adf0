#pragma once
// Editing an onion-skin mask with one press-drag-release gesture over rows
// (the frame-number column of the sheet, the film strip), and switching
// onion skinning on and off.
#include "onionskinmask.h"

class OnionSkinMaskModifier {
public:
  // State bits.
  enum {
    Add = 1,             // else remove
    Fixed = 2,           // fixed frames
    Relative = 4,        // relative offsets
    OnCurrentFrame = 8,  // the press was on the current frame
    Dragged = 0x40,
    Inert = 0x80,        // the gesture does nothing
  };

  OnionSkinMaskModifier(const OnionSkinMask &mask, int currentFrame);

  // The press on a row: toggles a fixed frame (fixed) or an offset.
  void click(int row, bool fixed);
  // Treats every row passed since the last one, one at a time.
  void drag(int row);
  // A press and release on the current frame without drag switches the
  // mask on (with offsets -1, -2, -3 when empty) or off.
  void release(int row);

  const OnionSkinMask &getMask() const { return m_working; }
  int getState() const { return m_state; }

private:
  OnionSkinMask m_atPress, m_working;
  int m_pressRow = 0, m_lastRow = 0;
  int m_currentFrame;
  int m_state = 0;
};

// The target of the commands "ActivateOnionSkin" and "DeactivateOnionSkin":
// the mask of the current state's edit mode switched on or off.
class OnionSkinSwitcher {
public:
  // Enabled and not empty.
  bool isActive() const;
  // Enables a disabled or empty mask (offsets -1, -2, -3 when empty), then
  // sends TGlobalChange(false); an active mask is left alone.
  void activate();
  // Disables an active mask (its lists kept), then TGlobalChange(false).
  void deactivate();

  static OnionSkinSwitcher *instance();
};

/*
 * Passes each C call straight to the shared tablet core, which holds the contexts, queues and
 * cursors; nothing is kept here.
 */
#include "kovtabletfake.h"

#include "kovtabletcore.h"

extern "C" {

void kovFakeTabletSetPressureAxis(int32_t min, int32_t max) { kovtablet::setPressureAxis(min, max); }

void kovFakeTabletSetCursor(uint32_t cursor, uint8_t pressureButton, uint8_t logical,
                            uint32_t releaseMark, uint32_t pressMark) {
  kovtablet::CursorInfo info;
  // Every button starts mapped to itself and only the pressure button is redirected: with
  // pressureButton 0 and logical 1, entry 0 becomes 1 and entry 5 stays 5.
  for (int i = 0; i < 32; ++i) info.buttonMap[i] = uint8_t(i);
  info.pressureButton = pressureButton;
  if (pressureButton < 32) info.buttonMap[pressureButton] = logical;
  info.releaseMark = releaseMark;
  info.pressMark = pressMark;
  kovtablet::setCursor(cursor, info);
}

uint32_t kovFakeTabletPacket(uint32_t cursor, int32_t x, int32_t y, uint32_t buttons,
                             uint32_t pressure, int announce) {
  return kovtablet::queuePacket(cursor, x, y, buttons, pressure, announce != 0);
}

void kovFakeTabletSend(uint32_t message, long value) { kovtablet::announce(message, value); }

KTContext kovFakeTabletContext() { return kovtablet::firstContext(); }

}  // extern "C"

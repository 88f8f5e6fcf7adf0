#pragma once
// The fake tablet library: the same nine functions as the real one, with no
// device behind them. Tests and benchmarks script what a pen would do;
// everything reaches the context's window through the same messages.
#include <cstdint>

#include "kovtablet.h"

extern "C" {

// The device's normal-pressure axis.
void kovFakeTabletSetPressureAxis(int32_t min, int32_t max);
// A cursor (1 stylus, 2 eraser): its pressure button (physical, mapped to
// logical button `logical`) and the button's release and press marks.
void kovFakeTabletSetCursor(uint32_t cursor, uint8_t pressureButton, uint8_t logical,
                            uint32_t releaseMark, uint32_t pressMark);
// Queues a packet (x, y in the output space, y up). With announce the
// packet is announced as the real library does (a cursor change first when
// the cursor differs from the previous packet's). Returns its serial number.
uint32_t kovFakeTabletPacket(uint32_t cursor, int32_t x, int32_t y, uint32_t buttons,
                             uint32_t pressure, int announce);
// Sends one message to the contexts' windows: KT_PACKET and KT_CSRCHANGE
// take a serial number, KT_PROXIMITY 1 or 0, KT_CTXOVERLAP a status.
void kovFakeTabletSend(uint32_t message, long value);
// The first open context (null when none).
KTContext kovFakeTabletContext();

}  // extern "C"

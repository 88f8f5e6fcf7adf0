#pragma once
// The part of the tablet library shared by the real library and the fake
// one: contexts, their packet queues, the device and cursor descriptions
// that WTInfoA answers, and the messages announcing packets to a context's
// window.
#include <cstdint>
#include <vector>

#include "kovtablet.h"

namespace kovtablet {

struct CursorInfo {
  uint8_t pressureButton = 0;  // physical button of the normal pressure
  uint8_t buttonMap[32] = {};  // logical button of each physical one
  uint32_t releaseMark = 0, pressMark = 0;
};

// Describes the normal-pressure axis of the device and a cursor (1 stylus,
// 2 eraser, ...).
void setPressureAxis(int32_t min, int32_t max);
void setCursor(uint32_t cursor, const CursorInfo &info);

// Queues a packet in every open context (dropped when a queue is full) and
// returns its serial number. With announce, a packet of another cursor than
// the previous one is announced by a cursor change, and the packet by a
// packet message.
uint32_t queuePacket(uint32_t cursor, int32_t x, int32_t y, uint32_t buttons, uint32_t pressure,
                     bool announce);
// Sends a message to the window of every open context; the context fills
// the parameter that the message gives it.
void announce(uint32_t message, long value);
// The output extent of the open contexts (the first one's), 0 when none.
void outputExtent(int32_t &width, int32_t &height);
// Whether a context is open.
bool hasContext();
// The first open context.
KTContext firstContext();

}  // namespace kovtablet

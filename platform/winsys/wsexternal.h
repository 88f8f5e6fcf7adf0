#pragma once
// Private: messages that other X clients send to our windows (the tablet
// library's announcements, XDND drags), translated by wswindow.cpp's event
// handling.
#include <X11/Xlib.h>

#include "wsmessage.h"

namespace ws {

// Takes a ClientMessage meant for the tablet or for XDND; false for others.
bool translateClientMessage(const XClientMessageEvent &event, WinId window);
// Announces a new top-level as a target of drops from other programs.
void makeDropTarget(Window xid);

}  // namespace ws

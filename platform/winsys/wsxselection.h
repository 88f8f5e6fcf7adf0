#pragma once
// Xlib steps of the selection protocol, for any client of the X server:
// the answer to a selection request and the read of a transferred property.
#include <X11/Xlib.h>

#include <cstddef>
#include <string>

namespace ws {

// Answers a SelectionRequest: the data is in `property`, or None refuses it.
void replySelectionRequest(Display *d, const XSelectionRequestEvent &request, Atom property);

// Reads and deletes the property of window `w` into `data` (its items' bytes)
// and `type`. False when it cannot be read or holds more than `maxBytes`;
// such a property is deleted unread.
bool takeSelectionProperty(Display *d, Window w, Atom property, Atom &type, std::string &data,
                           size_t maxBytes);

}  // namespace ws

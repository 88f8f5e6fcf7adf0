#pragma once
// The selection service: text on the X CLIPBOARD and PRIMARY selections,
// both as their owner (serving other programs) and as a requestor (reading
// what another program offers).
//
// As owner the layer answers TARGETS, TIMESTAMP, UTF8_STRING and STRING
// (Latin-1, other characters as '?'); other targets are refused. Texts
// larger than one X request go in INCR chunks; a requestor that vanishes or
// stops reading is dropped after a while, never waited for.
//
// Reading waits a bounded time for the owner, serving our own selections
// meanwhile; other events stay queued for the message loop. INCR transfers
// are accepted; a text larger than 64 MB is refused.
//
// At exit, handOverClipboard lets a clipboard manager take a copy of the
// clipboard we own, so that it outlives the program.
//
// GUI thread only (the thread that opened the display).
#include <string>

typedef union _XEvent XEvent;

namespace ws {

enum class Selection { Clipboard, Primary };

// Takes ownership of the selection with this text (UTF-8). False when no
// display is open or the X server gave the selection to someone else.
bool setSelectionText(Selection selection, const std::string &utf8);
// Gives the selection up when we own it.
void clearSelection(Selection selection);
bool ownsSelection(Selection selection);

// The selection's text as UTF-8 (asking UTF8_STRING, then STRING). False
// when nobody owns it, the owner offers no text, or it did not answer
// within the timeout (milliseconds; for an INCR transfer, between chunks).
// A selection we own answers at once.
bool readSelectionText(Selection selection, std::string &utf8, int timeoutMs = 1000);

// The bytes another program offers on any selection (an atom) in one target
// (an atom), waited for as above; drops from other programs read
// XdndSelection so.
bool readSelectionBytes(unsigned long selection, unsigned long target, std::string &bytes,
                        int timeoutMs = 1000);

// When we own CLIPBOARD and a clipboard manager runs: asks it to save the
// clipboard (SAVE_TARGETS) and serves its requests until it answers or the
// timeout runs out. True when the manager took it.
bool handOverClipboard(int timeoutMs = 1000);

// Called by the event pump for every X event before translating it: true
// when the event belonged to the selection service (and was handled).
bool handleSelectionEvent(XEvent &event);

}  // namespace ws

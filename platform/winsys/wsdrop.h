#pragma once
// Drag and drop in the window-system layer: drops from other programs
// (XDND version 5, received by every top-level window), the messages that
// carry them to the window under the pointer, and the pointer grab of the
// toolkit's own drag loop.
#include <string>
#include <vector>

#include "wscursor.h"
#include "wsmessage.h"

namespace ws {

// Message kinds of a drag from another program, sent to our deepest window
// under the pointer (x, y: in that window; screenX, screenY). object points
// to the DropData (valid during the call). Enter, over and drop answer 1
// when the window accepts (a copy), 0 when it does not.
enum DropMessageKind : unsigned {
  MsgDragEnter = 0x7FE0,
  MsgDragOver = 0x7FE1,
  MsgDragLeave = 0x7FE2,
  MsgDragDrop = 0x7FE3,
};

// What a drag from another program carries: the files of its
// "text/uri-list" (local paths, UTF-8) and the text of its UTF8_STRING.
struct DropData {
  bool hasFiles = false;
  std::vector<std::string> files;
  bool hasText = false;
  std::string text;  // UTF-8
};

// How long the layer waits for a dragging program to hand over its data
// (at the first position and at the drop).
const double kDropDataWaitMilliseconds = 1000;
// Bounds of the data taken from a drop.
const size_t kMaxDropBytes = 4u << 20;
const size_t kMaxDropFiles = 4096;
const size_t kMaxDropPathBytes = 4095;

// The local paths of a "text/uri-list" (RFC 2483): file URIs of this host
// ("file:///p", "file:/p", "file://localhost/p", "file://<hostName>/p"),
// percent-decoded, in order. Comments are skipped, and so are other
// schemes, other hosts, broken escapes, an escaped zero byte, relative and
// overlong paths (over kMaxDropPathBytes); at most kMaxDropFiles are taken.
std::vector<std::string> decodeUriList(const std::string &text, const std::string &hostName);
// The name of this host.
std::string localHostName();

// The drop from another program that a window is handling now is refused:
// its source is told so even when the window shows a box before it answers.
void refuseDropInProgress();
// The drop from another program that a window is handling now is answered
// with XdndFinished at once (no more than once): called when the target
// runs a loop of its own (a box it shows, as getMessage first waits) or
// starts long work on the drop, so that the source waits for neither.
void answerDropInProgress();

// --- the toolkit's own drag loop
// Grabs the pointer (and, when it can, the keyboard) for a drag, showing
// `cursor`; false when the grab is refused.
bool grabForDrag(WinId window, CursorHandle cursor);
// Shows another cursor while the drag's grab holds.
void setDragCursor(CursorHandle cursor);
void ungrabForDrag();

}  // namespace ws

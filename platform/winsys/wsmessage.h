#pragma once
// Messages of the window-system layer: the kinds, their parameters, the
// mouse-key flags and the key codes. Coordinates in messages are native:
// pixels of the receiving window's client area, y pointing down.
#include <cstdint>

namespace ws {

// A window of the layer; 0 is no window. Handles of destroyed windows are
// never reused while the display stays open.
using WinId = unsigned long;

// Message kinds. The numbers are those of the Windows messages they stand
// for, so that the toolkit's user messages keep their values.
enum MessageKind : unsigned {
  MsgNull = 0,
  MsgCreate = 0x0001,        // WM_CREATE: object = creation parameter
  MsgDestroy = 0x0002,       // WM_DESTROY
  MsgSize = 0x0005,          // WM_SIZE: x, y = new client width, height; wParam = SizeKind
  MsgActivate = 0x0006,      // WM_ACTIVATE: wParam = 1 active, 0 inactive (top-levels)
  MsgSetFocus = 0x0007,      // WM_SETFOCUS
  MsgKillFocus = 0x0008,     // WM_KILLFOCUS
  MsgPaint = 0x000F,         // WM_PAINT: the window has an update rectangle
  MsgClose = 0x0010,         // WM_CLOSE: the user asks a top-level to close
  MsgQuit = 0x0012,          // WM_QUIT: wParam = exit code
  MsgEndSession = 0x0016,    // WM_ENDSESSION
  MsgActivateApp = 0x001C,   // WM_ACTIVATEAPP: wParam = 1 when one of our top-levels got the focus
  MsgSetCursor = 0x0020,     // WM_SETCURSOR: sent before pointer messages; non-zero result = handled
  MsgKeyDown = 0x0100,       // WM_KEYDOWN: key, repeat
  MsgKeyUp = 0x0101,         // WM_KEYUP: key
  MsgChar = 0x0102,          // WM_CHAR: wParam = character (UTF-32)
  MsgSysKeyDown = 0x0104,    // WM_SYSKEYDOWN: a key with Alt held
  MsgSysKeyUp = 0x0105,      // WM_SYSKEYUP
  MsgSysChar = 0x0106,       // WM_SYSCHAR
  MsgImeComposition = 0x010F,  // WM_IME_COMPOSITION with a result: chars (several messages
                               // for a longer text)
  MsgTimer = 0x0113,         // WM_TIMER: wParam = timer id
  MsgMouseMove = 0x0200,     // WM_MOUSEMOVE: x, y, buttons
  MsgLButtonDown = 0x0201,
  MsgLButtonUp = 0x0202,
  MsgRButtonDown = 0x0204,
  MsgRButtonUp = 0x0205,
  MsgMButtonDown = 0x0207,
  MsgMButtonUp = 0x0208,
  MsgMouseWheel = 0x020A,    // WM_MOUSEWHEEL: delta (120 a notch, positive away from the user);
                             // x, y in the focus window; screenX, screenY
  MsgExitSizeMove = 0x0232,  // WM_EXITSIZEMOVE: a move or resize of a top-level has ended
  MsgMouseHover = 0x02A1,    // WM_MOUSEHOVER (after trackMouse)
  MsgMouseLeave = 0x02A3,    // WM_MOUSELEAVE (after trackMouse)
  MsgUser = 0x0400,          // WM_USER and above: for the program
};

// MsgSize's wParam.
enum SizeKind : unsigned { SizeRestored = 0, SizeMinimized = 1, SizeMaximized = 2 };

// Mouse-key flags of pointer messages (the values of the Windows flags).
enum MouseKeyFlags : unsigned {
  MkLButton = 0x01,
  MkRButton = 0x02,
  MkShift = 0x04,
  MkControl = 0x08,
  MkMButton = 0x10,
};

// Key codes of key messages (the values of the Windows virtual keys).
// Letters and digits are their upper-case ASCII codes.
enum VirtualKey : unsigned {
  KeyNone = 0,
  KeyBack = 0x08,
  KeyTab = 0x09,
  KeyReturn = 0x0D,
  KeyShift = 0x10,
  KeyControl = 0x11,
  KeyAlt = 0x12,
  KeyPause = 0x13,
  KeyCapital = 0x14,
  KeyEscape = 0x1B,
  KeySpace = 0x20,
  KeyPageUp = 0x21,
  KeyPageDown = 0x22,
  KeyEnd = 0x23,
  KeyHome = 0x24,
  KeyLeft = 0x25,
  KeyUp = 0x26,
  KeyRight = 0x27,
  KeyDown = 0x28,
  KeyInsert = 0x2D,
  KeyDelete = 0x2E,
  KeyNumpad0 = 0x60,  // to KeyNumpad0 + 9
  KeyMultiply = 0x6A,
  KeyAdd = 0x6B,
  KeySubtract = 0x6D,
  KeyDecimal = 0x6E,
  KeyDivide = 0x6F,
  KeyF1 = 0x70,  // to KeyF1 + 23
  KeyNumLock = 0x90,
  KeyOemPlus = 0xBB,
  KeyOemComma = 0xBC,
  KeyOemMinus = 0xBD,
  KeyOemPeriod = 0xBE,
  KeyOther = 0xFF,
};

// A native rectangle: left and top included, right and bottom excluded.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool isEmpty() const { return right <= left || bottom <= top; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const Rect &a, const Rect &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
};

struct Message {
  WinId window = 0;        // 0 for a thread message
  unsigned kind = MsgNull;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  void *object = nullptr;  // MsgCreate: creation parameter; posted messages: the posted object
  int x = 0, y = 0;        // pointer position (client pixels, y down), or MsgSize's new size
  int screenX = 0, screenY = 0;  // pointer position on the screen (pointer messages)
  unsigned buttons = 0;    // MouseKeyFlags held after the event
  int delta = 0;           // MsgMouseWheel
  unsigned key = KeyNone;  // key messages
  bool repeat = false;     // key down: the key was already down (auto-repeat)
  char32_t chars[4] = {};  // key down: the characters that translateMessage makes of it
  int charCount = 0;
  unsigned long time = 0;  // button messages: the X server's time of the event
};

}  // namespace ws

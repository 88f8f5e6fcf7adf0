/*
 * Shows a modal box by running a small X client of its own: it splits and measures the text, sizes
 * the window from that, then loops over events until one of them closes it. A hook, when set,
 * takes the place of all this, and standard error does when no display opens. The window and its
 * connection are made and released inside the one call; the font comes from the paint layer and is
 * not released here.
 */
#include "wsmessagebox.h"

#include "wsdisplayloss.h"
#include "wspaint.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

namespace ws {

namespace {

// A function-local static, so the hook exists from its first use, even if that comes from another
// file's static initialiser.
MessageBoxHook &hook() {
  static MessageBoxHook h;
  return h;
}

// Keeps ASCII and turns any other character, a zero included, into one question mark.
std::string narrow(const std::wstring &text) {
  std::string out;
  for (wchar_t c : text) out += (c > 0 && c < 128) ? char(c) : '?';
  return out;
}

std::vector<std::wstring> splitLines(const std::wstring &text) {
  std::vector<std::wstring> lines;
  std::wstringstream in(text);
  std::wstring line;
  while (std::getline(in, line)) lines.push_back(line);
  // getline yields nothing for an empty text; one empty line keeps a row of space in the box. A
  // closing newline adds no line: "a\n" gives one.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

}  // namespace

void setMessageBoxHook(MessageBoxHook h) { hook() = std::move(h); }
bool hasMessageBoxHook() { return bool(hook()); }

void messageBox(const std::wstring &caption, const std::wstring &text) {
  if (hook()) {
    hook()(caption, text);
    return;
  }
  // Its own connection, so that the box works before and apart from the
  // program's windows.
  endWhenDisplayLost();
  Display *d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "%s: %s\n", narrow(caption).c_str(), narrow(text).c_str());
    return;
  }
  std::vector<std::wstring> lines = splitLines(text);
  Font *font = systemFont();
  int textWidth = 0, lineHeight = 16;
  for (auto &l : lines) {
    TextSize size = measureText(font, l);
    textWidth = std::max(textWidth, size.width);
    lineHeight = std::max(lineHeight, size.height);
  }
  int width = std::max(200, textWidth + 40);
  // The 80 pixels are 20 above the text, 20 below it, 26 for the button and 14 under it. One
  // 16-pixel line gives height 96 and a button from y 56 to 82.
  int height = int(lines.size()) * lineHeight + 80;
  int screen = DefaultScreen(d);
  int x = (DisplayWidth(d, screen) - width) / 2, y = (DisplayHeight(d, screen) - height) / 2;
  Window w = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, unsigned(width), unsigned(height), 0,
                                 0, 0xF0F0F0);
  std::string title;
  for (wchar_t c : caption) title += (c > 0 && c < 128) ? char(c) : '?';
  XStoreName(d, w, title.c_str());
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  // With this protocol the window manager sends a ClientMessage on close instead of cutting the
  // connection under the loop.
  XSetWMProtocols(d, w, &deleteWindow, 1);
  XSelectInput(d, w, ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask);
  XMapRaised(d, w);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  const Rect button{width / 2 - 40, height - 40, width / 2 + 40, height - 14};
  bool pressed = false;
  for (bool open = true; open;) {
    XEvent e;
    XNextEvent(d, &e);
    switch (e.type) {
    case Expose: {
      // count tells how many Expose events still follow; waiting for the last draws the box once
      // per series, and whole.
      if (e.xexpose.count) break;
      cairo_surface_t *s = cairo_xlib_surface_create(d, w, DefaultVisual(d, screen), width, height);
      cairo_t *cr = cairo_create(s);
      PaintContext pc(cr);
      pc.fillRect({0, 0, width, height}, 0xF0F0F0);
      pc.selectFont(font);
      for (size_t i = 0; i < lines.size(); ++i)
        pc.textOut(20, 20 + int(i + 1) * lineHeight - 4, lines[i]);
      pc.fillRect(button, 0x000000);
      pc.fillRect({button.left + 1, button.top + 1, button.right - 1, button.bottom - 1}, 0xE0E0E0);
      TextSize ok = measureText(font, L"OK");
      pc.textOut(button.left + (button.width() - ok.width) / 2, button.bottom - 8, L"OK");
      pc.flush();
      cairo_destroy(cr);
      cairo_surface_destroy(s);
      break;
    }
    case ButtonPress:
      // A click needs press and release inside the button. X delivers the release here even when
      // the pointer has left the window, so dragging off the button cancels.
      pressed = e.xbutton.button == Button1 && e.xbutton.x >= button.left && e.xbutton.x < button.right &&
                e.xbutton.y >= button.top && e.xbutton.y < button.bottom;
      break;
    case ButtonRelease:
      if (pressed && e.xbutton.x >= button.left && e.xbutton.x < button.right &&
          e.xbutton.y >= button.top && e.xbutton.y < button.bottom)
        open = false;
      pressed = false;
      break;
    case KeyPress: {
      // Index 0 is the key without modifiers, so Shift does not matter.
      KeySym sym = XLookupKeysym(&e.xkey, 0);
      if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape || sym == XK_space) open = false;
      break;
    }
    case ClientMessage:
      if (Atom(e.xclient.data.l[0]) == deleteWindow) open = false;
      break;
    default:
      break;
    }
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
}

}  // namespace ws

#pragma once
// Cursors. X keeps a cursor per window; the layer keeps one current cursor
// as Windows does: setCursor shows it at once over the window under the
// pointer, and the window procedure chooses again on MsgSetCursor.
#include <cstdint>
#include <string>
#include <vector>

namespace ws {

using CursorHandle = unsigned long;  // 0: none

enum StockCursor { CursorArrow, CursorHand, CursorWait, CursorForbidden, CursorHelp };
CursorHandle stockCursor(StockCursor which);

// An image of a cursor file: premultiplied ARGB pixels, top row first.
struct CursorImage {
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
  std::vector<uint32_t> argb;
};
// Reads a Windows cursor file (".cur": 1, 4, 8, 24 or 32 bits per pixel
// with its AND mask). Of several images the one nearest to 32 x 32 is taken.
// Returns false for anything else or a damaged file; never reads past the
// bytes given.
bool parseCursorFile(const std::vector<uint8_t> &bytes, CursorImage &image);
// A cursor made from a cursor file, or 0 when it cannot be read.
CursorHandle loadCursorFile(const std::string &path);

// Makes `cursor` the current cursor (0: the arrow).
void setCursor(CursorHandle cursor);
CursorHandle getCursor();
// The cursor that the default window procedure shows on MsgSetCursor.
void setClassCursor(CursorHandle cursor);
CursorHandle getClassCursor();

}  // namespace ws

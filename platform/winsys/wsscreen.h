#pragma once
// Reading the screen: the colour of one screen pixel, for colour pickers.
namespace ws {

// The colour of the screen pixel at (screenX, screenY) (pixels, y down) as
// 8-bit channels; false (channels untouched) off the screen or without a
// display.
bool readScreenPixel(int screenX, int screenY, unsigned char &red, unsigned char &green,
                     unsigned char &blue);

}  // namespace ws

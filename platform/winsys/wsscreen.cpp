/*
 * Reads one pixel of the root window through the layer's display connection and converts it to
 * 8-bit channels using the masks of the root's visual.
 */
#include "wsscreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "wswindow.h"

namespace ws {

namespace {

// The channel of a visual's mask, scaled to 8 bits.
unsigned char channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  // The zero mask was ruled out above, as this search for the lowest set bit would not end on it.
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long bits = mask >> shift, value = (pixel & mask) >> shift;
  // Scales so that a full channel gives 255. With a 5-bit mask, 31 gives 255 and 16 gives 131,
  // rounded down.
  return static_cast<unsigned char>(value * 255 / bits);
}

}  // namespace

bool readScreenPixel(int screenX, int screenY, unsigned char &red, unsigned char &green,
                     unsigned char &blue) {
  Display *d = display();
  if (!d) return false;
  Window root = DefaultRootWindow(d);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(d, root, &attributes)) return false;
  // XGetImage raises an X error for a place outside the root window, so the range is checked
  // first.
  if (screenX < 0 || screenY < 0 || screenX >= attributes.width || screenY >= attributes.height)
    return false;
  XImage *image = XGetImage(d, root, screenX, screenY, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  unsigned long pixel = XGetPixel(image, 0, 0);
  Visual *visual = attributes.visual;
  red = channel(pixel, visual->red_mask);
  green = channel(pixel, visual->green_mask);
  blue = channel(pixel, visual->blue_mask);
  XDestroyImage(image);
  return true;
}

}  // namespace ws

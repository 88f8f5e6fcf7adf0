#pragma once
// OpenGL rendering contexts for the layer's windows (GLX). The GL visual,
// double-buffered RGBA with 8 bits a colour channel, 24 depth bits and 8
// stencil bits (the closest Mesa offers to 32 depth and 32 stencil bits), is
// chosen at the first context; a window whose visual is another gets a GL
// surface of its size for its contexts. Contexts are compatibility-profile ones
// (immediate mode, matrix stacks, selection-mode picking).
#include "wsmessage.h"

namespace ws {

using GLContext = void *;

struct GLFormat {
  int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
  bool doubleBuffer = false;
};

// Has the GL config chosen (which loads the GL driver) on a thread of its
// own once the display is open and a GL view is expected, so that the first
// GL context of a starting program finds the driver loaded. Does nothing
// visible.
void loadGLDriverAhead();
// A GL view was made, whose context will follow.
void expectGLContext();
// The attributes of the GL visual; all zero when there is none.
GLFormat glFormat();
// A new context for drawing into the window, or null when none can be made.
GLContext createGLContext(WinId window);
// Makes the context current on the window; false when it cannot be.
bool makeGLCurrent(WinId window, GLContext context);
GLContext currentGLContext();
void swapGLBuffers(WinId window);
// Copies a rectangle of the back buffer (pixels, y up) to the window,
// leaving the back buffer as it is; false, doing nothing, when the GL
// driver cannot.
bool copyGLSubBuffer(WinId window, int x, int y, int width, int height);
// Binds the context to a 1 x 1 drawable of its own, so that the driver
// lets go of the buffers it kept for the window the context drew into (the
// back, depth and stencil buffers and the shared-memory image); the context
// keeps its objects and compiled programs, and makeGLCurrent binds it to a
// window again. Leaves current what was current before, or nothing when
// that was this context. False, doing nothing, when it cannot be parked.
bool parkGLContext(GLContext context);
// Releases the context (made not current first when it is).
void deleteGLContext(GLContext context);

}  // namespace ws

#pragma once
// The film strip's own pixel art: the digits of its frame numbers, turned
// to read from the top down, the current-frame arrow and the inbetween
// button. Toolkit coordinates, y up.
#include "traster.h"

class TWidget;

// Ten digits, each 7 wide and 6 tall: digit d on rows 61 - 6 (d + 1) to
// 61 - 6 d - 1 (row 0 at the bottom); black ink on white, the glyph's
// bottom row left blank as spacing.
const TRaster32P &digitGlyphs();

// The number written upwards from (x, y): the last digit lowest, each
// further digit 6 pixels higher.
void drawFrameNumber(TWidget *w, int number, int x, int y);
// The arrow head pointing right with its two boxes, bottom row at y0.
void drawCurrentFrameMarker(TWidget *w, int y0);
// The small button of the inbetween marker in the margin right of x = r - 7
// (r the panel's last column), bottom at b.
void drawInbetweenButton(TWidget *w, int r, int b);

#pragma once
// The icons of the palette pane's page buttons: a grid of colour swatches
// for the first page (23 x 16) and a pencil over a sketched line for every
// other page (25 x 14). Their white background takes the button's colour
// when drawn tinted. Made on first use, kept to the end.
#include "traster.h"

const TRaster32P &getFirstPageIcon();
const TRaster32P &getOtherPageIcon();

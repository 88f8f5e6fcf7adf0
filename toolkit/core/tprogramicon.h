#pragma once
// The program's icon, drawn at the sizes window managers ask for most
// (16, 32 and 48 pixels). The main window gets it when the shell names an
// icon (getMainIconId).
#include <vector>

#include "wswindow.h"

namespace qesk {
std::vector<ws::IconImage> programIcon();
}

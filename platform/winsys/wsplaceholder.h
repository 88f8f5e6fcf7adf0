#pragma once
// Temporary start-up window used until the toolkit's own start-up exists.
#include <string>

namespace ws {

// Opens one top-level window titled `title` on the current X display and
// runs until the user closes it. Returns 0, or 1 when no display is open.
int runPlaceholderWindow(const std::string &title, int width, int height);

}  // namespace ws

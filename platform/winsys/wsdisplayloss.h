#pragma once
// The end of the X display under the program.

namespace ws {

// Makes a broken connection to the display end the process at once with a
// message on the error output and exit code 1, touching no display again.
// Covers every connection of the process (the splash's, a message box's).
void endWhenDisplayLost();

}  // namespace ws

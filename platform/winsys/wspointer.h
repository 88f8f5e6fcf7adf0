#pragma once
// The pointer as the program's windows see it.

namespace ws {

// How many times the pointer was seen to move: in an event of any of the
// program's windows read so far, also one that takes no input, and as it
// leaves them.
unsigned long pointerMoves();

}  // namespace ws

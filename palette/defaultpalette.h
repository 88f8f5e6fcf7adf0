#pragma once
// The palette a new scene starts with, and the re-basing of a loaded vector
// level on the scene palette.
#include <map>

class TVectorPalette;
class TXshLevel;

// A new palette (the caller takes its only reference): style 0 on page
// "colors", 20 transparent, then white (21, the background), black (22, the
// default drawing colour) and the other plain colours on "colors", the
// textures and patterns of the style libraries under the root folder when
// they are there, and the sketch styles 10 to 12 on "sketches".
TVectorPalette *createDefaultPalette();

// Gives the level's core-library level the scene palette and copies onto
// page "colors" of the scene palette every style its drawings use that the
// map does not hold yet (ids 0 and 10 to 20 keep their id), recording old
// id -> new id in the map and renumbering the drawings. A level without a
// vector palette of its own is left untouched.
void mergeLevelPalette(TXshLevel *level, TVectorPalette *scenePalette,
                       std::map<int, int> &styleMap);

/*
 * Builds the palette of a new scene and moves a level's drawings onto the scene palette. Styles
 * are appended in a fixed order, so the order of the calls decides their numbers. Textures and
 * patterns whose files are absent are skipped quietly, which makes the numbers after the plain
 * colours depend on the installation. Merging copies each style in use once and records its new
 * number in the caller's map, which carries over from drawing to drawing and from call to call.
 */
#include "defaultpalette.h"

#include <set>

#include "tcolorstyle.h"
#include "tenv.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tlevel.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshlevel.h"

namespace {

// Each row is red, green, blue, and its place fixes its style number: row i becomes style 21 + i.
// A row inserted at the front would therefore shift the background (21) and the default drawing
// colour (22).
const unsigned char PlainColors[][3] = {
    {255, 255, 255}, {0, 0, 0},       {0, 0, 0},       {255, 0, 0},     {255, 255, 0},
    {0, 255, 0},     {0, 255, 255},   {0, 0, 255},     {255, 0, 255},   {255, 255, 255},
    {230, 230, 230}, {211, 211, 211}, {193, 193, 193}, {170, 170, 170}, {160, 160, 160},
    {150, 150, 150}, {124, 124, 124}, {109, 109, 109}, {91, 91, 91},    {79, 79, 79},
    {68, 68, 68},    {51, 51, 51},    {40, 40, 40},    {20, 20, 20},    {246, 150, 121},
    {249, 173, 129}, {253, 198, 137}, {255, 247, 153}, {226, 235, 154}, {196, 223, 155},
    {163, 211, 156}, {130, 202, 156}, {122, 204, 200}, {109, 207, 246}, {117, 187, 232},
    {125, 167, 217}, {131, 147, 202}, {135, 129, 189}, {161, 134, 190}, {189, 140, 191},
    {244, 154, 193}, {245, 152, 157}, {242, 108, 79},  {246, 142, 86},  {251, 175, 93},
    {253, 210, 99},  {255, 245, 104}, {214, 228, 110}, {172, 211, 115}, {124, 197, 118},
    {60, 184, 120},  {28, 187, 180},  {0, 191, 243},   {34, 166, 223},  {68, 140, 203},
    {86, 116, 185},  {96, 92, 168},   {133, 96, 168},  {168, 100, 168}, {204, 105, 169},
    {240, 110, 170}, {242, 109, 125}, {237, 28, 36},   {242, 101, 34},  {247, 148, 29},
    {251, 195, 15},  {255, 242, 0},   {198, 220, 32},  {141, 198, 63},  {57, 181, 74},
    {0, 166, 81},    {0, 169, 157},   {0, 174, 239},   {0, 144, 214},   {0, 114, 188},
    {0, 84, 166},    {46, 49, 149},   {74, 47, 146},   {102, 45, 145},  {146, 39, 143},
    {191, 20, 142},  {236, 0, 140},   {237, 20, 91},   {158, 11, 14},   {160, 65, 13},
    {163, 98, 9},    {167, 129, 9},   {171, 160, 0},   {130, 147, 20},  {89, 133, 39},
    {25, 123, 48},   {0, 114, 54},    {0, 116, 107},   {0, 118, 163},   {0, 96, 146},
    {0, 74, 128},    {0, 52, 113},    {27, 20, 100},   {68, 14, 98},    {99, 4, 96},
    {158, 0, 93},    {158, 0, 57},    {121, 0, 0},     {123, 46, 0},    {125, 73, 0},
    {128, 98, 0},    {130, 123, 0},   {97, 113, 12},   {64, 102, 24},   {0, 94, 32},
    {0, 88, 38},     {0, 89, 82},     {0, 91, 127},    {0, 54, 99},     {0, 33, 87},
    {13, 0, 76},     {50, 0, 75},     {75, 0, 73},     {123, 0, 70},    {122, 0, 38},
};

// The root folder, or an empty path when none is set up (tests, tools).
TFilePath rootDir() {
  // Any exception counts as having no root, so the palette is still built, just without textures
  // and patterns.
  try {
    return TEnv::getRootDir();
  } catch (...) {
    return TFilePath();
  }
}

void addTextureStyle(TVectorPalette *palette, const TFilePath &root, const char *name) {
  if (root.isEmpty()) return;
  TFilePath path = root + "textures" + (std::string(name) + ".bmp");
  // A missing file adds no placeholder: without "flame", the "pool" texture takes the number
  // "flame" would have had.
  if (!TFileStatus(path).doesExist()) return;
  palette->addStyle(new TTextureStyle(path, TTextureStyle::TEXTURE_FUNCTION));
}

void addPatternStrokeStyle(TVectorPalette *palette, const TFilePath &root, const char *name) {
  if (root.isEmpty()) return;
  // The path only serves to check that the file exists; the style itself is made from the bare
  // name.
  TFilePath path = root + "library" + "custom styles" + (std::string(name) + ".pli");
  if (!TFileStatus(path).doesExist()) return;
  try {
    palette->addStyle(new TImagePatternStrokeStyle(name));
  } catch (...) {
  }
}

void addTaggedStyle(TVectorPalette *palette, int tag) {
  // A tag whose style cannot be created is left out, and the styles after it move down by one
  // number.
  try {
    palette->addStyle(TColorStyle::create(tag));
  } catch (...) {
  }
}

}  // namespace

TVectorPalette *createDefaultPalette() {
  TVectorPalette *palette = new TVectorPalette();
  palette->addStyleToPage(0, "colors");
  palette->setStyle(20, TPixelRGBM32::Transparent);
  // The first colour has to get number 21, so no style may be appended before this loop.
  for (const auto &c : PlainColors) palette->addStyle(TPixelRGBM32(c[0], c[1], c[2]));

  TFilePath root = rootDir();
  for (const char *name : {"brickwork", "flame", "pool", "woodplanks"})
    addTextureStyle(palette, root, name);
  for (int tag : {113, 120, 123, 125, 130, 138, 106, 109, 107, 1132, 1131, 1135, 1130, 1137, 1138,
                  1139, 1140, 1142})
    addTaggedStyle(palette, tag);
  for (const char *name : {"big_leaf", "fish", "flower", "orme", "grain", "footprint", "plume2",
                           "stain", "star", "halfmoon"})
    addPatternStrokeStyle(palette, root, name);

  // The sketch styles are set in fixed slots instead of being appended, so their numbers do not
  // depend on how many optional styles were found above.
  palette->addStyleToPage(10, "sketches");
  palette->setStyle(10, TPixelRGBM32(255, 128, 128));
  palette->addStyleToPage(11, "sketches");
  palette->setStyle(11, TPixelRGBM32(128, 175, 255));
  palette->addStyleToPage(12, "sketches");
  palette->setStyle(12, TPixelRGBM32(150, 255, 150));
  return palette;
}

void mergeLevelPalette(TXshLevel *xlevel, TVectorPalette *scenePalette,
                       std::map<int, int> &styleMap) {
  if (!xlevel || !scenePalette) return;
  TLevelP level = xlevel->getLevel();
  if (!level) return;
  // Holds a reference to the old palette: setPalette below replaces it in the level, while its
  // styles are still read in the loop.
  TVectorPaletteP own(dynamic_cast<TVectorPalette *>(level->getPalette()));
  if (!own) return;
  level->setPalette(scenePalette);
  for (const auto &entry : *level) {
    TVectorImageP image(entry.second);
    if (!image) continue;
    std::set<int> used;
    image->getUsedStyles(used);
    for (int id : used) {
      // These numbers mean the same in both palettes, so they get no map entry. Of the used styles
      // 0, 12 and 25, only 25 is copied.
      if (id == 0 || (id >= 10 && id <= 20)) continue;
      // A style already copied for an earlier drawing or an earlier call is reused, not added a
      // second time.
      if (styleMap.count(id)) continue;
      // A number outside the level's palette falls back to its style 4. With 30 styles, id 35 gets
      // a copy of style 4, recorded in the map under 35.
      const TColorStyle *style =
          id >= 0 && id < own->getStyleCount() ? own->getStyle(id) : own->getStyle(4);
      styleMap[id] = scenePalette->addStyle("colors", style->clone());
    }
    // Comes after the loop because every used style that has to change needs its map entry by now.
    image->reassignStyles(styleMap);
    image->setPalette(scenePalette);
  }
}

/*
 * Looks a picture up by name in one of four constant tables and hands it back as a raster laid
 * over the compiled-in pixels. The public functions only pick the table; wrap does the search and
 * keeps the rasters it has made. A name the table lacks gives an empty raster, so a caller may ask
 * for an icon a tool does not have. Tables and rasters are function-local statics, built on first
 * use and kept until exit.
 */
#include "toolicons.h"

#include <cstdint>
#include <map>

namespace {

// Splits a 0xRRGGBB number into its bytes, highest first, and makes the pixel opaque: P(0x336699)
// passes 51, 102, 153 and alpha 255.
constexpr TPixelRGBM32 P(std::uint32_t rgb) {
  return TPixelRGBM32(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff), 255);
}

#include "icons/toolicons.inc"

// Does not own the pixels. The two sizes must match the array, because wrap takes them as they
// stand and has no length to check them against.
struct Entry {
  const TPixelRGBM32 *pixels;
  int lx, ly;
};

const std::map<std::string, Entry> &toolTable() {
  static const std::map<std::string, Entry> table = {
      {"T_Fill", {iconFill, 24, 24}},
      {"T_SelectFiller", {iconSelectFiller, 24, 24}},
      {"T_Pen", {iconPen, 24, 24}},
      {"T_Arrow", {iconArrow, 24, 24}},
      {"T_ModifyThickness", {iconModifyThickness, 24, 24}},
      {"T_Text", {iconText, 24, 24}},
      {"T_ModifyStroke", {iconModifyStroke, 24, 24}},
      {"T_Bender", {iconBender, 24, 24}},
      {"T_Cutter", {iconCutter, 24, 24}},
      {"T_Eraser", {iconEraser, 24, 24}},
      {"T_Warp", {iconWarp, 24, 24}},
      {"T_Smoother", {iconSmoother, 24, 24}},
      {"T_StrokeArrow", {iconStrokeArrow, 24, 24}},
      {"T_PickStyle", {iconPickStyle, 24, 24}},
      {"T_Joiner", {iconJoiner, 24, 24}},
      {"T_Primitive", {iconPrimitive, 24, 24}},
      {"T_LevelArrow", {iconLevelArrow, 24, 24}},
      {"T_Pan", {iconPan, 24, 24}},
      {"T_Zoom", {iconZoom, 24, 24}},
      {"T_Rotate", {iconRotate, 24, 24}},
  };
  return table;
}

const std::map<std::string, Entry> &optionsTable() {
  static const std::map<std::string, Entry> table = {
      {"T_Pen", {optionsIconPen, 20, 20}},
      {"T_ModifyThickness", {optionsIconModifyThickness, 20, 20}},
      {"T_Text", {optionsIconText, 20, 20}},
      {"T_ModifyStroke", {optionsIconModifyStroke, 20, 20}},
      {"T_Eraser", {optionsIconEraser, 20, 20}},
      {"T_Warp", {optionsIconWarp, 20, 20}},
      {"T_StrokeArrow", {optionsIconStrokeArrow, 20, 20}},
      {"T_Primitive", {optionsIconPrimitive, 20, 20}},
  };
  return table;
}

// Both tables are built on the first call, whichever one is asked for. A new button needs a row in
// each, or one of its two states comes back empty.
const std::map<std::string, Entry> &vcrTable(bool pressed) {
  static const std::map<std::string, Entry> released = {
      {"T_VCR_Loop", {vcrLoop, 49, 20}},
      {"T_VCR_Play", {vcrPlay, 49, 20}},
      {"T_VCR_Pause", {vcrPause, 49, 20}},
      {"T_VCR_End", {vcrEnd, 49, 20}},
      {"T_VCR_Start", {vcrStart, 49, 20}},
      {"T_VCR_NextFrame", {vcrNextFrame, 49, 20}},
      {"T_VCR_PrevFrame", {vcrPrevFrame, 49, 20}},
      {"T_VCR_ToggleKeyframeFrame", {vcrToggleKeyframeFrame, 49, 20}},
  };
  static const std::map<std::string, Entry> down = {
      {"T_VCR_Loop", {vcrLoopPressed, 49, 20}},
      {"T_VCR_Play", {vcrPlayPressed, 49, 20}},
      {"T_VCR_Pause", {vcrPausePressed, 49, 20}},
      {"T_VCR_End", {vcrEndPressed, 49, 20}},
      {"T_VCR_Start", {vcrStartPressed, 49, 20}},
      {"T_VCR_NextFrame", {vcrNextFramePressed, 49, 20}},
      {"T_VCR_PrevFrame", {vcrPrevFramePressed, 49, 20}},
      {"T_VCR_ToggleKeyframeFrame", {vcrToggleKeyframeFramePressed, 49, 20}},
  };
  return pressed ? down : released;
}

// One shared raster per array: the pixels are wrapped, not copied.
TRaster32P wrap(const std::map<std::string, Entry> &table, const std::string &name) {
  static std::map<const TPixelRGBM32 *, TRaster32P> made;
  auto it = table.find(name);
  if (it == table.end()) return TRaster32P();
  const Entry &e = it->second;
  // For an array not seen before, the index operator inserts an empty raster, which the next line
  // fills; later calls find it filled. The key is the pixel address rather than the name, so one
  // map can serve all the tables.
  TRaster32P &raster = made[e.pixels];
  // The third argument repeats the width as the row step: rows are packed with no padding. The
  // cast only satisfies the constructor; the pixels stay constant.
  if (!raster) raster = TRaster32P(e.lx, e.ly, e.lx, const_cast<TPixelRGBM32 *>(e.pixels));
  return raster;
}

}  // namespace

TRaster32P ToolIcons::toolIcon(const std::string &toolId) { return wrap(toolTable(), toolId); }
TRaster32P ToolIcons::optionsIcon(const std::string &toolId) { return wrap(optionsTable(), toolId); }
TRaster32P ToolIcons::vcrIcon(const std::string &commandId, bool pressed) {
  return wrap(vcrTable(pressed), commandId);
}

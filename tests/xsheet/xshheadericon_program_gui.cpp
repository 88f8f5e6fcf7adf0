// The icon of the main column's header in the running program follows the
// column's first drawing after each command that changes it, with no undo
// and redo in between: the film strip's Reverse, and a dot that makes a new
// drawing above the first cell. The header's pixels are matched against
// the icon of that drawing rendered anew from the scene the program saves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "iconcache.h"
#include "texception.h"
#include "tscenemodel.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevelcolumn.h"
// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

constexpr uint32_t kCurrentRow = 0xabd3e5, kHighlight = 0xffbd81;
constexpr int kIconLx = TXshLevelColumn::IconWidth, kIconLy = TXshLevelColumn::IconHeight;

// The icon of column 1's first drawing in a saved scene, rendered in a
// child process as the header renders it: rows top first, "" when the scene
// cannot be read.
std::vector<uint32_t> freshIcon(const std::string &scenePath) {
  std::string text = inChild([&] {
    try {
      TSceneModel scene;
      scene.load(TFilePath(scenePath));
      TXsheet *sheet = scene.getXsheet();
      int r0 = 0, r1 = -1;
      if (!sheet->getColumn(1) || sheet->getColumn(1)->getRange(r0, r1) <= 0) return std::string();
      IconRef ref(sheet->getCell(r0, 1).getImage(), TDimension(kIconLx, kIconLy));
      const TRaster32P &icon = ref.getRaster();
      std::ostringstream out;
      for (int y = kIconLy - 1; y >= 0; --y)
        for (int x = 0; x < kIconLx; ++x) {
          const TPixelRGBM32 &p = icon->pixels(y)[x];
          out << (unsigned(p.r) << 16 | unsigned(p.g) << 8 | unsigned(p.b)) << ' ';
        }
      return out.str();
    } catch (const TException &) {
      return std::string();
    }
  });
  std::vector<uint32_t> pixels;
  std::istringstream in(text);
  for (uint32_t c; in >> c;) pixels.push_back(c);
  return pixels;
}

class HeaderProgram : public Program {
public:
  HeaderProgram() : Program("xshheadericon") { setenv("KOVSTUDIO_ROOT", root.c_str(), 1); }

  Window main = 0, header = 0, rows = 0, cells = 0, strip = 0;
  int stripCell = 0;
  std::string scenePath;

  // Draws frame f with f strokes in the drawing room, then finds the sheet
  // room's headers, cells and film strip.
  bool open() {
    main = startAndDraw(3, [&](Window w, int f) {
      for (int i = 0; i < f; ++i) drag(w, {{250, 150 + 40 * i}, {300, 170 + 40 * i}, {350 + 10 * f, 150 + 40 * i}});
    });
    if (!main) return false;
    waitUntil([&] {
      header = findWindow(DefaultRootWindow(d), [](const XWindowAttributes &a) { return a.height == 84 && a.width > 100; });
      strip = findWindow(DefaultRootWindow(d), [](const XWindowAttributes &a) { return a.width == 120 && a.height > 400; });
      return header && strip;
    });
    rows = sheetRows();
    cells = rows ? sheetCells(rows) : 0;
    stripCell = (120 - 10) * 3 / 4 + 1;
    return header && strip && cells;
  }

  void clickCell(int row, int col) {
    heldClick(cells, 30 + 60 * col + 30, 12 * row + 5);
    waitPixel(rows, 19, 12 * row + 5, kCurrentRow);
  }
  // Frame k of the strip clicked (with the modifier held), once its
  // highlight shows.
  void clickFrame(int k, KeySym modifier = 0) {
    if (modifier) keyDown(modifier, true);
    heldClick(strip, 60, k * stripCell + stripCell / 2);
    if (modifier) keyDown(modifier, false);
    waitPixel(strip, 22, k * stripCell + 1, kHighlight);
  }

  // Column 1's header icon as shown, rows top first (the icon sits one
  // pixel in from the header's left edge, 23 pixels above its bottom).
  std::vector<uint32_t> headerIcon() { return pixels(header, 30 + 60 + 1, 84 - 23 - kIconLy, kIconLx, kIconLy); }

  // Whether the header, once still, shows the icon of the first drawing
  // rendered anew from the scene then saved. It is read before the save,
  // which retitles the pane and so repaints it.
  bool headerShowsFirstDrawing(std::vector<uint32_t> &fresh) {
    waitStill(header, 0, 0, 400, 84);
    const std::vector<uint32_t> shown = headerIcon();
    scenePath = saveInWork(scenePath);
    fresh = scenePath.empty() ? std::vector<uint32_t>() : freshIcon(scenePath);
    return !fresh.empty() && shown == fresh;
  }

  // The screen once still, as a PNG in the folder KOV_SHOTS names, if any.
  void shot(const std::string &name) {
    if (!std::getenv("KOV_SHOTS")) return;
    waitStill(main, 0, 0, 1000, 700);
    screenshot(name);
  }
};

// Whether the strip's cell k shows the drawing whose icon was seen there.
bool stripShows(HeaderProgram &p, int k, const std::vector<uint32_t> &icon) {
  return p.pixels(p.strip, 26, k * p.stripCell + 4, 120 - 40, p.stripCell - 8) == icon;
}

TEST(SheetHeaderProgram, TheHeaderIconFollowsTheFirstDrawingWithoutUndo) {
  HeaderProgram p;
  ASSERT_NE(p.d, nullptr);
  ASSERT_TRUE(p.open()) << "no sheet room";
  std::vector<uint32_t> fresh;
  ASSERT_TRUE(p.headerShowsFirstDrawing(fresh)) << "the header does not show drawing 1 at the start";
  const std::vector<uint32_t> firstIcon = fresh;
  const std::vector<uint32_t> thirdInStrip = p.pixels(p.strip, 26, 2 * p.stripCell + 4, 120 - 40, p.stripCell - 8);
  p.shot("header-before-reverse");

  // Frames 1..3 selected in the strip and reversed from its menu (the ninth
  // entry): drawing 3 comes first.
  p.clickFrame(0);
  p.clickFrame(2, XK_Shift_L);
  p.heldClick(p.strip, 60, p.stripCell + p.stripCell / 2, 3);
  Window menu = p.popupMenu(16);
  ASSERT_TRUE(menu) << "no strip menu";
  p.heldClick(menu, 30, 8 * 20 + 10);
  ASSERT_TRUE(p.waitUntil([&] { return stripShows(p, 0, thirdInStrip); })) << "the strip was not reversed";
  p.shot("header-after-reverse");
  EXPECT_TRUE(p.headerShowsFirstDrawing(fresh)) << "the header keeps the old first drawing after Reverse";
  EXPECT_NE(fresh, firstIcon);

  // An empty row inserted above the cells, then a dot in it: a new drawing
  // comes first.
  p.clickCell(0, 1);
  p.key(XK_Insert);
  p.clickCell(0, 1);
  const std::vector<uint32_t> beforeDot = p.headerIcon();
  p.heldClick(p.main, 230, 300);
  ASSERT_TRUE(p.waitUntil([&] { return darkIn(p.d, p.main, 220, 290, 20, 20) > 0; })) << "no dot shown";
  p.shot("header-after-dot");
  EXPECT_TRUE(p.headerShowsFirstDrawing(fresh)) << "the header keeps the old picture after the dot";
  EXPECT_NE(fresh, beforeDot);

  // A line drawn into that first drawing, with nothing clicked between:
  // the header follows the stroke.
  const std::vector<uint32_t> dotOnly = fresh;
  p.drag(p.main, {{250, 330}, {280, 345}, {310, 330}});
  ASSERT_TRUE(p.waitUntil([&] { return darkIn(p.d, p.main, 270, 325, 20, 25) > 0; })) << "no line shown";
  p.shot("header-after-line");
  EXPECT_TRUE(p.headerShowsFirstDrawing(fresh)) << "the header lags the line drawn into the first drawing";
  EXPECT_NE(fresh, dotOnly);
  EXPECT_TRUE(p.messageKeys().empty()) << p.lastMessage();
}

}  // namespace

// The fingerprint of the viewer's stage picture: every input of the picture
// changes it, and coming back to a picture seen before gives it again.
#include "viewerfingerprint.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>

#include "drawings.h"
#include "stagetestutil.h"
#include "trasterimage.h"
#include "tvembaimage.h"
#include "txshcolumn.h"

namespace {

using namespace stagetest;

// A sheet of three rows with a raster, a vector and a colour-mapped column, plus the inputs that
// point at it. The images stay members so that a case can edit one in place after its cell is set
// and take the fingerprint again.
struct Fixture {
  TXsheetP sheet = new TXsheet();
  Level vector{L"V"}, raster{L"R"}, cm{L"C"};
  Drawing drawing;
  TRasterImageP rasterImage = new TRasterImage(TRaster32P(4, 4));
  TVembaImageP cmImage = new TVembaImage(4, 4);
  TStagePictureInputs in;

  Fixture() {
    drawing.fillPolygon(square(TPointD(0, 0), 20), drawing.style(TPixelRGBM32(0, 200, 0)), 1, 1);
    vector.add(1, drawing.image.getPointer());
    vector.add(2, new TVectorImage());
    raster.add(1, rasterImage.getPointer());
    cm.add(1, cmImage.getPointer());
    for (int r = 0; r < 3; ++r) {
      sheet->setCell(r, 0, raster.cell(1));
      // Row 0 gets the filled square of frame 1, rows 1 and 2 the empty frame 2, while the other
      // columns repeat one frame. Going from row 0 to row 1 changes the picture; going from 1 to 2
      // does not.
      sheet->setCell(r, 1, vector.cell(r == 0 ? 1 : 2));
      sheet->setCell(r, 2, cm.cell(1));
    }
    in.xsheet = sheet.getPointer();
    in.currentColumn = 1;
    in.size = TDimension(400, 300);
    // Corners are inclusive: 0 to 399 by 0 to 299 covers the whole 400 by 300 size. The clip case
    // narrows this to 200 columns and leaves the size alone.
    in.clip = TRect(0, 0, 399, 299);
    in.background = TPixelRGBM32::White;
  }
  std::uint64_t fingerprint() const { return stagePictureFingerprint(in); }
};

TEST(ViewerFingerprint, EveryInputChangesIt) {
  struct Case {
    const char *name;
    std::function<void(Fixture &)> change;
  } cases[] = {
      {"row", [](Fixture &f) { f.in.row = 1; }},
      {"stroke added", [](Fixture &f) { f.drawing.line({{0, 0}, {10, 10}}, 1, 2); }},
      {"stroke edited",
       [](Fixture &f) {
         TStroke *s = f.drawing.image->getStroke(0);
         // Adding 1 to x moves the point whatever its y and thickness were.
         s->setControlPoint(0, TThickPoint(s->getControlPoint(0).x + 1, 0, 1));
       }},
      {"stroke style", [](Fixture &f) { f.drawing.image->getStroke(0)->setStyle(2); }},
      {"region filled", [](Fixture &f) { f.drawing.image->fill(TPointD(0, 0), 1); }},
      {"palette colour", [](Fixture &f) { f.drawing.palette->setStyle(1, TPixelRGBM32(9, 9, 9)); }},
      {"placement", [](Fixture &f) { place(f.sheet.getPointer(), TPegbarId::getColumnId(1), 5, 0); }},
      {"depth", [](Fixture &f) { place(f.sheet.getPointer(), TPegbarId::getColumnId(1), 0, 0, 10); }},
      {"onion skin",
       [](Fixture &f) {
         f.in.row = 1;
         f.in.mask.toggleRelativeOffset(-1, true);
         f.in.mask.enable(true);
       }},
      {"mask column", [](Fixture &f) { f.sheet->setColumnStatus(0, TXshColumn::MaskMode); }},
      {"raster replaced", [](Fixture &f) { f.rasterImage->setRaster(TRaster32P(4, 4)); }},
      {"raster pixels edited", [](Fixture &f) { f.rasterImage->contentChanged(); }},
      {"colour-mapped pixels", [](Fixture &f) { f.cmImage->updateRas32(TRect(0, 0, 1, 1)); }},
      {"background", [](Fixture &f) { f.in.background = TPixelRGBM32::Black; }},
      {"view", [](Fixture &f) { f.in.view = TScale(2); }},
      {"size", [](Fixture &f) { f.in.size = TDimension(401, 300); }},
      {"clip", [](Fixture &f) { f.in.clip = TRect(0, 0, 199, 299); }},
      {"sketches", [](Fixture &f) { f.in.showSketches = true; }},
  };
  for (const Case &c : cases) {
    // A new fixture for each case keeps the changes from adding up.
    Fixture f;
    const std::uint64_t before = f.fingerprint();
    // Nothing has changed yet, so the value must hold; otherwise one that differed on every call
    // would pass the check after the change.
    EXPECT_EQ(f.fingerprint(), before) << c.name;
    c.change(f);
    EXPECT_NE(f.fingerprint(), before) << c.name;
  }
}

TEST(ViewerFingerprint, ReturningToARowSeenGivesItAgain) {
  Fixture f;
  const std::uint64_t row0 = f.fingerprint();
  f.in.row = 1;
  const std::uint64_t row1 = f.fingerprint();
  f.in.row = 2;
  // Rows 1 and 2 show the same cells: the same picture.
  EXPECT_EQ(f.fingerprint(), row1);
  f.in.row = 0;
  // The value must follow from the inputs alone, not from the rows asked for in between.
  EXPECT_EQ(f.fingerprint(), row0);
  // Without this, a fingerprint that ignored the row would pass the checks above.
  EXPECT_NE(row0, row1);
}

TEST(ViewerFingerprint, LevelFrameAndSceneDiffer) {
  Fixture f;
  const std::uint64_t scene = f.fingerprint();
  // The row stays 0, where the sheet shows this level's frame 1 too, yet the level viewed by
  // itself must differ from the scene.
  f.in.level = f.vector.xl.getPointer();
  f.in.levelFrame = TFrameId(1);
  const std::uint64_t frame1 = f.fingerprint();
  EXPECT_NE(frame1, scene);
  // The level stays set, so the difference comes from the frame alone.
  f.in.levelFrame = TFrameId(2);
  EXPECT_NE(f.fingerprint(), frame1);
}

}  // namespace

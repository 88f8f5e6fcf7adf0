// Vector drawings rendered offscreen and compared with stored pictures
// (tests/data/vmbcore/*.pam; KOV_UPDATE_REFERENCES=1 rewrites them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "testpaths.h"
#include "tcolorstyle.h"
#include "tgl.h"
#include "timagewriter.h"
#include "tpli.h"
#include "tofflinegl.h"
#include "trasterimage.h"
#include "tstencilcontrol.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

namespace {

// Each channel within `tolerance`.
bool near(const TPixelRGBM32 &a, const TPixelRGBM32 &b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.m - b.m) <= tolerance;
}

// A stroke through points (joined by straight chunks), constant thickness.
TStroke *polyline(const std::vector<TPointD> &pts, double thick, bool closed = false) {
  std::vector<TThickPoint> cps;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) cps.push_back(TThickPoint(0.5 * (pts[i - 1] + pts[i]), thick));
    cps.push_back(TThickPoint(pts[i], thick));
  }
  if (closed) {
    cps.push_back(TThickPoint(0.5 * (pts.back() + pts.front()), thick));
    cps.push_back(TThickPoint(pts.front(), thick));
  }
  TStroke *s = new TStroke(cps);
  if (closed) s->setSelfLoop(true);
  return s;
}

TStroke *circle(TPointD c, double r, double thick, int chunks = 8) {
  std::vector<TThickPoint> cps;
  double h = M_PI / chunks;
  for (int i = 0; i <= 2 * chunks; ++i) {
    double k = (i % 2) ? r / std::cos(h) : r;
    cps.push_back(TThickPoint(c.x + k * std::cos(i * h), c.y + k * std::sin(i * h), thick));
  }
  TStroke *s = new TStroke(cps);
  s->setSelfLoop(true);
  return s;
}

struct Drawing {
  TVectorPaletteP palette = new TVectorPalette();
  TVectorImageP image = new TVectorImage();
  int red, blue, green, black;
  Drawing() {
    red = palette->addStyle(TPixelRGBM32(220, 30, 30));
    blue = palette->addStyle(TPixelRGBM32(40, 60, 200));
    green = palette->addStyle(TPixelRGBM32(20, 160, 60));
    black = palette->addStyle(TPixelRGBM32::Black);
    image->setPalette(palette.getPointer());
  }
  TStroke *add(TStroke *s, int style) {
    s->setStyle(style);
    image->addStroke(s);
    return s;
  }
};

// A green square cut in two by a thick red curve with round ends; the part
// above the curve filled blue around a green ring whose hole stays unfilled;
// a black hairline below.
Drawing referenceDrawing() {
  Drawing d;
  d.add(polyline({{-30, -30}, {30, -30}, {30, 30}, {-30, 30}}, 1.5, true), d.green);
  d.add(circle({0, 8}, 10, 1), d.green);
  d.add(new TStroke({TThickPoint(-40, 35, 2), TThickPoint(0, -60, 6), TThickPoint(40, 35, 2)}),
        d.red);
  d.add(polyline({{-44, -44}, {44, -40}}, 0), d.black);
  d.image->findRegions();
  d.image->fill(TPointD(25, 25), d.blue);
  return d;
}

std::string referencePath(const std::string &name) {
  return kovtest::dataDir() + "/vmbcore/" + name + ".pam";
}

// Compares with the stored picture (premultiplied BGRM pixels written as
// RGB_ALPHA rows top first); rewrites it when asked to.
void expectMatchesReference(const TRaster32P &ras, const std::string &name) {
  const int lx = ras->getLx(), ly = ras->getLy();
  if (std::getenv("KOV_UPDATE_REFERENCES")) {
    std::ofstream out(referencePath(name), std::ios::binary);
    out << "P7\nWIDTH " << lx << "\nHEIGHT " << ly
        << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = ly - 1; y >= 0; --y)
      for (int x = 0; x < lx; ++x) {
        const TPixelRGBM32 &p = ras->pixels(y)[x];
        out.put(char(p.r)).put(char(p.g)).put(char(p.b)).put(char(p.m));
      }
    return;
  }
  std::ifstream in(referencePath(name), std::ios::binary);
  ASSERT_TRUE(in) << "no reference picture " << referencePath(name);
  std::string line, header;
  while (std::getline(in, line) && line != "ENDHDR") header += line + "\n";
  std::ostringstream size;
  size << "WIDTH " << lx << "\nHEIGHT " << ly << "\n";
  ASSERT_NE(header.find(size.str()), std::string::npos) << header;
  int off = 0, worst = 0;
  for (int y = ly - 1; y >= 0; --y)
    for (int x = 0; x < lx; ++x) {
      unsigned char e[4];
      in.read(reinterpret_cast<char *>(e), 4);
      const TPixelRGBM32 &p = ras->pixels(y)[x];
      int d = std::max({std::abs(p.r - e[0]), std::abs(p.g - e[1]), std::abs(p.b - e[2]),
                        std::abs(p.m - e[3])});
      worst = std::max(worst, d);
      off += d > 24;
    }
  // Edge pixels may differ a little between renderers; shapes may not.
  EXPECT_LE(off, lx * ly / 200) << name << ": worst difference " << worst;
}

TRaster32P render(const TImageP &image, TVectorPalette *palette, TDimension size,
                  const TAffine &aff, TPixelRGBM32 background = TPixelRGBM32::Transparent) {
  TOfflineGL gl(size);
  gl.clear(background);
  TVectorRenderData rd(nullptr, palette, aff, TRect(), false, false, false, true);
  gl.draw(image, rd, false);
  return gl.getRaster()->clone();
}

const TAffine kCentre96 = TTranslation(48, 48);

}  // namespace

TEST(TglDraw, StrokesAndFillsMatchTheReference) {
  Drawing d = referenceDrawing();
  TRaster32P ras = render(d.image, d.palette.getPointer(), TDimension(96, 96), kCentre96);
  expectMatchesReference(ras, "strokes_and_fill");

  auto at = [&](double x, double y) { return ras->pixels(int(y + 48))[int(x + 48)]; };
  EXPECT_EQ(at(20, 20), TPixelRGBM32(40, 60, 200));    // the blue fill
  EXPECT_EQ(at(0, 8).m, 0);                            // the ring's hole: not filled
  EXPECT_TRUE(near(at(0, -2.5), TPixelRGBM32(20, 160, 60), 16));  // the green ring
  EXPECT_EQ(at(0, -13), TPixelRGBM32(220, 30, 30));    // the red curve's lowest point
  EXPECT_EQ(at(0, -25).m, 0);                          // below the curve: not filled
  EXPECT_EQ(at(-45, 20).m, 0);
}

TEST(TglDraw, CoverageGoesToTheMatteAndColoursArePremultiplied) {
  Drawing d = referenceDrawing();
  TRaster32P ras = render(d.image, d.palette.getPointer(), TDimension(96, 96), kCentre96);
  int partial = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      const TPixelRGBM32 &p = ras->pixels(y)[x];
      ASSERT_LE(std::max({p.r, p.g, p.b}), p.m) << x << "," << y;
      partial += p.m > 0 && p.m < 255;
    }
  EXPECT_GT(partial, 50);  // smoothed edges
}

TEST(TglDraw, TextureFillsTileTheirPictureAndMatchTheReference) {
  // An 8 x 8 picture: orange on its left half, transparent on its right.
  TRaster32P picture(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      picture->pixels(y)[x] = x < 4 ? TPixelRGBM32(250, 150, 0) : TPixelRGBM32::Transparent;
  TFilePath path(kovtest::makeTempDir() + "/stripes.png");
  TImageWriter::save(path, TRasterP(picture));

  Drawing d;
  int texture = d.palette->addStyle(new TTextureStyle(path));
  d.add(polyline({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}, 1, true), d.black);
  d.image->findRegions();
  d.image->fill(TPointD(0, 0), texture);
  // A texture style along a stroke paints its main colour.
  d.add(polyline({{-20, -26}, {20, -26}}, 2), texture);
  TRaster32P ras = render(d.image, d.palette.getPointer(), TDimension(64, 64),
                          TTranslation(32, 32), TPixelRGBM32::White);
  expectMatchesReference(ras, "texture_fill");
  // One texel a unit, the picture's origin at the image's: stripes 4 wide.
  EXPECT_EQ(ras->pixels(32)[32 + 1], TPixelRGBM32(250, 150, 0));
  EXPECT_EQ(ras->pixels(32)[32 + 6], TPixelRGBM32::White);
  EXPECT_EQ(ras->pixels(40)[32 + 9], TPixelRGBM32(250, 150, 0));
  EXPECT_EQ(ras->pixels(32 - 26)[32], d.palette->getStyle(texture)->getMainColor());

  // A picture that cannot be read: the fill takes the style's main colour.
  Drawing missing;
  int none = missing.palette->addStyle(new TTextureStyle(TFilePath("/no/such/picture.png")));
  missing.add(polyline({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}, 1, true), missing.black);
  missing.image->findRegions();
  missing.image->fill(TPointD(0, 0), none);
  ras = render(missing.image, missing.palette.getPointer(), TDimension(64, 64),
               TTranslation(32, 32));
  EXPECT_EQ(ras->pixels(32)[32], missing.palette->getStyle(none)->getMainColor());
}

// A straight and a curved stroke drawn with red squares along them, 4 units
// apart (the pattern's drawing saved as a level under a new root folder).
Drawing patternStrokes() {
  // The pattern: a square filled red in a drawing with its own palette.
  Drawing pattern;
  pattern.add(polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.5, true), pattern.red);
  pattern.image->findRegions();
  pattern.image->fill(TPointD(5, 5), pattern.red);
  std::string dir = kovtest::makeTempDir();
  TPliLevel level;
  level.palette = pattern.palette;
  level.frames.push_back({TFrameId(1), pattern.image});
  TPli::save(TFilePath(dir + "/squares.pli"), level);
  TImagePatternStrokeStyle::m_rootDir = TFilePath(dir);

  Drawing d;
  auto *style = new TImagePatternStrokeStyle("squares");
  style->setParamValue(0, 4);  // 4 units between copies
  int squares = d.palette->addStyle(style);
  d.add(polyline({{-40, 0}, {40, 0}}, 4), squares);
  d.add(new TStroke({TThickPoint(-40, 30, 3), TThickPoint(0, 0, 3), TThickPoint(40, 30, 3)}),
        squares);
  return d;
}

TEST(TglDraw, PatternStrokesRepeatTheirDrawingAlongTheStroke) {
  Drawing d = patternStrokes();
  TRaster32P ras = render(d.image, d.palette.getPointer(), TDimension(96, 64),
                          TTranslation(48, 20), TPixelRGBM32::White);
  expectMatchesReference(ras, "pattern_stroke");
  // Along the straight stroke: red squares 8 units wide with white gaps.
  int reds = 0, gaps = 0;
  bool wasRed = false;
  for (int x = 8; x < 88; ++x) {
    bool red = ras->pixels(20)[x].r > 200 && ras->pixels(20)[x].g < 100;
    reds += red && !wasRed;
    gaps += !red && wasRed;
    wasRed = red;
  }
  EXPECT_GE(reds, 6);
  EXPECT_GE(gaps, 5);
  EXPECT_EQ(ras->pixels(20 + 6)[48], TPixelRGBM32::White);  // no taller than the stroke
}

// Every level of the attribute stack ever reached costs the driver a block
// of a few MB in each context: a drawing takes one level, whatever its
// strokes, and draws the same with only one level left.
TEST(TglDraw, ADrawingTakesOneLevelOfTheAttributeStack) {
  Drawing d = patternStrokes();
  const TDimension size(96, 64);
  TRaster32P plain = render(d.image, d.palette.getPointer(), size, TTranslation(48, 20),
                           TPixelRGBM32::White);
  TOfflineGL gl(size);
  gl.clear(TPixelRGBM32::White);
  gl.makeCurrent();
  gl.initMatrix();
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint most = 0;
  glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &most);
  ASSERT_GT(most, 1);
  for (int i = 1; i < most; ++i) glPushAttrib(GL_CURRENT_BIT);
  tglDraw(TVectorRenderData(nullptr, d.palette.getPointer(), TTranslation(48, 20), TRect(), false,
                            false, false, true),
          d.image.getPointer());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GLint depth = 0;
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, most - 1);
  while (depth-- > 0) glPopAttrib();
  TRaster32P full = gl.getRaster();
  int differ = 0;
  for (int y = 0; y < size.ly; ++y)
    for (int x = 0; x < size.lx; ++x) differ += full->pixels(y)[x] != plain->pixels(y)[x];
  EXPECT_EQ(differ, 0);
}

TEST(TglDraw, AffineClipSketchesAndColourFunction) {
  Drawing d;
  d.add(polyline({{-10, 0}, {10, 0}}, 3), d.red);
  TStroke *sketch = d.add(polyline({{-10, 8}, {10, 8}}, 2), d.black);
  sketch->setStyle(12);
  d.palette->setStyle(12, TPixelRGBM32(0, 0, 255));
  TOfflineGL gl(TDimension(64, 64));
  auto draw = [&](const TVectorRenderData &rd) {
    gl.clear(TPixelRGBM32::Transparent);
    gl.draw(d.image, rd, false);
    return gl.getRaster();
  };
  // Scaled by 2 about the centre.
  TAffine aff = TTranslation(32, 32) * TScale(2);
  TRaster32P ras = draw(TVectorRenderData(nullptr, d.palette.getPointer(), aff, TRect()));
  EXPECT_EQ(ras->pixels(32)[12].r, 220);  // x = -10 * 2
  EXPECT_EQ(ras->pixels(32)[9].r, 220);   // the round end: 6 pixels beyond
  EXPECT_EQ(ras->pixels(32)[4].m, 0);
  EXPECT_EQ(ras->pixels(48)[32].m, 0);  // the sketch stroke is hidden
  ras = draw(TVectorRenderData(nullptr, d.palette.getPointer(), aff, TRect(), false, false, true));
  EXPECT_EQ(ras->pixels(48)[32].b, 255);
  // Clipped to the right half of the buffer.
  ras = draw(TVectorRenderData(nullptr, d.palette.getPointer(), aff, TRect(32, 0, 63, 63)));
  EXPECT_EQ(ras->pixels(32)[20].m, 0);
  EXPECT_EQ(ras->pixels(32)[44].r, 220);
  // Faded half-way to white.
  TColorFaderRGB fader(TPixelRGBM32::White, 0.5);
  ras = draw(TVectorRenderData(&fader, d.palette.getPointer(), aff, TRect()));
  EXPECT_NEAR(ras->pixels(32)[32].g, 142, 1);  // (30 + 255) / 2
}

TEST(TColorFaderRGB, MovesTowardsTheColourKeepingTheMatte) {
  TColorFaderRGB fader(TPixelRGBM32(255, 0, 100), 0.25);
  EXPECT_EQ(fader(TPixelRGBM32(55, 200, 100, 77)), TPixelRGBM32(105, 150, 100, 77));
  EXPECT_EQ(TColorFaderRGB(TPixelRGBM32::White, 0)(TPixelRGBM32::Black), TPixelRGBM32::Black);
  EXPECT_EQ(TColorFaderRGB(TPixelRGBM32::White, 1)(TPixelRGBM32::Black), TPixelRGBM32::White);
}

TEST(TglDraw, StencilMaskOfADrawingMatchesTheReference) {
  // A disk drawn as the mask; the reference drawing shows only inside it.
  Drawing mask;
  mask.add(circle({20, 20}, 30, 0), mask.black);
  mask.image->findRegions();
  mask.image->fill(TPointD(20, 20), mask.black);
  Drawing d = referenceDrawing();

  TOfflineGL gl(TDimension(96, 96));
  gl.clear(TPixelRGBM32::White);
  gl.initMatrix();
  TStencilControl *stencil = TStencilControl::instance();
  stencil->beginMask();
  tglDrawMask(TVectorRenderData(nullptr, mask.palette.getPointer(), kCentre96, TRect()),
              mask.image.getPointer());
  stencil->endMask();
  stencil->enableMask(TStencilControl::SHOW_INSIDE);
  tglDraw(TVectorRenderData(nullptr, d.palette.getPointer(), kCentre96, TRect()),
          d.image.getPointer());
  stencil->disableMask();
  TRaster32P ras = gl.getRaster();
  expectMatchesReference(ras, "stencil_mask");
  EXPECT_EQ(ras->pixels(48 - 20)[48 - 20], TPixelRGBM32::White);  // outside the disk
  EXPECT_EQ(ras->pixels(48 + 20)[48 + 20], TPixelRGBM32(40, 60, 200));
}

TEST(TglDraw, RasterImagesAreDrawnAsTexturedQuads) {
  TRaster32P raster(4, 2);
  raster->fill(TPixelRGBM32(0, 0, 128, 128));  // half-transparent blue, premultiplied
  raster->pixels(1)[3] = TPixelRGBM32::Red;
  TRasterImageP image(new TRasterImage(raster));
  image->setDpi(50, 50);  // two units a pixel: 8 x 4 units
  TRaster32P ras = render(image, nullptr, TDimension(16, 16), TTranslation(8, 8),
                          TPixelRGBM32::White);
  EXPECT_EQ(ras->pixels(7)[5], TPixelRGBM32(127, 127, 255));  // blue over white
  EXPECT_EQ(ras->pixels(9)[11], TPixelRGBM32::Red);
  EXPECT_EQ(ras->pixels(1)[1], TPixelRGBM32::White);
}

TEST(TglDraw, DrawsNothingForNothing) {
  TOfflineGL gl(TDimension(8, 8));
  gl.clear(TPixelRGBM32::Transparent);
  gl.initMatrix();
  TVectorRenderData rd(nullptr, nullptr, TAffine(), TRect());
  tglDraw(rd, static_cast<const TVectorImage *>(nullptr));
  tglDraw(rd, static_cast<const TStroke *>(nullptr));
  TVectorImageP empty(new TVectorImage());
  gl.draw(empty, rd);
  gl.draw(TImageP(), rd);
  TRaster32P ras = gl.getRaster();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(ras->pixels(y)[x].m, 0);
}

TEST(TglDraw, ThickStrokesHaveRoundEndsAndRoundJoinsAtCorners) {
  Drawing d;
  d.add(polyline({{-30, 20}, {0, -10}, {30, 20}}, 6), d.red);
  TOfflineGL gl(TDimension(96, 96));
  gl.clear(TPixelRGBM32::Transparent);
  gl.draw(d.image, TVectorRenderData(nullptr, d.palette.getPointer(), kCentre96, TRect(),
                                     false, false, false, false));
  TRaster32P ras = gl.getRaster();
  auto covered = [&](TPointD p) { return ras->pixels(int(p.y + 48))[int(p.x + 48)].m == 255; };
  const TPointD corner(0, -10), out(0, -1), start(-30, 20), end(30, 20);
  const TPointD along = (1 / std::sqrt(2.0)) * TPointD(1, 1);
  // Beyond the corner's chord, within the half-width: only a round join covers it.
  EXPECT_TRUE(covered(corner + 5 * out));
  EXPECT_FALSE(covered(corner + 7.5 * out));
  EXPECT_TRUE(covered(end + 5 * along));
  EXPECT_FALSE(covered(end + 7.5 * along));
  EXPECT_TRUE(covered(start + 5 * TPointD(-along.x, along.y)));
  EXPECT_FALSE(covered(start + 7.5 * TPointD(-along.x, along.y)));
}

// Drawings are kept as triangles between paints: every kind of change shows
// at the next paint, as it does on a copy drawn for the first time.
TEST(TglDraw, RepaintsShowEveryChangeOfTheDrawing) {
  Drawing d = referenceDrawing();
  auto at = [](const TRaster32P &ras, double x, double y) {
    return ras->pixels(int(y + 48))[int(x + 48)];
  };
  auto paint = [&](const TVectorImageP &image) {
    return render(image, d.palette.getPointer(), TDimension(96, 96), kCentre96);
  };
  auto expectSameAsACopy = [&](const char *what) {
    TRaster32P kept = paint(d.image), fresh = paint(TVectorImageP(d.image->clone()));
    int differ = 0;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) differ += !(kept->pixels(y)[x] == fresh->pixels(y)[x]);
    EXPECT_EQ(differ, 0) << what;
    return kept;
  };
  EXPECT_EQ(at(expectSameAsACopy("first paint"), 20, 20), TPixelRGBM32(40, 60, 200));
  EXPECT_EQ(at(expectSameAsACopy("repaint"), 20, 20), TPixelRGBM32(40, 60, 200));

  d.palette->setStyle(d.blue, TPixelRGBM32(200, 200, 0));
  EXPECT_EQ(at(expectSameAsACopy("style colour"), 20, 20), TPixelRGBM32(200, 200, 0));
  // Fills smooth their edges again where the outline stops hiding them.
  d.palette->setStyle(d.green, TPixelRGBM32(20, 160, 60, 128));
  expectSameAsACopy("translucent outline");
  d.palette->setStyle(d.green, TPixelRGBM32(20, 160, 60));
  d.image->fill(TPointD(20, 20), d.red);
  EXPECT_EQ(at(expectSameAsACopy("fill"), 20, 20), TPixelRGBM32(220, 30, 30));
  // The hairline covers its pixels in part: the colour shows in the ratio.
  auto yellow = [](const TPixelRGBM32 &p) { return p.m > 100 && p.r == p.g && p.b == 0; };
  d.image->getStroke(3)->setStyle(d.blue);
  EXPECT_TRUE(yellow(at(expectSameAsACopy("stroke style"), 0, -42)));
  // Moved in place, without telling the image.
  d.image->getStroke(3)->transform(TTranslation(0, 10));
  TRaster32P ras = expectSameAsACopy("moved stroke");
  EXPECT_EQ(at(ras, 0, -42).m, 0);
  EXPECT_TRUE(yellow(at(ras, -40, -34)));
  // Regions redone.
  d.image->deleteStroke(2);
  expectSameAsACopy("deleted stroke");
  // A stroke drawn across the fills: the kept parts are reused around it.
  d.image->addStroke(polyline({TPointD(-44, 2), TPointD(44, 12)}, 1.5));
  expectSameAsACopy("added stroke");
  d.image->deleteStroke(d.image->getStrokeCount() - 1);
  expectSameAsACopy("added stroke undone");
}

// A fill whose outline stroke is hidden (a sketch): smoothed outside its
// edges and around the holes, full inside.
TEST(TglDraw, SmoothedFillsFadeOutsideTheirEdges) {
  Drawing d;
  d.add(polyline({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}, 1, true), d.black);
  d.add(polyline({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, 1, true), d.black);
  d.image->findRegions();
  d.image->fill(TPointD(10, 10), d.red);
  d.image->getStroke(0)->setStyle(12);
  d.image->getStroke(1)->setStyle(12);
  TRaster32P ras = render(d.image, d.palette.getPointer(), TDimension(96, 96), kCentre96);
  auto matte = [&](int x, int y) { return int(ras->pixels(y + 48)[x + 48].m); };
  EXPECT_EQ(matte(-20, 0), 255);  // the pixel just inside the left edge
  EXPECT_GT(matte(-21, 0), 0);    // half a pixel outside
  EXPECT_LT(matte(-21, 0), 255);
  EXPECT_EQ(matte(-22, 0), 0);
  EXPECT_EQ(matte(-6, 0), 255);   // the pixel just outside the hole
  EXPECT_GT(matte(-5, 0), 0);     // half a pixel into the hole
  EXPECT_LT(matte(-5, 0), 255);
  EXPECT_EQ(matte(0, 0), 0);
}

// Smoothed strokes cover as much as their width, however they fall on the
// pixels: a column across a horizontal stroke of width 4 sums to 4 pixels,
// with partly covered pixels at edges off the pixel grid. Plain strokes are
// only full or empty.
TEST(TglDraw, SmoothedStrokesCoverTheirWidth) {
  for (double offset : {0.0, 0.25, 0.5, 0.8}) {
    for (bool smooth : {true, false}) {
      Drawing d;
      d.add(polyline({{-40, offset}, {40, offset}}, 2), d.black);
      TOfflineGL gl(TDimension(96, 96));
      gl.clear(TPixelRGBM32::Transparent);
      gl.draw(d.image, TVectorRenderData(nullptr, d.palette.getPointer(), kCentre96, TRect(),
                                         false, false, false, smooth));
      TRaster32P ras = gl.getRaster();
      double sum = 0;
      int partial = 0;
      for (int y = 0; y < 96; ++y) {
        int m = ras->pixels(y)[48].m;
        sum += m / 255.0;
        partial += m > 0 && m < 255;
      }
      SCOPED_TRACE(testing::Message() << "offset " << offset << (smooth ? " smoothed" : " plain"));
      EXPECT_NEAR(sum, 4.0, smooth ? 0.05 : 1.0);
      if (smooth) EXPECT_EQ(partial, offset == 0.0 ? 0 : 2);
      else EXPECT_EQ(partial, 0);
    }
  }
}

// Large drawings are built on several threads: the pieces keep their order
// and colours. Cells that don't touch one another look the same drawn as
// one drawing of 1,200 parts or as four drawings small enough to be built
// on one thread.
TEST(TglDraw, LargeDrawingsLookTheSameAsTheirPartsDrawnApart) {
  TVectorPaletteP palette = new TVectorPalette();
  int styles[4];
  for (int i = 0; i < 4; ++i)
    styles[i] = palette->addStyle(TPixelRGBM32(60 * i, 200 - 40 * i, 50 + 50 * i));
  auto cells = [&](int from, int to) {
    TVectorImageP image = new TVectorImage();
    image->setPalette(palette.getPointer());
    for (int cell = from; cell < to; ++cell) {
      const TPointD c((cell % 20) * 12 + 6, (cell / 20) * 12 + 6);
      image->addStroke(circle(c, 3, 0.8, 4));
      image->getStroke(image->getStrokeCount() - 1)->setStyle(styles[cell % 4]);
      image->addStroke(polyline({c + TPointD(-4.5, -4.5), c + TPointD(4.5, -4)}, 0.6));
      image->getStroke(image->getStrokeCount() - 1)->setStyle(styles[(cell + 1) % 4]);
    }
    image->findRegions();
    for (int cell = from; cell < to; ++cell)
      image->fill(TPointD((cell % 20) * 12 + 6, (cell / 20) * 12 + 6), styles[(cell + 2) % 4]);
    return image;
  };
  const TVectorRenderData rd(nullptr, palette.getPointer(), TAffine(), TRect(), false, false,
                             false, true);
  const TVectorImageP one = cells(0, 400);
  std::vector<TVectorImageP> four;
  for (int quarter = 0; quarter < 4; ++quarter)
    four.push_back(cells(100 * quarter, 100 * (quarter + 1)));
  // Drawn again after a colour change, the kept triangles are recoloured.
  for (const char *paint : {"first paint", "recoloured"}) {
    SCOPED_TRACE(paint);
    TOfflineGL whole(TDimension(240, 240)), apart(TDimension(240, 240));
    whole.clear(TPixelRGBM32::White);
    whole.draw(one, rd);
    apart.clear(TPixelRGBM32::White);
    for (const TVectorImageP &image : four) apart.draw(image, rd);
    TRaster32P a = whole.getRaster(), b = apart.getRaster();
    int differ = 0, inked = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 240; ++x) {
        differ += !(a->pixels(y)[x] == b->pixels(y)[x]);
        inked += !(a->pixels(y)[x] == TPixelRGBM32::White);
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 240 * 240 / 4);
    palette->setStyle(styles[1], TPixelRGBM32(250, 120, 0));
  }
}

// A large drawing keeps its triangles from paint to paint: after edits that
// leave out, add or move many of its parts, it paints as a copy drawn for
// the first time does.
TEST(TglDraw, LargeDrawingsRepaintEditsAsAFreshCopyDoes) {
  TVectorPaletteP palette = new TVectorPalette();
  int styles[4];
  for (int i = 0; i < 4; ++i)
    styles[i] = palette->addStyle(TPixelRGBM32(60 * i, 200 - 40 * i, 50 + 50 * i));
  TVectorImageP image = new TVectorImage();
  image->setPalette(palette.getPointer());
  auto centre = [](int cell) { return TPointD((cell % 20) * 12 + 6, (cell / 20) * 12 + 6); };
  for (int cell = 0; cell < 400; ++cell) {
    image->addStroke(circle(centre(cell), 3, 0.8, 4));
    image->getStroke(image->getStrokeCount() - 1)->setStyle(styles[cell % 4]);
    image->addStroke(polyline({centre(cell) + TPointD(-4.5, -4.5), centre(cell) + TPointD(4.5, -4)}, 0.6));
  }
  image->findRegions();
  for (int cell = 0; cell < 400; ++cell) image->fill(centre(cell), styles[(cell + 2) % 4]);
  const TVectorRenderData rd(nullptr, palette.getPointer(), TAffine(), TRect(), false, false,
                             false, true);
  auto paint = [&](const TVectorImageP &drawing) {
    TOfflineGL gl(TDimension(240, 240));
    gl.clear(TPixelRGBM32::White);
    gl.draw(drawing, rd);
    return gl.getRaster()->clone();
  };
  auto indices = [](int from, int to) {
    std::vector<int> list;
    for (int i = from; i < to; ++i) list.push_back(i);
    return list;
  };
  const std::pair<const char *, std::function<void()>> edits[] = {
      {"nothing", [] {}},
      {"a stroke across a row of cells",
       [&] { image->addStroke(polyline({TPointD(1, 100), TPointD(239, 104)}, 1)); }},
      // Parts left out at the front: the rest comes later in the old order.
      {"the first strokes removed", [&] { image->removeStrokes(indices(0, 90), true, true); }},
      // The same parts, far from where they were before.
      {"strokes moved to the back",
       [&] {
         std::vector<TStroke *> moved;
         image->removeStrokes(indices(0, 120), false, false, &moved);
         for (TStroke *stroke : moved) image->addStroke(stroke, false);
         image->findRegions();
       }},
      {"a stroke drawn in the fill's colour", [&] { image->getStroke(5)->setStyle(styles[3]); }},
  };
  for (const auto &[what, edit] : edits) {
    SCOPED_TRACE(what);
    paint(image);
    edit();
    TRaster32P kept = paint(image), fresh = paint(TVectorImageP(image->clone()));
    int differ = 0, inked = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 240; ++x) {
        differ += !(kept->pixels(y)[x] == fresh->pixels(y)[x]);
        inked += !(kept->pixels(y)[x] == TPixelRGBM32::White);
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 240 * 240 / 8);
  }
}

// Hairlines are a pixel wide, corners included: the pixel just beyond a
// corner, outside both edges' bands but within half a pixel of the corner,
// is covered.
TEST(TglDraw, HairlineCornersAreClosed) {
  for (bool smooth : {false, true}) {
    Drawing d;
    d.add(polyline({{-19.75, -19.75}, {20.25, -19.75}, {20.25, 20.25}, {-19.75, 20.25}}, 0, true),
          d.black);
    TOfflineGL gl(TDimension(96, 96));
    gl.clear(TPixelRGBM32::Transparent);
    gl.draw(d.image, TVectorRenderData(nullptr, d.palette.getPointer(), kCentre96, TRect(),
                                       false, false, false, smooth));
    // The pixel centred on (20.5, 20.5), 0.35 from the corner.
    const int matte = gl.getRaster()->pixels(68)[68].m;
    SCOPED_TRACE(smooth ? "smoothed" : "plain");
    if (smooth) EXPECT_GT(matte, 0);
    else EXPECT_EQ(matte, 255);
  }
}

// A smoothed ring covers its width across every chunk joint (here at the
// top, bottom, left and right), and one whose width varies, drawn in more
// pieces, is fully covered all along its middle: the pieces of the curve
// neither overlap nor leave a gap where they meet.
TEST(TglDraw, CurvedStrokesCoverTheirWidthAcrossChunkJoints) {
  Drawing d;
  d.add(circle({0, 0}, 30, 2), d.black);
  TOfflineGL gl(TDimension(96, 96));
  gl.clear(TPixelRGBM32::Transparent);
  const TVectorRenderData rd(nullptr, d.palette.getPointer(), kCentre96, TRect(), false, false,
                             false, true);
  gl.draw(d.image, rd);
  TRaster32P ras = gl.getRaster();
  auto matte = [&](int x, int y) { return ras->pixels(y + 48)[x + 48].m / 255.0; };
  double top = 0, bottom = 0, left = 0, right = 0;
  for (int k = 20; k < 40; ++k) {
    top += matte(0, k), bottom += matte(0, -k - 1);
    right += matte(k, 0), left += matte(-k - 1, 0);
  }
  for (double sum : {top, bottom, left, right}) EXPECT_NEAR(sum, 4.0, 0.1);

  Drawing uneven;
  TStroke *ring = circle({0, 0}, 30, 2);
  for (int i = 0; i < ring->getControlPointCount(); ++i) {
    TThickPoint p = ring->getControlPoint(i);
    ring->setControlPoint(i, TThickPoint(p.x, p.y, i % 2 ? 2.6 : 1.4));
  }
  uneven.add(ring, uneven.black);
  gl.clear(TPixelRGBM32::Transparent);
  gl.draw(uneven.image, rd);
  ras = gl.getRaster();
  int gaps = 0;
  for (int y = -48; y < 48; ++y)
    for (int x = -48; x < 48; ++x)
      if (std::abs(std::hypot(x + 0.5, y + 0.5) - 30) < 0.8) gaps += matte(x, y) < 1.0;
  EXPECT_EQ(gaps, 0);
}

// Chunks that go out and come back (to their start, or nearly) are drawn
// out to their tip.
TEST(TglDraw, StrokesThatTurnBackAreDrawnToTheirTip) {
  Drawing d;
  d.add(new TStroke({TThickPoint(-20, -10, 2), TThickPoint(20, -10, 2), TThickPoint(-20, -10, 2)}),
        d.black);
  d.add(new TStroke({TThickPoint(-20, 10, 2), TThickPoint(20, 10, 2), TThickPoint(-19.999, 10, 2)}),
        d.black);
  TOfflineGL gl(TDimension(96, 96));
  gl.clear(TPixelRGBM32::Transparent);
  gl.draw(d.image, TVectorRenderData(nullptr, d.palette.getPointer(), kCentre96, TRect(), false,
                                     false, false, false));
  TRaster32P ras = gl.getRaster();
  auto matte = [&](int x, int y) { return int(ras->pixels(y + 48)[x + 48].m); };
  for (int y : {-10, 10}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(matte(-10, y), 255);
    EXPECT_EQ(matte(-1, y), 255);  // the tip is at x = 0
    EXPECT_EQ(matte(3, y), 0);
  }
}

// The batched centre lines paint what one strip per stroke paints, pass by
// pass with each pass's stipple.
TEST(TglDraw, CenterlinesInOneCallMatchOneStripPerStroke) {
  std::unique_ptr<TStroke> a(polyline({{2, 2}, {60, 2}, {60, 40}}, 1)), b(circle({30, 30}, 15, 2));
  auto paint = [&](bool batched) {
    TOfflineGL gl(TDimension(64, 64));
    gl.makeCurrent();
    gl.clear(TPixelRGBM32::White);
    gl.initMatrix();
    glEnable(GL_LINE_STIPPLE);
    auto pass = [](int p) {
      glLineStipple(1, p == 0 ? 0xF0F0 : 0x0F0F);
      tglColor(p == 0 ? TPixelRGBM32::Black : TPixelRGBM32::Red);
    };
    if (batched) {
      drawStrokeCenterlines({a.get(), nullptr, b.get()}, 1, 2, pass);
    } else {
      for (int p = 0; p < 2; ++p) {
        pass(p);
        drawStrokeCenterline(*a, 1);
        drawStrokeCenterline(*b, 1);
      }
    }
    glDisable(GL_LINE_STIPPLE);
    glFinish();
    return gl.getRaster();
  };
  TRaster32P batched = paint(true), single = paint(false);
  int painted = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      EXPECT_EQ(batched->pixels(y)[x], single->pixels(y)[x]) << x << "," << y;
      painted += !(single->pixels(y)[x] == TPixelRGBM32::White);
    }
  EXPECT_GT(painted, 100);
}

// An image drawn at many scales (zoom steps, icons fitted to its bounds)
// keeps the triangles of its latest few scales only, and drawn again at
// one of them it still matches a fresh drawing; other images keep theirs.
TEST(TglDraw, AnImageKeepsTrianglesOfAFewScalesOnly) {
  tglReleaseKeptTriangles();
  Drawing d = referenceDrawing(), other = referenceDrawing();
  auto paint = [](const Drawing &drawing, double scale) {
    return render(drawing.image, drawing.palette.getPointer(), TDimension(96, 96),
                  kCentre96 * TScale(scale));
  };
  paint(other, 1);
  for (int i = 0; i < 40; ++i) paint(d, 0.5 + i * 0.0125);
  const int kept = tglKeptTriangleSets();
  EXPECT_GT(kept, 2);
  EXPECT_LE(kept, 1 + 8);
  TRaster32P again = paint(d, 0.5 + 39 * 0.0125), otherAgain = paint(other, 1);
  Drawing copy = referenceDrawing();
  TRaster32P fresh = paint(copy, 0.5 + 39 * 0.0125), otherFresh = paint(copy, 1);
  int differ = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x)
      differ += !(again->pixels(y)[x] == fresh->pixels(y)[x]) +
                !(otherAgain->pixels(y)[x] == otherFresh->pixels(y)[x]);
  EXPECT_EQ(differ, 0);
  tglReleaseKeptTriangles();
}

// A long session draws many drawings that stay open at once (the levels
// of a scene, its sheet's cells): their triangles stay within a fixed 64 MB
// whatever the machine's memory, the least recently drawn going first,
// while the drawing shown all along stays kept. The drawings are all alive
// so that none takes a dropped one's place (and kept triangles) in memory.
TEST(TglDraw, KeptTrianglesStayWithinTheirCap) {
  constexpr size_t cap = size_t(64) << 20;
  tglReleaseKeptTriangles();
  auto dots = [] {
    auto d = std::make_unique<Drawing>();
    for (int i = 0; i < 100; ++i)
      d->add(circle({double(i % 10) * 8 - 40, double(i / 10) * 8 - 40}, 3, 1), d->red);
    return d;
  };
  auto paint = [](const Drawing &d) {
    render(d.image, d.palette.getPointer(), TDimension(96, 96), kCentre96 * TScale(1000));
  };
  std::unique_ptr<Drawing> shown = dots();
  paint(*shown);
  const size_t each = tglKeptTriangleBytes();
  ASSERT_GT(each, size_t(0));
  const size_t drawn = cap + cap / 2;
  std::vector<std::unique_ptr<Drawing>> open;
  size_t most = 0;
  for (size_t bytes = 0; bytes < drawn; bytes += each) {
    open.push_back(dots());
    paint(*open.back());
    paint(*shown);
    most = std::max(most, tglKeptTriangleBytes());
    ASSERT_LE(most, cap);
  }
  // The cache did fill: past three quarters of the cap, short of all drawn.
  EXPECT_GT(most, cap - cap / 4);
  const int kept = tglKeptTriangleSets();
  EXPECT_LT(size_t(kept), drawn / each);
  paint(*shown);
  EXPECT_EQ(tglKeptTriangleSets(), kept);
  tglReleaseKeptTriangles();
  EXPECT_EQ(tglKeptTriangleBytes(), size_t(0));
}

// A drawing destroyed (a closed scene, a dropped copy, an undo record let
// go) takes its kept triangles with it; those of the others stay.
TEST(TglDraw, ADestroyedDrawingTakesItsKeptTrianglesAlong) {
  tglReleaseKeptTriangles();
  Drawing kept = referenceDrawing();
  auto paint = [](const Drawing &d, double scale) {
    render(d.image, d.palette.getPointer(), TDimension(96, 96), kCentre96 * TScale(scale));
  };
  paint(kept, 1);
  const size_t keptBytes = tglKeptTriangleBytes();
  ASSERT_GT(keptBytes, size_t(0));
  {
    Drawing gone = referenceDrawing();
    for (double scale : {0.5, 1.0, 2.0}) paint(gone, scale);
    ASSERT_EQ(tglKeptTriangleSets(), 4);
  }
  EXPECT_EQ(tglKeptTriangleSets(), 1);
  EXPECT_EQ(tglKeptTriangleBytes(), keptBytes);
  tglReleaseKeptTriangles();
}

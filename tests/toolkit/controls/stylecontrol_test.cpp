// The style editor driven through its pages and controller (no windows):
// when the palette is written and onChangeStyleParam told, the page
// window's modes, texture sizes, and the library files that are skipped.
#include "colorsliderpart.h"
#include "colorsquare.h"
#include "stylelibrarypages.h"
#include "stylepages.h"
#include "tcolorstyle.h"
#include "tstylecontrol.h"
#include "tvaluefield.h"
#include "tvectorpalette.h"

#include "tbuttonset.h"
#include "timagereader.h"
#include "timagewriter.h"
#include "tpli.h"
#include "trasterimage.h"
#include "tsystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <string>

#include "testpaths.h"

namespace {

// Has no parent and no window, so the tests call the handlers directly and read the log right
// after each call, without an event loop.
class LoggingControl final : public TStyleControl {
public:
  LoggingControl() : TStyleControl(nullptr, "styleControl") {}
  std::string log;
  void onChangeStyleParam(bool changing) override { log += changing ? "t" : "f"; }
};

// Builds the event for a direct handler call. The position is in the coordinates of the widget
// whose handler receives it.
TMouseEvent at(int x, int y) { return TMouseEvent(TPoint(x, y), 255, 1); }

// A palette holding, from id 21 on: red, a pattern-like style with two
// numbers far from 0..100 (a special style), and a texture.
TVectorPaletteP makePalette() {
  // A new palette already holds styles up to id 20, so the first style added gets 21. The tests
  // use these ids as literals, so the order of the addStyle calls must stay.
  TVectorPaletteP palette(new TVectorPalette());
  palette->addStyle(TPixelRGBM32(255, 0, 0));  // 21
  TColorStyle *special = TColorStyle::create(1130);
  // Both values are fractions, so rounding by a settings field would show up as well as a value
  // forced into another range.
  special->setParamValue(0, 7.5);
  special->setParamValue(1, 0.25);
  palette->addStyle(special);  // 22
  TRaster32P texture(4, 4);
  texture->fill(TPixelRGBM32(0, 0, 200));
  palette->addStyle(new TTextureStyle(texture, 0));  // 23
  return palette;
}

TEST(StyleControl, ShowingAStyleWritesNothingAndReportsNothing) {
  LoggingControl control;
  TVectorPaletteP palette = makePalette();
  // Showing the style fills the settings fields from its parameters. If filling a field counted as
  // an edit, the log would gain a letter or the two parameters would change.
  control.setStyle(palette.getPointer(), 22);
  EXPECT_EQ(control.log, "");
  EXPECT_EQ(palette->getStyle(22)->getParamValue(0), 7.5);
  EXPECT_EQ(palette->getStyle(22)->getParamValue(1), 0.25);
  SettingsPage *settings = control.getSettingsPage();
  EXPECT_FALSE(settings->getField(0)->isHidden());
  EXPECT_FALSE(settings->getField(1)->isHidden());
  // The style has two numbers, so fields 0 and 1 are visible and the next one is hidden.
  EXPECT_TRUE(settings->getField(2)->isHidden());
  EXPECT_EQ(settings->getField(0)->getValue(), 7.5);
  // A texture (one number, an empty range) after it: no report either.
  control.setStyle(palette.getPointer(), 23);
  EXPECT_EQ(control.log, "");
  // Going from two numbers to one has to hide the field that the previous style used.
  EXPECT_TRUE(settings->getField(1)->isHidden());
  // The colour page shows the style's colour.
  control.setStyle(palette.getPointer(), 21);
  EXPECT_EQ(control.getColorPage()->getColorValue().r, 255);
  EXPECT_EQ(control.getColorPage()->getChannelSlider(0)->getBar()->getValue(), 255);
}

// The cases run in order on one control and one style, and the last one undoes the changes made by
// those before it. A case added after it would break the checks at the end.
TEST(StyleControl, ReportsEveryChangeWithTheFlagOfItsGesture) {
  LoggingControl control;
  TVectorPaletteP palette = makePalette();
  control.setStyle(palette.getPointer(), 22);
  ColorSubPage *page = control.getColorPage();
  ColorSliderPart *red = page->getChannelSlider(0)->getBar();
  red->setPlacement(TRect(0, 0, 265, 11));
  red->repaint();  // sets the marker range
  struct Case {
    const char *gesture;
    std::function<void()> run;
    std::string log;
  } cases[] = {
      {"slider press, drag, release",
       [&] {
         red->leftButtonDown(at(40, 5));
         red->leftButtonDrag(at(80, 5));
         red->leftButtonUp(at(80, 5));
       },
       "ttf"},
      {"square press, drag, release",
       [&] {
         ColorSquare *square = page->getSquare();
         // No window delivers a size here, so the test passes it on itself before the square can
         // turn positions into colours.
         square->configureNotify(TDimension(128, 128));
         square->leftButtonDown(at(10, 10));
         square->leftButtonDrag(at(20, 30));
         square->leftButtonDrag(at(20, 30));  // no move: no report
         square->leftButtonUp(at(20, 30));
       },
       "ttf"},
      {"typed channel value", [&] { page->getChannelSlider(1)->getBar()->onValueTyped(99); }, "f"},
      {"settings field drag",
       [&] {
         // The drag goes from the middle of the groove to its right end, so it changes the value.
         // The groove is read after the size is set, because its position depends on that size.
         TValueField *field = control.getSettingsPage()->getField(0);
         field->setPlacement(TRect(0, 0, 259, 19));
         field->configureNotify(TDimension(260, 20));
         TRect groove = field->getGroove();
         field->leftButtonDown(at((groove.x0 + groove.x1) / 2, 10));
         field->leftButtonDrag(at(groove.x1, 10));
         field->leftButtonUp(at(groove.x1, 10));
       },
       "ttf"},
      {"special style chosen", [&] { control.getSpecialPage()->onSelect(0); }, "f"},
      {"previous sample clicked", [&] { control.getPreviousSample()->leftButtonDown(at(3, 3)); }, "f"},
  };
  for (Case &c : cases) {
    // Clearing between the cases keeps the reports of one gesture out of the next one's check.
    control.log.clear();
    c.run();
    // A press may report once more when the value did not change: only
    // the shape of the sequence counts.
    std::string log = control.log;
    // Gestures marked "ttf" pass with any number of 't' before a single closing 'f', so "tttf" is
    // accepted too. The others must match exactly.
    if (c.log == "ttf") {
      ASSERT_GE(log.size(), 2u) << c.gesture;
      EXPECT_EQ(log.substr(0, log.size() - 1), std::string(log.size() - 1, 't')) << c.gesture;
      EXPECT_EQ(log.back(), 'f') << c.gesture;
    } else
      EXPECT_EQ(log, c.log) << c.gesture;
  }
  // The previous sample put the style shown at setStyle back.
  EXPECT_EQ(palette->getStyle(22)->getTagId(), 1130);
  EXPECT_EQ(palette->getStyle(22)->getParamValue(0), 7.5);
  EXPECT_EQ(palette->getStyle(22)->getColorParamValue(0), TPixelRGBM32(255, 255, 255));
}

TEST(StyleControl, AColourOnAStyleWithoutOneMakesItAPlainColour) {
  LoggingControl control;
  TVectorPaletteP palette = makePalette();
  control.setStyle(palette.getPointer(), 23);
  // A texture has no colour to set, so the controller has to put a new plain style in its place in
  // the palette.
  control.getController()->setColor(TPixelRGBM32(1, 2, 3), false);
  ASSERT_EQ(palette->getStyle(23)->getTagId(), TSolidColorStyle::tag);
  EXPECT_EQ(palette->getStyle(23)->getMainColor(), TPixelRGBM32(1, 2, 3));
  // These are pointer comparisons: the editor and its sample must refer to the new style object
  // that the palette now holds, not to the texture it replaced.
  EXPECT_EQ(control.getCurrentStyle(), palette->getStyle(23));
  EXPECT_EQ(control.getCurrentSample()->getStyle(), palette->getStyle(23));
  EXPECT_EQ(control.log, "f");
}

TEST(StyleControl, AnIndexOutsideThePaletteEditsAndWritesStyle4) {
  LoggingControl control;
  TVectorPaletteP palette = makePalette();
  // Ids start at 0, so the count itself is the first index past the end. The loop tries it
  // together with a negative and a far larger index.
  int count = palette->getStyleCount();
  for (int index : {-3, count, 500}) {
    control.setStyle(palette.getPointer(), index);
    // The control reports the index it was given, although the style being edited is number 4.
    EXPECT_EQ(control.getCurrentStyleIndex(), index);
    EXPECT_EQ(control.getCurrentStyle(), palette->getStyle(4));
    // Choosing item 0 replaces the style object, so the pointer check at the end of the loop shows
    // that the control followed the replacement.
    control.getSpecialPage()->onSelect(0);  // back to plain: black
    control.getController()->setParam(0, 1, false);
    // Writing to index 500 must not add styles up to that index.
    EXPECT_EQ(palette->getStyleCount(), count) << index;
    EXPECT_EQ(palette->getStyle(4), control.getCurrentStyle());
  }
}

TEST(StyleControl, WithoutAPaletteChoicesAndClicksAreIgnored) {
  LoggingControl control;
  // Each entry point that could write a style is then called without a palette: a library choice,
  // the previous sample, a colour and a number. None may report or fail, and getColor falls back
  // to black.
  control.setStyle(nullptr, 5);
  control.getSpecialPage()->onSelect(0);
  control.getPreviousSample()->leftButtonDown(at(1, 1));
  control.getController()->setColor(TPixelRGBM32::Red, true);
  control.getController()->setParam(0, 1, true);
  EXPECT_EQ(control.log, "");
  EXPECT_EQ(control.getCurrentStyle(), nullptr);
  EXPECT_EQ(control.getController()->getColor(), TPixelRGBM32::Black);
}

TEST(StyleControl, StyleZeroIsNeverReplaced) {
  LoggingControl control;
  TVectorPaletteP palette = makePalette();
  // The pointer is kept because comparing values would miss a replacement by an equal style.
  TColorStyle *none = palette->getStyle(0);
  control.setStyle(palette.getPointer(), 0);
  control.getPreviousSample()->leftButtonDown(at(3, 3));
  control.getSpecialPage()->onSelect(0);
  EXPECT_EQ(palette->getStyle(0), none);
  EXPECT_EQ(control.log, "");
}

TEST(StyleControl, ColourParametersAreSwitchedOnlyToExistingOnes) {
  LoggingControl control;
  TVectorPaletteP palette = makePalette();
  control.setStyle(palette.getPointer(), 22);  // two colours: white, black
  TStyleControl::Controller *c = control.getController();
  struct Case {
    // The index carries over from case to case. After 1 is chosen, 2 and -1 name no colour of this
    // style and leave it at 1; 0 is valid and is taken.
    int index, expected;
  } cases[] = {{1, 1}, {1, 1}, {2, 1}, {-1, 1}, {0, 0}};
  for (const Case &k : cases) {
    c->setColorParamIndex(k.index);
    EXPECT_EQ(c->getColorParamIndex(), k.expected) << k.index;
  }
  // With the second colour selected, the page must show black, and the write below must change
  // that colour and leave the first one white.
  c->setColorParamIndex(1);
  EXPECT_EQ(control.getColorPage()->getColorValue().getPixel(), TPixelRGBM32(0, 0, 0));
  c->setColor(TPixelRGBM32(9, 9, 9), false);
  EXPECT_EQ(palette->getStyle(22)->getColorParamValue(1), TPixelRGBM32(9, 9, 9));
  EXPECT_EQ(palette->getStyle(22)->getColorParamValue(0), TPixelRGBM32(255, 255, 255));
  // A plain colour has one parameter: nothing to switch to.
  control.setStyle(palette.getPointer(), 21);
  // The index was still 1 from style 22, so the 0 expected here also shows that it does not carry
  // over to a style with a single colour.
  c->setColorParamIndex(1);
  EXPECT_EQ(c->getColorParamIndex(), 0);
}

TEST(StyleEditorPages, PageWindowModeFollowsTheStyleIndex) {
  LoggingControl control;
  TVectorPaletteP palette = makePalette();
  MyTabbedWindow *window = control.getPageWindow();
  window->setPlacement(TRect(0, 0, 399, 299));
  struct Case {
    int styleIndex;
    MyTabbedWindow::Mode mode;
    int current;
  } cases[] = {
      {0, MyTabbedWindow::NoPage, -1},         {21, MyTabbedWindow::FirstPageOnly, 0},
      // Out of the empty page: back to the page shown before it.
      {0, MyTabbedWindow::NoPage, -1},         {5, MyTabbedWindow::AllPages, 0},
      {7, MyTabbedWindow::AllPages, 0},        {21, MyTabbedWindow::FirstPageOnly, 0},
      {21, MyTabbedWindow::FirstPageOnly, 0},
  };
  // The sequence matters: the rows visit the empty page twice, move between the other two modes
  // and show style 21 twice running, so each row also tests the way out of the state before it.
  for (const Case &c : cases) {
    control.setStyle(palette.getPointer(), c.styleIndex);
    EXPECT_EQ(window->getMode(), c.mode) << c.styleIndex;
    // The current index is -1 while the empty page is shown, since that page has no header.
    EXPECT_EQ(window->getCurrentIndex(), c.current) << c.styleIndex;
  }
  EXPECT_FALSE(window->getPage(0)->isHidden());
  EXPECT_TRUE(window->getEmptyPage()->isHidden());
}

TEST(StyleEditorPages, HeaderClicksOpenOnlyTheHeadersTheModeDraws) {
  LoggingControl control;
  TVectorPaletteP palette = makePalette();
  MyTabbedWindow *window = control.getPageWindow();
  window->setPlacement(TRect(0, 0, 399, 299));
  // y grows upwards, so 290 in a window of 300 rows lies in the header strip at the top.
  int y = 290;
  auto header = [](int n) { return MyTabbedWindow::headerX(n) + 20; };
  control.setStyle(palette.getPointer(), 0);  // no header
  // In this mode no header is drawn, so clicks on the five places must leave the empty page in
  // front. The point left of the first header is tried as well.
  for (int n = 0; n < 5; ++n) window->leftButtonDown(at(header(n), y));
  window->leftButtonDown(at(3, y));
  EXPECT_EQ(window->getCurrentIndex(), -1);
  EXPECT_EQ(window->getTooltipString(TPoint(header(0), y)), L"");
  control.setStyle(palette.getPointer(), 21);  // the plain colour only
  // Places 1 to 4 have no header for this style; the click and the tooltip must treat them as
  // empty space.
  for (int n = 1; n < 5; ++n) window->leftButtonDown(at(header(n), y));
  EXPECT_EQ(window->getCurrentIndex(), 0);
  EXPECT_EQ(window->getTooltipString(TPoint(header(1), y)), L"");
  EXPECT_EQ(window->getContextHelpReference(TPoint(header(0), y)), "W_StyleControl_PlainColor");
  control.setStyle(palette.getPointer(), 5);  // every header
  window->leftButtonDown(at(header(2), y));
  EXPECT_EQ(window->getCurrentIndex(), 2);
  EXPECT_EQ(window->getCurrentPage(), control.getSpecialPage());
  // Page 2 is open at this point, so the change to 0 shows that a click left of the first header
  // opens the first page.
  window->leftButtonDown(at(3, y));  // left of the first header
  EXPECT_EQ(window->getCurrentIndex(), 0);
  // Past the last header the click is ignored: the window stays on page 0 instead of going to the
  // last page.
  window->leftButtonDown(at(header(5), y));  // right of the last one
  EXPECT_EQ(window->getCurrentIndex(), 0);
  // Changing styles and pages is navigation, so it must not be reported as an edit.
  EXPECT_EQ(control.log, "");
}

TEST(StyleEditorPages, ChannelButtonsChooseTheSquaresPlaneAndTheVerticalSlider) {
  LoggingControl control;
  ColorSubPage *page = control.getColorPage();
  // Maps button numbers to channel numbers. Channel 3, alpha, has no button, so button 3 selects
  // channel 4 and button 5 selects channel 6.
  const int channels[] = {0, 1, 2, 4, 5, 6};
  for (int i = 0; i < 6; ++i) {
    page->getButtonSet()->setValue(std::to_string(i));
    EXPECT_EQ(page->getMainSlider()->getType(), channels[i]);
    EXPECT_EQ(page->getSquare()->getMode(), channels[i]);
  }
  // "7" belongs to no button, so the square keeps channel 6 from the last pass of the loop.
  page->getButtonSet()->setValue("7");
  EXPECT_EQ(page->getSquare()->getMode(), 6);
}

TEST(StyleLibraryPages, TextureSizes) {
  struct Case {
    int lx, ly, tx, ty;
  } cases[] = {{640, 480, 256, 256}, {64, 64, 64, 64}, {300, 255, 256, 128}, {3, 2, 2, 2}, {96, 96, 64, 64}};
  for (const Case &c : cases) {
    TRaster32P picture(c.lx, c.ly);
    picture->fill(TPixelRGBM32(10, 20, 30));
    TRaster32P texture = TextureSubPage::makeTexture(picture);
    ASSERT_TRUE(texture) << c.lx << "x" << c.ly;
    EXPECT_EQ(texture->getSize(), TDimension(c.tx, c.ty)) << c.lx << "x" << c.ly;
    // The picture has one colour throughout, so resizing must leave every pixel as it was and one
    // pixel is enough to check.
    EXPECT_EQ(texture->pixels(0)[0], TPixelRGBM32(10, 20, 30));
  }
  TRaster32P square(64, 64);
  // Pointers are compared, so a picture that already fits must come back as the same raster and
  // not as an equal copy.
  EXPECT_EQ(TextureSubPage::makeTexture(square).getPointer(), square.getPointer()) << "used unchanged";
  // A side of one pixel is refused, as are a raster of another pixel type and a null raster. The
  // result is a null raster that callers must test for.
  EXPECT_FALSE(TextureSubPage::makeTexture(TRaster32P(1, 100)));
  EXPECT_FALSE(TextureSubPage::makeTexture(TRaster32P(100, 1)));
  EXPECT_FALSE(TextureSubPage::makeTexture(TRasterGR8P(64, 64)));
  EXPECT_FALSE(TextureSubPage::makeTexture(TRasterP()));
}

void writeBytes(const std::string &path, const std::string &bytes) {
  // Binary mode keeps the bytes as given, and the stream closes when the function returns, so the
  // file is complete before a page reads it.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(StyleLibraryPages, BadFilesAreSkippedAndOtherTypesIgnored) {
  std::string root = kovtest::makeTempDir("stylelibrary");
  // Has to happen before the control is created and its pages load, because they look for their
  // files below this folder.
  setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
  std::string textures = root + "/textures", custom = root + "/library/custom styles";
  TSystem::mkDir(TFilePath(textures));
  TSystem::mkDir(TFilePath(custom));
  // The string table is read from the root folder too.
  TSystem::mkDir(TFilePath(root + "/languages"));
  // copyFile takes the destination first and the source second, the reverse of the std::filesystem
  // functions.
  TSystem::copyFile(TFilePath(root + "/languages/current.txt"),
                    TFilePath(kovtest::sourceRootDir() + "/languages/current.txt"));
  TImagePatternStrokeStyle::m_rootDir = TFilePath(custom);

  TRaster32P good(8, 8);
  good->fill(TPixelRGBM32(200, 0, 0));
  TImageWriter::save(TFilePath(textures + "/good.bmp"), TRasterP(good));
  std::vector<unsigned char> bytes;
  // Encodes the same picture in memory, so the damaged files below start from bytes that are valid
  // apart from the one thing changed.
  TImageWriter(TFilePath("x.bmp")).encode(TImageP(new TRasterImage(good)), bytes);
  std::string bmp(bytes.begin(), bytes.end());
  writeBytes(textures + "/truncated.bmp", bmp.substr(0, bmp.size() / 2));
  std::string lying = bmp;
  // A BMP stores its width in four bytes from offset 18, lowest byte first. ff ff 0f with the zero
  // that remains in the fourth byte gives 0x0fffff, or 1048575 pixels, far more than the file
  // holds.
  lying[18] = char(0xff), lying[19] = char(0xff), lying[20] = char(0x0f);  // width 1 million
  writeBytes(textures + "/lying.bmp", lying);
  // Starts with the BMP signature, so a check of the first two bytes would accept it and the
  // failure comes later.
  writeBytes(textures + "/damaged.bmp", "BMnot a bitmap at all");
  // This file can be read, but a width of 1 is refused when the texture is made.
  TImageWriter::save(TFilePath(textures + "/thin.bmp"), TRasterP(TRaster32P(1, 100)));
  // A good picture again, so leaving it out shows that the extension is compared with its case.
  // The PNG below is just as readable and is left out for its type.
  TImageWriter::save(TFilePath(textures + "/upper.BMP"), TRasterP(good));
  TImageWriter::save(TFilePath(textures + "/other.png"), TRasterP(good));

  auto pattern = [&](const std::string &name, std::vector<TThickPoint> points) {
    TPliLevel level;
    level.palette = new TVectorPalette();
    TVectorImageP image(new TVectorImage());
    // Without points the level is saved with a frame that has no stroke, which makes a valid file
    // with nothing to draw.
    if (!points.empty()) image->addStroke(new TStroke(points));
    level.frames.push_back({TFrameId(1), image});
    TPli::save(TFilePath(custom + "/" + name), level);
  };
  pattern("line.pli", {{0, 0, 1}, {5, 5, 1}, {10, 0, 1}});
  pattern("empty.pli", {});
  pattern("onepoint.pli", {{3, 3, 1}});
  // The same drawing as line.pli, which is accepted, so the capital letters of the extension are
  // the reason it is left out.
  pattern("line.PLI", {{0, 0, 1}, {5, 5, 1}, {10, 0, 1}});
  writeBytes(custom + "/malformed.pli", "not a level");
  writeBytes(custom + "/notes.txt", "text");

  LoggingControl control;
  TextureSubPage *texturePage = control.getTexturePage();
  texturePage->notifyItemCountChange();  // loads the items once
  // Of the seven files in the folder, good.bmp alone is left. ASSERT stops here because the lines
  // below read item 0.
  ASSERT_EQ(texturePage->getItemCount(), 1);
  EXPECT_EQ(texturePage->getTexture(0)->getSize(), TDimension(8, 8));
  EXPECT_EQ(texturePage->getIcon(0)->getSize(), TDimension(26, 26));

  PatternPage *patterns = control.getPatternPage();
  patterns->notifyItemCountChange();
  // Of the six files here, line.pli alone is left, and its name is listed without the extension.
  ASSERT_EQ(patterns->getItemCount(), 1);
  EXPECT_EQ(patterns->getName(0), "line");
  EXPECT_EQ(patterns->getIcon(0)->getSize(), TDimension(26, 26));

  // Choosing items writes whole styles.
  TVectorPaletteP palette = makePalette();
  control.setStyle(palette.getPointer(), 21);
  // The plain style is replaced first by a texture and then by a pattern. Each choice is one
  // finished change, hence the two 'f' at the end.
  texturePage->onSelect(0);
  EXPECT_EQ(palette->getStyle(21)->getTagId(), TTextureStyle::tag);
  patterns->onSelect(0);
  ASSERT_EQ(palette->getStyle(21)->getTagId(), TImagePatternStrokeStyle::tag);
  EXPECT_EQ(palette->getStyle(21)->getStringParam(), L"line");
  EXPECT_EQ(control.log, "ff");
}

TEST(StyleLibraryPages, SpecialPageListsOneItemMoreThanItsStyleKinds) {
  LoggingControl control;
  StyleChooser *page = control.getSpecialPage();
  page->notifyItemCountChange();
  std::vector<int> tags;
  TColorStyle::getAllTags(tags);
  int listed = 0;
  for (int tag : tags) listed += tag != 3 && tag != 4 && tag != 100 && tag != 2000;
  EXPECT_EQ(page->getItemCount(), listed + 1);
  // Starts at 1 because item 0 is the way back to a plain colour and stands for no listed kind of
  // style.
  for (int i = 1; i < page->getItemCount(); ++i) {
    int tag = page->getTag(i);
    EXPECT_TRUE(tag != 3 && tag != 4 && tag != 100 && tag != 2000) << tag;
  }
  EXPECT_EQ(page->getTooltipString(0), L"W_Special_BackToPlain");
  EXPECT_EQ(page->getContextHelpReference(0), "W_Special_BackToPlain");
  // An item for a style kind has no help reference of its own, unlike item 0.
  EXPECT_EQ(page->getContextHelpReference(1), "");
}

}  // namespace

namespace {

// The library bundled in root/: the names the default palette asks for, each
// readable, and one texture whose size is not a power of two.
TEST(BundledStyleLibrary, HoldsTheNamedTexturesAndPatterns) {
  std::string root = kovtest::sourceRootDir();
  int resized = 0;
  for (const char *name : {"brickwork", "flame", "pool", "woodplanks"}) {
    TRasterP picture;
    TImageReader::load(TFilePath(root + "/textures/" + name + ".bmp"), picture);
    TRaster32P texture = TextureSubPage::makeTexture(picture);
    ASSERT_TRUE(texture) << name;
    // makeTexture hands back a picture that already fits, so a different pointer means that it was
    // resized. The comparison adds 1 for each such picture.
    resized += texture.getPointer() != picture.getPointer();
  }
  EXPECT_EQ(resized, 1);
  // The folder is a static shared by the tests in this program, and another test points it at a
  // temporary folder, so it has to be set again here.
  TImagePatternStrokeStyle::m_rootDir = TFilePath(root + "/library/custom styles");
  for (const char *name :
       {"big_leaf", "fish", "flower", "orme", "grain", "footprint", "plume2", "stain", "star", "halfmoon"}) {
    // The style looks its file up by name below that folder; a file that was missing or had no
    // usable drawing would leave the list of patterns empty.
    TImagePatternStrokeStyle style(name);
    EXPECT_FALSE(style.getPatterns().empty()) << name;
  }
}

// The square keeps its plane while only the marker moves, and repaints it
// when the fixed channel or the alpha changes.
TEST(ColorSquarePlane, FollowsTheFixedChannelAndAlphaOnly) {
  ColorSquare square(nullptr, "square");
  square.configureNotify(TDimension(64, 64));
  square.setColorValue(TColorSlider::Color(TPixelRGBM32(100, 0, 0)));
  // Red is the fixed channel at first, green grows to the right and blue upwards, so the top right
  // pixel of the 64 by 64 square has both at 255 with red still 100.
  EXPECT_EQ(square.getRaster()->pixels(63)[63], TPixelRGBM32(100, 255, 255));
  square.setColorValue(TColorSlider::Color(TPixelRGBM32(100, 255, 0)));
  // Green 255 puts the marker in the last column and blue 0 in the lowest row. The plane's corner
  // keeps its colour, since red is unchanged.
  EXPECT_EQ(square.getMarker(), TPoint(63, 0));
  EXPECT_EQ(square.getRaster()->pixels(0)[0], TPixelRGBM32(100, 0, 0));
  square.setColorValue(TColorSlider::Color(TPixelRGBM32(200, 255, 0, 128)));
  // The new red and the new alpha must both show at the corner where green and blue are 0.
  EXPECT_EQ(square.getRaster()->pixels(0)[0], TPixelRGBM32(200, 0, 0, 128));
  square.setMode(TColorSlider::Hue);
  square.setColorValue(TColorSlider::Color(TPixelRGBM32(0, 0, 255)));
  // In hue mode the top right pixel has full saturation and value, so it shows the pure hue: blue
  // here, and red after the next colour.
  EXPECT_EQ(square.getRaster()->pixels(63)[63], TPixelRGBM32(0, 0, 255));
  square.setColorValue(TColorSlider::Color(TPixelRGBM32(255, 0, 0)));
  EXPECT_EQ(square.getRaster()->pixels(63)[63], TPixelRGBM32(255, 0, 0));
}

}  // namespace

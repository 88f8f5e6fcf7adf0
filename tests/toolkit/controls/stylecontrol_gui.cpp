// The style editor in a running toolkit on the program's default palette,
// driven with the pointer and keyboard: channels on screen, a drag on the
// colour square, the hue button, a typed channel value, the previous
// sample, and the three library pages with the bundled textures and
// patterns.
#include "colorsliderpart.h"
#include "colorsquare.h"
#include "defaultpalette.h"
#include "qkconsts.h"
#include "stylelibrarypages.h"
#include "stylepages.h"
#include "tcolorstyle.h"
#include "tnumfield.h"
#include "tstylecontrol.h"
#include "tvectorpalette.h"
#include "wsmessagebox.h"

#include <gtest/gtest.h>

#include "../core/toolkitrun.h"

namespace {

using namespace toolkitrun;
namespace fs = std::filesystem;

// Stands in for the editor's owner: each report appends one letter, 't' while a gesture is still
// changing the value and 'f' for a final change. A whole gesture can then be checked as a string
// such as "ttf".
class LoggingControl final : public TStyleControl {
public:
  explicit LoggingControl(TWidget *parent) : TStyleControl(parent, "styleControl") {}
  std::string log;
  void onChangeStyleParam(bool changing) override { log += changing ? "t" : "f"; }
};

// Gives six lowercase hex digits with alpha left out, so (196, 223, 155) becomes "c4df9b". The
// checks compare this text directly with hex(pixel(...)) of the screen, so both must keep the same
// form.
std::string rgbOf(const TPixelRGBM32 &p) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02x%02x%02x", p.r, p.g, p.b);
  return buffer;
}

// Presses less than 200 ms apart make a double click: steps that click
// wait longer than that after the click before.
constexpr double AfterClick = 260;

// The point at the middle of a header of the page window.
void clickHeader(MyTabbedWindow *window, int n) { click(window, MyTabbedWindow::headerX(n) + 22, window->getLy() - 12); }

// Tells a drawn icon from a blank one, stopping at the first pixel that differs from white.
bool hasNonWhitePixel(const TRaster32P &icon) {
  for (int y = 0; y < icon->getLy(); ++y)
    for (int x = 0; x < icon->getLx(); ++x)
      if (icon->pixels(y)[x] != TPixelRGBM32::White) return true;
  // An icon without pixels ends here too and counts as blank.
  return false;
}

// The lambda given to runChild drives the editor and only records strings under keys; the checks
// run afterwards on the collected results. A new measurement therefore needs both a record call in
// a step and an expectation below under the same key.
TEST(StyleControlOnScreen, EditsTheDefaultPaletteWithPagesAndLibraries) {
  ChildRun run = runChild([] {
    // The static objects are shared by the setup and the steps and outlive the lambda. The plain
    // locals page and window may still be captured by reference, because QeskWinMain runs before
    // the lambda returns.
    static StepShell shell;
    static LoggingControl *control = nullptr, *second = nullptr;
    static TVectorPaletteP palette;
    static std::string root, expectedRemoved;
    static int rendered = 0;
    shell.onInit = [&](StepShell &s) {
      // KOVSTUDIO_ROOT must be set in the child: a std::string cannot be assigned from the null
      // pointer that getenv gives for an unknown name.
      root = getenv("KOVSTUDIO_ROOT");
      fs::copy(kovtest::sourceRootDir() + "/textures", root + "/textures");
      // fs::copy creates the last folder of its target but not the parents, so "library" has to
      // exist before "custom styles" is copied into it.
      fs::create_directories(root + "/library");
      fs::copy(kovtest::sourceRootDir() + "/library/custom styles", root + "/library/custom styles");
      // fs::remove just returns false when there is no such file, so this line works whether or
      // not the copied folder contains it.
      fs::remove(root + "/textures/.keep");
      // This is a static of the style class, so it holds for the palette and both editors. It is
      // set before they are created and points at the copy, where later steps add files without
      // touching the source tree.
      TImagePatternStrokeStyle::m_rootDir = TFilePath(root + "/library/custom styles");
      palette = createDefaultPalette();
      control = new LoggingControl(&s);
      // The corners of a TRect are inclusive: 10 to 429 is 420 pixels wide and 10 to 219 is 210
      // high. The geometry expected below depends on this size.
      control->setPlacement(TRect(10, 10, 429, 219));
      control->setStyle(palette.getPointer(), 50);  // (196, 223, 155)
      second = new LoggingControl(&s);
      // The second editor lies to the right of the first, without overlap, on the same palette.
      // Its texture page stays unopened until the last steps, which need a page that has not
      // loaded its folder yet.
      second->setPlacement(TRect(450, 10, 869, 219));
      second->setStyle(palette.getPointer(), 51);
    };
    ColorSubPage *page = nullptr;
    MyTabbedWindow *window = nullptr;
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        settled(),
        [&] {
          page = control->getColorPage();
          window = control->getPageWindow();
          ColorSliderPart *red = page->getChannelSlider(0)->getBar();
          ColorSliderPart *green = page->getChannelSlider(1)->getBar();
          // Samples lie 6 pixels from either end of the bar: x = 6 on the left and getLx() - 7 on
          // the right. The expected colours there are those of channel values 0 and 255, with the
          // other two channels kept.
          record("red.first", hex(pixel(red, 6, 8)));
          record("red.last", hex(pixel(red, red->getLx() - 7, 8)));
          record("green.first", hex(pixel(green, 6, 8)));
          record("green.last", hex(pixel(green, green->getLx() - 7, 8)));
          // Writes the inclusive corners in the parent's coordinates. The page window therefore
          // starts at 0,0 although its editor is placed at 10,10.
          auto geometry = [](TWidget *w) {
            const TRect &r = w->getGeometry();
            return std::to_string(r.x0) + "," + std::to_string(r.y0) + "," + std::to_string(r.x1) + "," +
                   std::to_string(r.y1);
          };
          record("page.size", std::to_string(page->getLx()) + "x" + std::to_string(page->getLy()));
          record("geometry.window", geometry(window));
          record("geometry.previous", geometry(control->getPreviousSample()));
          record("geometry.current", geometry(control->getCurrentSample()));
          record("geometry.square", geometry(page->getSquare()));
          record("geometry.switcher", geometry(page->getSwitcher()));
          record("geometry.main", geometry(page->getMainSlider()));
          record("geometry.red", geometry(page->getChannelSlider(0)));
          record("geometry.alpha", geometry(page->getChannelSlider(3)));
          record("geometry.value", geometry(page->getChannelSlider(6)));
          record("geometry.hueButton", geometry(page->getChannelButton(3)));
          // Drops whatever was logged before, so that drag.log holds the reports of this one
          // gesture. The button stays down across the next steps.
          control->log.clear();
          moveTo(page->getSquare(), 10, 10);
          press(1, true);
          return true;
        },
        wait(60),
        [&] {
          // Each move is a step of its own with a wait after it, so that the toolkit can handle
          // the moves separately instead of seeing one jump to the end.
          moveTo(page->getSquare(), 60, 70);
          return true;
        },
        wait(60),
        [&] {
          moveTo(page->getSquare(), 100, 110);
          return true;
        },
        wait(60),
        [&] {
          // The release comes without another move, so the final colour belongs to the last
          // position, (100, 110).
          press(1, false);
          return true;
        },
        wait(100),
        [&] {
          record("drag.log", control->log);
          // The colour is read from the palette and not from the page, which shows that the drag
          // was written through to the style.
          record("drag.style", rgbOf(palette->getStyle(50)->getMainColor()));
          // Button 3 is the hue button although channel slider 3 is alpha: the buttons have no
          // entry for alpha, so their numbers differ from the slider numbers after blue.
          click(page->getChannelButton(3), 5, 5);
          return true;
        },
        wait(AfterClick),
        [&] {
          TColorSlider::Color c(palette->getStyle(50)->getMainColor());
          ColorSliderPart *main = page->getMainSlider()->getBar();
          TColorSlider::Color low = c, high = c;
          // The copies differ from the style's colour in hue alone. Setting hue leaves the red,
          // green and blue values as they were, so updateRgb has to run before getPixel is asked
          // for the expected colour.
          low.hue = 0, low.updateRgb();
          high.hue = 359, high.updateRgb();
          record("hue.bottom", hex(pixel(main, 2, 6)));
          record("hue.bottom.expected", rgbOf(low.getPixel()));
          // y grows upwards, so getLy() - 7 is 6 pixels below the top edge, matching the sample 6
          // pixels above the bottom.
          record("hue.top", hex(pixel(main, 2, main->getLy() - 7)));
          record("hue.top.expected", rgbOf(high.getPixel()));
          ColorSquare *square = page->getSquare();
          THsvScaled hsv;
          rgbToHsv(hsv, c.getPixel(), 255);
          TPixelRGBM32 pure;
          // The top right corner of the square stands for full saturation and full value, so the
          // expected pixel is the colour's hue with both set to 255.
          hsvToRgb(pure, THsvScaled{hsv.hue, 255, 255}, 255);
          record("square.bottomLeft", hex(pixel(square, 0, 0)));
          // The square is 128 pixels wide and high, so 127 is its last column and row.
          record("square.topRight", hex(pixel(square, 127, 127)));
          record("square.topRight.expected", rgbOf(pure));
          // A double click selects the field's text.
          click(page->getChannelSlider(0)->getField(), 8, 5);
          // There is deliberately no wait between these two clicks, unlike between the other
          // clicks, so they count as one double click.
          click(page->getChannelSlider(0)->getField(), 8, 5);
          return true;
        },
        wait(AfterClick),
        [&] {
          // The digits replace the selected text; without the selection they would be inserted
          // into the old number. No Return key follows, so the value must reach the palette from
          // the typing alone.
          tap(XK_2);
          tap(XK_0);
          tap(XK_0);
          return true;
        },
        wait(150),
        [&] {
          record("typed.red", int(palette->getStyle(50)->getMainColor().r));
          click(control->getPreviousSample(), 5, 5);
          return true;
        },
        wait(AfterClick),
        [&] {
          // One click on the previous sample has to undo both the drag and the typed value, giving
          // the colour the style had when setStyle was called. The slider is recorded as well, to
          // show that the page follows.
          record("restored", rgbOf(palette->getStyle(50)->getMainColor()));
          record("restored.slider", page->getChannelSlider(0)->getBar()->getValue());
          clickHeader(window, 1);
          return true;
        },
        wait(400),
        [&] {
          TextureSubPage *textures = control->getTexturePage();
          record("textures.count", textures->getItemCount());
          record("textures.current", window->getCurrentPage() == textures);
          ItemBrowserPanel *panel = textures->getPanel();
          // An empty panel gives an empty rectangle here, so a failed load shows up as a wrong
          // textures.count instead of an access past the end of m_items.
          TRect item = panel->m_items.empty() ? TRect() : panel->m_items[0];
          record("textures.onScreen", hex(pixel(panel, item.x0 + 13, item.y0 + 13)));
          // The screen pixel 13 right of and 13 above the item's corner is compared with column 13
          // of row 12 in the icon. Both points have to move together if the item layout changes.
          if (textures->getItemCount() > 0) record("textures.icon", rgbOf(textures->getIcon(0)->pixels(12)[13]));
          control->log.clear();
          click(panel, item.x0 + 13, item.y0 + 13);
          return true;
        },
        wait(AfterClick),
        [&] {
          record("textures.chosen", palette->getStyle(50)->getTagId());
          record("textures.log", control->log);
          clickHeader(window, 2);
          return true;
        },
        wait(300),
        [&] {
          std::vector<int> tags;
          TColorStyle::getAllTags(tags);
          int listed = 0;
          // Each comparison result counts as 0 or 1, so this is the number of style kinds outside
          // the four left out. The page shows one item more, the one that goes back to a plain
          // colour.
          for (int tag : tags) listed += tag != 3 && tag != 4 && tag != 100 && tag != 2000;
          record("special.count", control->getSpecialPage()->getItemCount());
          record("special.expected", listed + 1);
          clickHeader(window, 3);
          return true;
        },
        wait(600),
        [&] {
          PatternPage *patterns = control->getPatternPage();
          record("patterns.count", patterns->getItemCount());
          record("patterns.rendered", patterns->getRenderCount());
          // Starting from the count makes an empty list record false; a loop over no icons would
          // otherwise leave the result true.
          bool drawn = patterns->getItemCount() > 0;
          for (int i = 0; i < patterns->getItemCount(); ++i) drawn = drawn && hasNonWhitePixel(patterns->getIcon(i));
          record("patterns.drawn", drawn);
          // A narrow, low editor: the patterns no longer fit.
          control->setGeometry(TRect(10, 10, 159, 109));
          return true;
        },
        wait(200),
        [&] {
          ItemBrowserPanel *panel = control->getPatternPage()->getPanel();
          panel->doScrollTo(0, 30);
          return true;
        },
        wait(150),
        [&] {
          PatternPage *patterns = control->getPatternPage();
          ItemBrowserPanel *panel = patterns->getPanel();
          record("scrolled", panel->getScrollPosition().y);
          // The point lies 14 pixels from the left edge and 14 below the top of the visible panel,
          // whatever height the resize has left it.
          TPoint pos(14, panel->getLy() - 14);
          // itemAt takes positions in the scrolled content, so the scroll position is subtracted
          // first: with a scroll of 30, a panel height of y becomes y - 30. The click below takes
          // the panel position itself.
          int index = panel->itemAt(pos - panel->getScrollPosition());
          record("underPointer", index);
          // The name has to be saved now, because after the removal the same index can belong to
          // the next pattern.
          expectedRemoved = index >= 0 ? patterns->getName(index) : "";
          click(panel, pos.x, pos.y);
          return true;
        },
        wait(AfterClick),
        [&] {
          record("pattern.chosen", toUtf8String(palette->getStyle(50)->getStringParam()));
          // The pointer has not moved since the click, so the item just chosen is also the one
          // under it. D is expected to take that pattern off the list.
          tap(XK_d);
          return true;
        },
        wait(150),
        [&] {
          PatternPage *patterns = control->getPatternPage();
          record("afterD.count", patterns->getItemCount());
          bool gone = true;
          for (int i = 0; i < patterns->getItemCount(); ++i) gone = gone && patterns->getName(i) != expectedRemoved;
          record("afterD.gone", gone);
          // The render count runs on over the life of the page. This value is subtracted after the
          // refresh, which leaves the icons drawn by the refresh alone.
          rendered = patterns->getRenderCount();
          // The copy is a valid pattern, and its name sorts behind the bundled ones, so it is
          // expected as the last item.
          fs::copy_file(root + "/library/custom styles/star.pli", root + "/library/custom styles/zz_star.pli");
          // The same bytes under another extension: if this file were listed, the page would be
          // judging by content and refresh.count would be 12.
          fs::copy_file(root + "/library/custom styles/star.pli", root + "/library/custom styles/star.txt");
          control->refreshCurrentPage();
          return true;
        },
        wait(200),
        [&] {
          PatternPage *patterns = control->getPatternPage();
          record("refresh.count", patterns->getItemCount());
          record("refresh.newRenders", patterns->getRenderCount() - rendered);
          record("refresh.last", patterns->getName(patterns->getItemCount() - 1));
          // The textures folder becomes unreadable before the second
          // editor first shows its texture page.
          fs::rename(root + "/textures", root + "/textures.old");
          // The temporary stream is closed at the end of the statement, which leaves an ordinary
          // file under the folder's name. The path exists but cannot be listed.
          std::ofstream(root + "/textures") << "not a folder";
          // The hook must be in place before the header is clicked, since opening the page is what
          // raises the message.
          ws::setMessageBoxHook([](const std::wstring &caption, const std::wstring &text) {
            record("message", toUtf8String(caption + L"|" + text));
          });
          clickHeader(second->getPageWindow(), 1);
          return true;
        },
        wait(300),
        [&] {
          ws::setMessageBoxHook(nullptr);
          record("second.textures", second->getTexturePage()->getItemCount());
          record("second.log", second->log);
          return true;
        },
    };
    // Runs the event loop that carries out the setup and the steps. It must stay the last
    // statement, since the steps refer to locals of this lambda.
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  // Channels of (196, 223, 155) on screen.
  EXPECT_EQ(run["red.first"], "00df9b");
  // c4, df and 9b are 196, 223 and 155: at each end of a bar its own channel is 00 or ff and the
  // other two keep these values.
  EXPECT_EQ(run["red.last"], "ffdf9b");
  EXPECT_EQ(run["green.first"], "c4009b");
  EXPECT_EQ(run["green.last"], "c4ff9b");
  // The layout of the plain-colour page in a 420 x 210 editor.
  EXPECT_EQ(run["page.size"], "391x184");
  // The window takes columns 0 to 392. The two 26 pixel samples start at 394 and end at 419, the
  // last column of the editor, with one free row between them.
  EXPECT_EQ(run["geometry.window"], "0,0,392,209");
  EXPECT_EQ(run["geometry.previous"], "394,0,419,25");
  EXPECT_EQ(run["geometry.current"], "394,27,419,52");
  EXPECT_EQ(run["geometry.square"], "0,46,127,173");
  EXPECT_EQ(run["geometry.switcher"], "0,0,127,19");
  // The vertical slider covers the same rows as the square, 46 to 173, so positions in the two
  // line up.
  EXPECT_EQ(run["geometry.main"], "132,46,147,173");
  EXPECT_EQ(run["geometry.red"], "176,164,386,175");
  EXPECT_EQ(run["geometry.alpha"], "176,105,386,116");
  EXPECT_EQ(run["geometry.value"], "176,46,386,57");
  EXPECT_EQ(run["geometry.hueButton"], "156,84,165,93");
  // The drag reported changing until the release and wrote the colour under
  // the pointer: red stays 196, green and blue follow x and y.
  std::string drag = run["drag.log"];
  // Stops the test on a short log: size() - 1 would wrap around on an empty string and back()
  // would have no character to return. For "tttf" the next lines compare "ttt" and then the last
  // letter.
  ASSERT_GE(drag.size(), 3u) << drag;
  EXPECT_EQ(drag.substr(0, drag.size() - 1), std::string(drag.size() - 1, 't')) << drag;
  EXPECT_EQ(drag.back(), 'f') << drag;
  // c8 is 200 and dc is 220, twice the release position (100, 110), because 128 pixels cover 256
  // channel values.
  EXPECT_EQ(run["drag.style"], "c4c8dc");
  // Hue: the vertical slider runs through the hues, the square is the
  // saturation-value plane of the colour's hue.
  EXPECT_EQ(run["hue.bottom"], run["hue.bottom.expected"]);
  EXPECT_EQ(run["hue.top"], run["hue.top.expected"]);
  EXPECT_EQ(run["square.bottomLeft"], "000000");
  EXPECT_EQ(run["square.topRight"], run["square.topRight.expected"]);
  EXPECT_EQ(run["typed.red"], "200");
  EXPECT_EQ(run["restored"], "c4df9b");
  EXPECT_EQ(run["restored.slider"], "196");
  // Textures: the four bundled ones; a click makes a texture style.
  EXPECT_EQ(run["textures.count"], "4");
  EXPECT_EQ(run["textures.current"], "1");
  EXPECT_EQ(run["textures.onScreen"], run["textures.icon"]);
  EXPECT_EQ(run["textures.chosen"], "4");
  EXPECT_EQ(run["textures.log"], "f");
  EXPECT_EQ(run["special.count"], run["special.expected"]);
  // Custom styles: the ten bundled patterns, each rendered once.
  EXPECT_EQ(run["patterns.count"], "10");
  EXPECT_EQ(run["patterns.rendered"], "10");
  EXPECT_EQ(run["patterns.drawn"], "1");
  EXPECT_EQ(run["scrolled"], "30");
  EXPECT_NE(run["underPointer"], "-1");
  EXPECT_NE(run["pattern.chosen"], "");
  EXPECT_EQ(run["afterD.count"], "9");
  EXPECT_EQ(run["afterD.gone"], "1");
  // The refresh brings the removed pattern back and adds the new file,
  // rendering only those two; the text file is no pattern.
  EXPECT_EQ(run["refresh.count"], "11");
  // Nine icons are reused. The two new ones are the removed pattern, whose file was still on disk,
  // and zz_star, which makes 9 + 1 + 1 = 11 items.
  EXPECT_EQ(run["refresh.newRenders"], "2");
  EXPECT_EQ(run["refresh.last"], "zz_star");
  EXPECT_EQ(run["second.textures"], "0");
  EXPECT_EQ(run["second.log"], "");
  std::string message = run["message"];
  // The text must start right after the separator: with an empty caption '|' is at 0 and the
  // phrase at 1. If neither is found, the left side is npos while the right side wraps to 0, so
  // the check fails as it should.
  EXPECT_EQ(message.find("Cannot read the folder:"), message.find('|') + 1) << message;
  EXPECT_NE(message.find("textures"), std::string::npos) << message;
}

// The headers drawn lit (in the page colour), as a list of indexes.
std::string litHeaders(MyTabbedWindow *window) {
  std::string lit;
  TPixelRGBM32 c = QkConsts::KovKelmColors[2].getColor();
  // Packs the colour as 0xRRGGBB, the form in which pixel() returns a screen pixel, so the two can
  // be compared as numbers.
  uint32_t area = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
  for (int n = 0; n < window->getPageCount(); ++n)
    if (pixel(window, MyTabbedWindow::headerX(n) + 4, window->getLy() - 10) == area) lit += std::to_string(n);
  // With header 1 alone lit this is "1", with headers 0 and 1 lit "01", and with none lit the
  // empty string, so a second lit header cannot go unnoticed.
  return lit;
}

// Style 0 shows the empty page; the next style, given as a palette chip or
// a room switch gives it, shows the page it left again under its lit header.
TEST(StyleControlOnScreen, ShowsThePageOfTheLitHeaderAfterTheEmptyPage) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TStyleControl *control = nullptr;
    static TVectorPaletteP palette;
    shell.onInit = [&](StepShell &s) {
      std::string root = getenv("KOVSTUDIO_ROOT");
      fs::copy(kovtest::sourceRootDir() + "/textures", root + "/textures");
      palette = createDefaultPalette();
      control = new TStyleControl(&s, "styleControl");
      control->setPlacement(TRect(10, 10, 429, 219));
      control->setStyle(palette.getPointer(), 50);
    };
    MyTabbedWindow *window = nullptr;
    TextureSubPage *textures = nullptr;
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        settled(),
        [&] {
          window = control->getPageWindow();
          textures = control->getTexturePage();
          // The next step checks the page and its item count instead of waiting a fixed time, so
          // the empty page is not requested before the textures are loaded.
          clickHeader(window, 1);
          return true;
        },
        [&] { return window->getCurrentPage() == textures && textures->getItemCount() == 4; },
        settled(),
        [&] {
          record("before", litHeaders(window));
          // The page is left through the style and not through a header, so the window itself has
          // to remember which page to return to.
          control->setStyle(palette.getPointer(), 0);
          return true;
        },
        settled(),
        [&] {
          record("empty", window->getCurrentPage() == window->getEmptyPage());
          record("empty.lit", litHeaders(window));
          control->setStyle(palette.getPointer(), 51);
          return true;
        },
        settled(),
        [&] {
          record("after", litHeaders(window));
          record("after.index", window->getCurrentIndex());
          // The current page alone would not prove that it can be seen: the texture page must also
          // be shown and the empty page hidden, or one could cover the other.
          record("after.shown", window->getCurrentPage() == textures && !textures->isHidden() &&
                                    window->getEmptyPage()->isHidden());
          ItemBrowserPanel *panel = textures->getPanel();
          TRect item = panel->m_items.empty() ? TRect() : panel->m_items[0];
          record("after.onScreen", hex(pixel(panel, item.x0 + 13, item.y0 + 13)));
          // No check for an empty list is needed here, since an earlier step went on only once
          // four textures were loaded.
          record("after.icon", rgbOf(textures->getIcon(0)->pixels(12)[13]));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["before"], "1");
  EXPECT_EQ(run["empty"], "1");
  EXPECT_EQ(run["empty.lit"], "");
  EXPECT_EQ(run["after"], "1");
  EXPECT_EQ(run["after.index"], "1");
  EXPECT_EQ(run["after.shown"], "1");
  EXPECT_EQ(run["after.onScreen"], run["after.icon"]);
}

}  // namespace

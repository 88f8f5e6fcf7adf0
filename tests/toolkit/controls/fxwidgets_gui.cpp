// The effect browser, the effect parameter view and the film strip panel in
// a running toolkit, driven with synthetic input and dropped files.
//
// The shell also serves to look at them: KOV_SHOTS=<folder> saves screen
// shots, and KOV_SHELL_HOLD=1 keeps the shell of FxShell.ShowsTheWidgets
// open until its window is closed:
//   KOV_SHELL_HOLD=1 build/bin/test_controls_gui --gtest_filter=FxShell.*
#include "qkconsts.h"
#include "tfilmstrip.h"
#include "tfxbrowser.h"
#include "tfxparamview.h"
#include "tparamwidgets.h"

#include "tdoubleparam.h"
#include "texception.h"
#include "tfx.h"
#include "timagewriter.h"
#include "tpixelparam.h"
#include "trasterimage.h"
#include "tscrollbar.h"
#include "tspectrumparam.h"
#include "tstringtable.h"
#include "tundo.h"
#include "wsmessagebox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "../core/toolkitrun.h"
#include "xdndsource.h"

namespace {

using namespace toolkitrun;

// XSync waits until the X server has handled what was drawn so far. The picture is taken by
// import, a separate client, which could otherwise catch the window half painted. Without
// KOV_SHOTS the call does nothing.
void shot(const std::string &name) {
  if (const char *dir = std::getenv("KOV_SHOTS")) {
    XSync(display(), False);
    std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    // The result is taken only to be dropped: a missing or failing import costs the picture, not
    // the test.
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
}

// A plain widget of one colour, for the colour picker to read.
class Swatch final : public TWidget {
public:
  Swatch(TWidget *parent, const TGuiColor &colour) : TWidget(parent, "swatch") { setBackgroundColor(colour); }
};

// The widgets under test, laid out in one window. The pointers are null until build() runs from
// the shell's onInit, so a step list made before that has to read them when a step runs, not when
// the list is put together.
struct Shell {
  TFxBrowser *browser = nullptr;
  TFxParamView *view = nullptr;
  TFilmStrip *strip = nullptr;
  Swatch *swatch = nullptr;

  void build(TWidget *s) {
    std::string root = kovtest::sourceRootDir();
    // The first folder is searched for presets, the second for list files. The bundled tree keeps
    // both kinds under fxs, so the same path is given twice.
    browser = new TFxBrowser(s, TFilePath(root + "/fxs"), TFilePath(root + "/fxs"), "fxBrowser");
    browser->setPlacement(TRect(10, 420, 229, 569));
    browser->setBackgroundColor(TWidget::White);
    view = new TFxParamView(s, "fxParamView");
    view->setPlacement(TRect(240, 200, 659, 559));
    // 257 widens an 8-bit channel to 16 bits, since 255 * 257 = 65535. The picker test expects to
    // read this colour back as 10,200,30.
    swatch = new Swatch(s, TGuiColor(10 * 257, 200 * 257, 30 * 257));
    swatch->setPlacement(TRect(670, 20, 719, 69));
    strip = new TFilmStrip(s, "filmStrip");
    // Rectangles include both ends, so the strip is 549 - 300 + 1 = 250 pixels high. The film
    // strip test works out its scroll range from that 250.
    strip->setPlacement(TRect(740, 300, 873, 549));
  }
};

// Moves the pointer to a widget point and waits for the move to be taken.
Step moveStep(TWidget *const &w, int x, int y) {
  return [&w, x, y] {
    moveTo(w, x, y);
    return true;
  };
}

// Widget points count y up from the bottom row, window points count it down from the top. In a
// widget 250 pixels high y = 100 becomes 249 - 100 = 149. The window point is then turned into a
// screen point in place.
void screenPoint(TWidget *w, int x, int y, int &sx, int &sy) {
  sx = x, sy = w->getLy() - 1 - y;
  ws::clientToScreen(windowOf(w), sx, sy);
}

// Another program drops a file list on a widget point.
Step dropStep(TWidget *const &w, const std::string &uris) {
  // The step is stored and copied as a function object, while a std::thread cannot be copied.
  // Shared pointers let each copy of the step, and the thread itself, work on the same state.
  auto thread = std::make_shared<std::thread>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<bool>(false);
  return [=, &w] {
    // The first call starts the source and returns false, and later calls only poll. The source
    // needs its own thread because the drop target lives in this process: its event loop has to
    // keep running to answer the drag.
    if (!*started) {
      *started = true;
      // The screen point is worked out here, before the thread starts, so the thread gets plain
      // numbers and does not touch the widget.
      int sx = 0, sy = 0;
      screenPoint(w, 40, 100, sx, sy);
      *thread = std::thread([=] {
        kovtest::runXdndSource(uris, "", sx, sy, false);
        *done = true;
      });
      return false;
    }
    if (!*done) return false;
    // The flag is set as the thread's last act, so this join hardly waits. It has to come before
    // the next start, because assigning to a std::thread that is still joinable ends the program.
    thread->join();
    *started = false;
    *done = false;
    return true;
  };
}

// The texts gathered by the hook of catchBoxes(). They fill up in the child run, so a test has to
// pass them on with record() to check them outside.
std::vector<std::string> &boxes() {
  static std::vector<std::string> texts;
  return texts;
}

// Keeps the text of each message box and drops its title, so that a later step can check what was
// reported. It is called before the shell runs, ahead of the first drop or edit.
void catchBoxes() {
  ws::setMessageBoxHook([](const std::wstring &, const std::wstring &text) {
    boxes().push_back(toUtf8String(text));
  });
}

TEST(FxShell, ShowsTheWidgets) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static Shell widgets;
    // The views are handed bare pointers. These static references keep both effects alive for the
    // whole run, past the end of the step that creates them.
    static TFxP fx, cards;
    static TFxParamView *second = nullptr;
    shell.onInit = [&](StepShell &s) {
      widgets.build(&s);
      second = new TFxParamView(&s, "secondView");
      second->setPlacement(TRect(240, 10, 659, 180));
    };
    // Only the presence of the variable counts: KOV_SHELL_HOLD=0 keeps the window open as well.
    shell.closeAtEnd = !std::getenv("KOV_SHELL_HOLD");
    // The steps run in order, and a step that returns false is called again until it returns true.
    // Conditions such as the window being visible are therefore plain steps that return the
    // condition.
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          fx = TFxP(TFx::create("radialGradientFx"));
          widgets.view->setFx(fx.getPointer());
          // A translucent colour shows the checkerboard under its swatch.
          cards = TFxP(TFx::create("checkerBoardFx"));
          TPixelParamP(cards->getParam("color2"))->setValueD(0, TPixelD(0.9, 0.2, 0.1, 0.5));
          second->setFx(cards.getPointer());
          TLevelP level(new TLevel);
          for (int i = 1; i <= 8; ++i) {
            TRaster32P raster(112, 82);
            // Each frame gets a colour of its own, from 30,230,120 for frame 1 to 240,55,120 for
            // frame 8, so neighbouring cells can be told apart in the screen shot.
            raster->fill(TPixelRGBM32(30 * i, 255 - 25 * i, 120, 255));
            level->setFrame(TFrameId(i), TImageP(new TRasterImage(raster)));
          }
          widgets.strip->getPanel()->setLevel(level);
          return true;
        },
        settled(),
        [&] {
          shot("fxshell");
          record("rows", widgets.view->getRowCount());
          record("picker", !widgets.view->getColorPicker()->isHidden());
          // Two squares of the swatch of the translucent colour differ.
          ColorWidget *swatch = dynamic_cast<PixelParamWidget *>(second->getRow(1))->getColorWidget();
          // Both points lie in one row, five pixels apart. An opaque colour would give the same
          // pixel twice, so a difference shows that the squares come through.
          record("checker", pixel(swatch, 3, 10) != pixel(swatch, 8, 10));
          return true;
        },
    };
    // Up to here the steps are only stored. They run inside this call, which is why the lambdas
    // may refer to locals of this function.
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["rows"], "4");
  EXPECT_EQ(run["picker"], "1");
  EXPECT_EQ(run["checker"], "1");
}

TEST(FxBrowserGui, FoldersOpenOnDoubleClickTheWheelScrollsAndPresetsBuild) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static Shell widgets;
    shell.onInit = [&](StepShell &s) { widgets.build(&s); };
    // An alias of the pointer in the shell, not a copy of it: it is still null here and is read
    // only once the steps run.
    TFxBrowser *&browser = widgets.browser;
    // Asks for the row's place at each call, because opening a folder or scrolling moves the rows.
    // The result is the middle of the row in widget coordinates.
    auto rowY = [&](int index) {
      TRect r;
      browser->getPlacement(index, r);
      return (r.y0 + r.y1) / 2;
    };
    // Two clicks on the same row with no wait in between, so that they count as a double click.
    // The index is copied into the step; the other names are referred to and outlive it.
    auto doubleClick = [&](int index) -> Step {
      return [&, index] {
        click(browser, 100, rowY(index));
        click(browser, 100, rowY(index));
        return true;
      };
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        settled(),
        [&] {
          // The item's name is a key of the string table: Fx_Blurs is stored and Blurs is what the
          // user sees.
          record("label0", toUtf8String(TStringTable::translate(toUtf8String(browser->getItem(0)->getName()))));
          // Dark text pixels right of the first row's icon.
          int dark = 0, y = rowY(0);
          // Looks at 58 columns by 11 rows around the middle of the row and counts pure black
          // pixels only, so blended edges of letters do not count. More than 10 are asked for,
          // which a few stray pixels would not reach.
          for (int x = 42; x < 100; ++x)
            for (int dy = -5; dy <= 5; ++dy) dark += pixel(browser, x, y + dy) == 0;
          record("label0.drawn", dark > 10);
          record("rows.closed", browser->getRows().size());
          return true;
        },
        doubleClick(0),
        [&] { return browser->getItem(0)->isOpen(); },
        wait(250),
        [&] {
          record("rows.open", browser->getRows().size());
          record("selected", browser->getSelectedFxId());
          return true;
        },
        doubleClick(1),
        [&] { return browser->getItem(0)->getItem(0)->isOpen(); },
        wait(250),
        [&] {
          record("rows.presets", browser->getRows().size());
          // With the folder and its first effect open, row 0 is the folder, 1 the effect, 2 the
          // preset soft and 3 the preset strong, which the next step waits for.
          click(browser, 100, rowY(3));
          return true;
        },
        [&] { return browser->getSelectedFxId() == "strong"; },
        [&] {
          FxBuilder *builder = browser->getSelectedFxBuilder();
          // Without a builder or an effect -1 is recorded, so that a failure shows up as a wrong
          // value instead of a crash of the child.
          TFxP fx(builder ? builder->create() : nullptr);
          record("preset.value", fx ? TDoubleParamP(fx->getParam("value"))->getValue(0) : -1);
          record("scroll.before", browser->getScrollbar()->getValue());
          record("scroll.max", browser->getScrollbar()->getMaximum());
          // X reports the wheel as button presses at the pointer, 5 for down and 4 for up, so the
          // pointer has to be over the browser first.
          moveTo(browser, 100, 60);
          press(5, true);
          press(5, false);
          return true;
        },
        wait(200),
        [&] {
          record("scroll.down", browser->getScrollbar()->getValue());
          // Two notches up after one down: from 10 they would lead to -10, so a result of 0 shows
          // the clamp at the top.
          press(4, true);
          press(4, false);
          press(4, true);
          press(4, false);
          return true;
        },
        wait(200),
        [&] {
          record("scroll.up", browser->getScrollbar()->getValue());
          shot("fxbrowser");
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["label0"], "Blurs");
  EXPECT_EQ(run["label0.drawn"], "1");
  EXPECT_EQ(std::stoi(run["rows.open"]), std::stoi(run["rows.closed"]) + 3);
  EXPECT_EQ(run["selected"], "Fx_Blurs");
  EXPECT_EQ(std::stoi(run["rows.presets"]), std::stoi(run["rows.open"]) + 2);
  EXPECT_EQ(run["preset.value"], "80") << "the preset's values";
  // The range has to be longer than one notch, or the 10 expected below could come from the clamp
  // at the end.
  EXPECT_GT(std::stoi(run["scroll.max"]), 10);
  EXPECT_EQ(run["scroll.before"], "0");
  EXPECT_EQ(run["scroll.down"], "10") << "one notch down: 120 / 12";
  EXPECT_EQ(run["scroll.up"], "0") << "never above the top";
}

TEST(FxParamViewGui, DragsUndoThePickerAndGradientKeysWork) {
  ChildRun run = runChild([] {
    catchBoxes();
    static StepShell shell;
    static Shell widgets;
    static TFxP fx;
    // Being static, it can be named by the point functions without a capture. They read it when a
    // point is taken, so the same helpers serve the box, the picker and the gradient row in turn.
    static TWidget *target = nullptr;
    shell.onInit = [&](StepShell &s) { widgets.build(&s); };
    TFxParamView *&view = widgets.view;
    // A press, moves and a release, each point taken when its step runs.
    using Where = std::function<std::pair<TWidget *, TPoint>()>;
    // Gives two steps for each point, a move and a wait, then the release and a longer wait: three
    // points make 3 * 2 + 2 = 8 steps. The waits let the toolkit handle one move before the next
    // arrives.
    auto gesture = [](std::vector<Where> points) -> std::vector<Step> {
      std::vector<Step> steps;
      for (size_t i = 0; i < points.size(); ++i) {
        Where where = points[i];
        steps.push_back([=] {
          auto [w, p] = where();
          moveTo(w, p.x, p.y);
          // Pressed only after the pointer has reached the first point, so that the press lands
          // there. The release happens wherever the last point left the pointer.
          if (i == 0) press(1, true);
          return true;
        });
        steps.push_back(wait(60));
      }
      steps.push_back([] {
        press(1, false);
        return true;
      });
      steps.push_back(wait(150));
      return steps;
    };
    auto at = [](int x, int y) -> Where { return [=] { return std::make_pair(target, TPoint(x, y)); }; };
    // The offset counts from where the key is at that moment, not from where it was at the start
    // of the drag. The target has to be a gradient row by then, because the cast is not checked.
    auto nearKey = [](int key, int dx, int y) -> Where {
      return [=] {
        return std::make_pair(target, TPoint(dynamic_cast<SpectrumParamWidget *>(target)->keyX(key) + dx, y));
      };
    };
    std::vector<Step> steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          // Starts with an empty undo history, so that the numbers of steps counted below belong
          // to this test alone.
          TUndoManager::manager()->reset();
          fx = TFxP(TFx::create("motionBlurFx"));
          view->setFx(fx.getPointer());
          target = dynamic_cast<DoubleParamWidget *>(view->getRow(1))->getField();
          return true;
        },
        settled(),
    };
    auto add = [&](std::vector<Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    // The intensity box dragged 25 pixels right: 10 -> 35.
    add(gesture({at(10, 10), at(20, 10), at(30, 10), at(35, 10)}));
    add({[&] {
           record("box.dragged", TDoubleParamP(fx->getParam("intensity"))->getValue(0));
           record("box.shown", dynamic_cast<DoubleParamWidget *>(view->getRow(1))->getField()->getValue());
           shot("fxview-motionblur");
           TUndoManager::manager()->undo();
           record("box.undone", TDoubleParamP(fx->getParam("intensity"))->getValue(0));
           // A second undo has to find nothing. If the drag had left one step per move, this would
           // record 1.
           record("box.more", TUndoManager::manager()->undo());
           // The picker over a window of a known colour.
           fx = TFxP(TFx::create("checkerBoardFx"));
           view->setFx(fx.getPointer());
           target = view->getColorPicker();
           return true;
         },
         wait(200)});
    // Pressed on the picker, released over the swatch.
    auto onSwatch = [](int x, int y) -> Where {
      return [=] { return std::make_pair(static_cast<TWidget *>(widgets.swatch), TPoint(x, y)); };
    };
    add(gesture({at(10, 10), onSwatch(30, 30), onSwatch(25, 25)}));
    add({[&] {
           TPixelParamP colour = fx->getParam("color1");
           TPixelRGBM32 c = toWidgetColour(colour->getValueD(0));
           record("picked", std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
           // Counting the steps also takes them back. The picked colour is therefore recorded
           // before this, and the colour read after it is the one from before the pick.
           record("picked.steps", [] {
             int n = 0;
             while (TUndoManager::manager()->undo()) ++n;
             return n;
           }());
           TPixelRGBM32 back = toWidgetColour(colour->getValueD(0));
           record("picked.undone", std::to_string(back.r) + "," + std::to_string(back.g) + "," + std::to_string(back.b));
           fx = TFxP(TFx::create("linearGradientFx"));
           view->setFx(fx.getPointer());
           target = view->getRow(1);
           return true;
         },
         wait(200)});
    // A click on the gradient adds a key; dragging it out of the band
    // removes it; the last key stays.
    static int w = 0;
    add({[&] {
           w = dynamic_cast<SpectrumParamWidget *>(target)->gradientWidth();
           // The band starts at x = 82 in the row, so this hits its middle, between the two keys
           // the gradient starts with.
           click(target, 82 + w / 2, 27);
           return true;
         },
         wait(200),
         [&] {
           record("keys.added", TSpectrumParamP(fx->getParam("colors"))->getKeyCount());
           shot("fxview-gradient");
           return true;
         }});
    // The new key dragged along, then out of the band upwards.
    add(gesture({nearKey(2, 0, 27), nearKey(2, 15, 27), nearKey(2, 0, 73)}));
    add({[&] {
      record("keys.removed", TSpectrumParamP(fx->getParam("colors"))->getKeyCount());
      return true;
    }});
    // Key 0 out as well: one key left; then it cannot go.
    add(gesture({nearKey(0, 0, 27), nearKey(0, 0, 2)}));
    // Index 0 again: after the first removal the remaining key has moved down to it.
    add(gesture({nearKey(0, 0, 27), nearKey(0, 0, 2)}));
    steps.push_back([&] {
      record("keys.last", TSpectrumParamP(fx->getParam("colors"))->getKeyCount());
      // A keyframed number follows the frame.
      fx = TFxP(TFx::create("blurFx"));
      TDoubleParamP value = fx->getParam("value");
      value->setKeyframe(TDoubleKeyframe(0, 10));
      value->setKeyframe(TDoubleKeyframe(10, 30));
      view->setFx(fx.getPointer());
      // Frame 5 lies halfway between the keyframes, so the row should show 10 + (30 - 10) * 5 / 10
      // = 20.
      view->setCurrentFrame(5);
      return true;
    });
    steps.push_back(settled());
    steps.push_back([&] {
      record("frame.value", dynamic_cast<DoubleParamWidget *>(view->getRow(0))->getField()->getValue());
      // The box's text shows it: dark pixels in its white area.
      TValueField2 *box = dynamic_cast<DoubleParamWidget *>(view->getRow(0))->getField();
      int dark = 0;
      for (int x = 2; x < box->getLx() - 2; ++x)
        for (int y = 8; y < box->getLy() - 1; ++y) dark += (pixel(box, x, y) & 0xFF) < 100;
      record("frame.text", dark > 5);
      record("grip", hex(pixel(box, box->getLx() / 2 - 13, 3)));
      return true;
    });
    shell.steps = steps;
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["box.dragged"], "35");
  EXPECT_EQ(run["box.shown"], "35");
  EXPECT_EQ(run["box.undone"], "10") << "one undo step goes back to the start of the drag";
  EXPECT_EQ(run["box.more"], "0");
  EXPECT_EQ(run["picked"], "10,200,30");
  EXPECT_EQ(run["picked.steps"], "1") << "a pick is one step";
  EXPECT_EQ(run["picked.undone"], "255,255,255");
  EXPECT_EQ(run["keys.added"], "3");
  EXPECT_EQ(run["keys.removed"], "2");
  EXPECT_EQ(run["keys.last"], "1");
  EXPECT_EQ(run["frame.value"], "20");
  EXPECT_EQ(run["frame.text"], "1");
}

TEST(FilmStripGui, ShowsDroppedFramesReportsOtherTypesAndScrolls) {
  std::string dir = kovtest::makeTempDir("filmstrip");
  for (int i = 1; i <= 4; ++i) {
    TRaster32P raster(112, 82);
    // The frames differ in green only, 40 for the first and 80 for the second. Those are the 28
    // and 50 in the colours c82814 and c85014 expected below.
    raster->fill(TPixelRGBM32(200, 40 * i, 20, 255));
    // Writes walk.0001.bmp to walk.0004.bmp. The name dropped later, walk..bmp, leaves the frame
    // number empty and stands for the whole level.
    TImageWriter::save(TFilePath(dir + "/walk.000" + std::to_string(i) + ".bmp"), TRasterP(raster));
  }
  // Starts with the two letters of a real bitmap, so the name and the first bytes look right and
  // only the reading of the rest can fail.
  std::ofstream(dir + "/broken.bmp") << "BM not really a bitmap";
  ChildRun run = runChild([dir] {
    catchBoxes();
    static StepShell shell;
    static Shell widgets;
    static TFilmStripPanel *panel = nullptr;
    shell.onInit = [&](StepShell &s) { widgets.build(&s); };
    // dropStep() keeps a reference to a TWidget pointer. Given the panel variable, which has
    // another pointer type, it would bind to a temporary that is gone before the step runs, so a
    // variable of the exact type is needed.
    static TWidget *panelWidget = nullptr;
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          panel = widgets.strip->getPanel();
          panelWidget = panel;
          return true;
        },
        dropStep(panelWidget, "file://" + dir + "/walk..bmp\r\n"),
        [&] { return panel->getLoadedFrameCount() == 4 && !panel->isLoading(); },
        settled(),
        [&] {
          shot("filmstrip");
          int x0 = TFilmStripPanel::stripLeft(panel->getLx());
          int top = TFilmStripPanel::cellTop(panel->getLy(), 0, 0);
          record("cell0", hex(pixel(panel, x0 + 20, top - 20)));
          // Cells follow each other downwards every 89 pixels, so this is the same spot as above,
          // 20 pixels in and 20 below the top, in the second cell.
          record("cell1", hex(pixel(panel, x0 + 20, top - 89 - 20)));
          record("outline", hex(pixel(panel, x0, top - 40)));
          int dark = 0;
          for (int x = x0 + 60; x < x0 + 112; ++x)
            for (int y = top - 83; y < top - 70; ++y) dark += (pixel(panel, x, y) & 0xFF) < 60;
          record("label", dark > 5);
          record("bar", std::to_string(widgets.strip->getScrollbar()->getMaximum()) + "/" +
                            std::to_string(widgets.strip->getScrollbar()->getPage()));
          return true;
        },
        dropStep(panelWidget, "file://" + dir + "/x.PLI\r\n"),
        wait(150),
        dropStep(panelWidget, "file://" + dir + "/x.pli\r\n"),
        wait(150),
        dropStep(panelWidget, "file://" + dir + "/broken.bmp\r\n"),
        [&] { return !panel->isLoading(); },
        settled(),
        [&] {
          // The texts are joined into one value with brackets around each, because the checks
          // outside see only what was recorded.
          std::string texts;
          for (const std::string &t : boxes()) texts += "[" + t + "]";
          record("boxes", texts);
          record("frames.after", panel->getLevel()->getFrameCount());
          // Drag the strip up by 60 pixels.
          moveTo(panel, 50, 100);
          press(1, true);
          return true;
        },
        wait(60),
        [&] {
          // y counts upwards, so moving from 100 to 130 and on to 160 pushes the strip up and
          // raises the offset by 60.
          moveTo(panel, 50, 130);
          return true;
        },
        wait(60),
        [&] {
          moveTo(panel, 50, 160);
          return true;
        },
        wait(60),
        [&] {
          press(1, false);
          return true;
        },
        wait(150),
        [&] {
          record("dragged", panel->getScrollOffset());
          record("dragged.bar", widgets.strip->getScrollbar()->getValue());
          // A press in the bar's track near its low end scrolls to the end.
          click(widgets.strip->getScrollbar(), 7, 22);
          return true;
        },
        wait(200),
        [&] {
          record("bar.end", std::to_string(panel->getScrollOffset()) + "/" +
                                std::to_string(widgets.strip->getScrollbar()->getMaximum()));
          shot("filmstrip-scrolled");
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["cell0"], "c82814");
  EXPECT_EQ(run["cell1"], "c85014");
  EXPECT_EQ(run["outline"], "000000");
  EXPECT_EQ(run["label"], "1") << "the frame number";
  // Four cells take 4 * 89 = 356 pixels and 250 of them are in view, so 106 are left to scroll.
  EXPECT_EQ(run["bar"], std::to_string(4 * 89 - 250) + "/250");
  const std::string boxesSeen = run["boxes"];
  // Neither x.PLI nor x.pli is ever written to the folder, so the two drops differ in nothing but
  // the case of the ending.
  EXPECT_NE(boxesSeen.find("x.PLI"), std::string::npos) << boxesSeen;
  EXPECT_EQ(boxesSeen.find("x.pli"), std::string::npos) << "lower-case pli is ignored";
  EXPECT_NE(boxesSeen.find("broken.bmp"), std::string::npos) << boxesSeen;
  EXPECT_EQ(run["frames.after"], "4") << "a damaged file leaves the strip as it was";
  EXPECT_EQ(run["dragged"], "60");
  EXPECT_EQ(run["dragged.bar"], "60");
  EXPECT_EQ(run["bar.end"], std::to_string(4 * 89 - 250) + "/" + std::to_string(4 * 89 - 250));
}

}  // namespace

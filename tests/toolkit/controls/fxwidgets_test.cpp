// The effect browser, the parameter view with its rows and the film strip
// panel driven through their operations (no windows): list files, presets,
// label shortening, drag steps, undo steps per gesture, geometry.
#include "tfilmstrip.h"
#include "tfxbrowser.h"
#include "tfxparamview.h"
#include "tparamwidgets.h"

#include "tcheckbox.h"
#include "tdoubleparam.h"
#include "texception.h"
#include "tlabel.h"
#include "toptionmenu.h"
#include "tpointparam.h"
#include "tstringtable.h"
#include "tfx.h"
#include "tnotanimatableparam.h"
#include "tnumfield.h"
#include "tpixelparam.h"
#include "trasterimage.h"
#include "tscrollbar.h"
#include "tspectrumparam.h"
#include "timagewriter.h"
#include "tthread.h"
#include "tundo.h"
#include "wsmessagebox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <limits>
#include <thread>
#include <string>
#include <vector>

#include "testpaths.h"

namespace {

namespace fs = std::filesystem;

// The folders are made first, because an output stream does not create them: it would fail without
// a word and leave no file.
void write(const std::string &path, const std::string &text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// The names of an item parent's children, with a "+" for items that are no
// leaves and their children in brackets.
std::string describe(const TTreeViewItemParent *parent) {
  std::string out;
  for (int i = 0; i < parent->getItemCount(); ++i) {
    TTreeViewItem *item = parent->getItem(i);
    if (!out.empty()) out += " ";
    out += toUtf8String(item->getName());
    if (item->getItemCount() > 0) out += "[" + describe(item) + "]";
    // Tells an empty folder from a leaf: the folder Empty comes out as Empty+, while an effect
    // without presets is just its name.
    if (!item->isLeaf() && item->getItemCount() == 0) out += "+";
  }
  return out;
}

// Keeps the order in which TFx::listFxs gives the effects, since the tests compare whole strings.
// Asking the registry, instead of spelling out a list here, lets effects be added without touching
// the tests.
std::vector<std::string> visibleFxs() {
  std::vector<TFxInfo> infos;
  TFx::listFxs(infos);
  std::vector<std::string> ids;
  for (const TFxInfo &info : infos)
    if (!info.m_isHidden) ids.push_back(info.m_id);
  return ids;
}

TEST(FxBrowser, WithoutAListFolderListsEveryVisibleEffectFlat) {
  // The temporary folder exists but its subfolder missing is never made, so the browser is given a
  // path with nothing behind it.
  std::string none = kovtest::makeTempDir("fxlist") + "/missing";
  TFxBrowser browser(nullptr, TFilePath(none), TFilePath(none), "browser");
  std::string expected;
  for (const std::string &id : visibleFxs()) expected += (expected.empty() ? "" : " ") + id;
  EXPECT_EQ(describe(&browser), expected);
  EXPECT_EQ(expected.find("columnFx"), std::string::npos) << "hidden effects are not offered";
  EXPECT_TRUE(browser.getSkippedFiles().empty());
}

TEST(FxBrowser, ListFilesMakeFoldersWithPresetsAndBadFilesAreSkipped) {
  std::string dir = kovtest::makeTempDir("fxlist");
  std::string lists = dir + "/lists", fxs = dir + "/fxs";
  // blurFx and fadeFx are the entries that should survive: nosuchFx is not registered and columnFx
  // is hidden. The element Empty has to become a folder all the same.
  write(lists + "/a.fls", "<fxs><Fx_Blurs>blurFx nosuchFx columnFx fadeFx</Fx_Blurs><Empty/></fxs>");
  write(lists + "/b.fls", "<fxs>\n <Again>blurFx</Again>\n</fxs>");
  // This file and the next three are each bad in another way: wrong outer tag, no content, cut
  // off, and text outside a folder. They name glowFx in a folder A, so if one were read in part,
  // that folder would show in the description.
  write(lists + "/c_badtag.fls", "<stuff><A>glowFx</A></stuff>");
  write(lists + "/d_empty.fls", "");
  write(lists + "/e_truncated.fls", "<fxs><A>glowFx");
  write(lists + "/f_text.fls", "<fxs>glowFx<A>glowFx</A></fxs>");
  // Well formed, but without the ending of a list file. It is passed over and does not count among
  // the four skipped files.
  write(lists + "/g.txt", "<fxs><Other>glowFx</Other></fxs>");
  write(fxs + "/blurFx/presets/soft.fxp", "<fxpreset id=\"blurFx\"><value><default>5</default></value></fxpreset>");
  // A preset that is cut off still gets an item, as does the folder sub below. What is wrong with
  // them shows only when create() gives nothing.
  write(fxs + "/blurFx/presets/zbroken.fxp", "<fxpreset id=\"blurFx\"><value><default>x");
  fs::create_directories(fxs + "/blurFx/presets/sub");
  fs::create_directories(fxs + "/fadeFx/presets");

  TFxBrowser browser(nullptr, TFilePath(fxs), TFilePath(lists), "browser");
  // Effects that no list file places follow the folders, flat and in registry order. The two that
  // sit in folders are left out here.
  std::string rest;
  for (const std::string &id : visibleFxs())
    if (id != "blurFx" && id != "fadeFx") rest += " " + id;
  EXPECT_EQ(describe(&browser),
            "Fx_Blurs[blurFx[soft sub zbroken] fadeFx] Empty+ Again[blurFx[soft sub zbroken]]" + rest)
      << "an empty presets folder leaves a leaf; unknown and hidden ids are skipped; an id in two folders shows twice";
  EXPECT_EQ(browser.getSkippedFiles().size(), 4u);
  for (const std::string &skipped : browser.getSkippedFiles())
    EXPECT_TRUE(skipped.find("c_badtag") != std::string::npos || skipped.find("d_empty") != std::string::npos ||
                skipped.find("e_truncated") != std::string::npos || skipped.find("f_text") != std::string::npos)
        << skipped;

  auto *folder = dynamic_cast<FxBrowserBaseItem *>(browser.getItem(0));
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->create(), nullptr) << "a folder builds nothing";
  // The builder is taken from the selection, so each check of it below has to select its item
  // first. A folder does have a builder, but one whose create() returns null.
  browser.select(folder);
  EXPECT_EQ(browser.getSelectedFxId(), "Fx_Blurs");
  ASSERT_TRUE(browser.getSelectedFxBuilder());
  EXPECT_EQ(browser.getSelectedFxBuilder()->create(), nullptr) << "a folder builds nothing";
  // Counted before the double click, for the comparison after it: the open folder adds its two
  // effects, while the presets below blurFx stay closed.
  size_t rows = browser.getRows().size();
  // The event names no row of its own, so what opens is the folder selected above.
  browser.leftButtonDoubleClick(TMouseEvent());
  EXPECT_TRUE(folder->isOpen());
  EXPECT_EQ(browser.getRows().size(), rows + 2) << "the rows are rebuilt at once";

  TTreeViewItem *blur = folder->getItem(0);
  browser.select(blur);
  EXPECT_EQ(browser.getSelectedFxId(), "blurFx");
  {
    TFxP fx(browser.getSelectedFxBuilder()->create());
    ASSERT_TRUE(fx);
    // 20 is the effect's own default. The preset soft sets 5, which is how the loop below tells a
    // preset from the plain effect.
    EXPECT_EQ(TDoubleParamP(fx->getParam("value"))->getValue(0), 20);
  }
  // The indexes follow the order in the tree: soft, then the subfolder sub, then the cut-off
  // zbroken.
  struct Case {
    int index;
    bool builds;
  } cases[] = {{0, true}, {1, false}, {2, false}};
  for (const Case &c : cases) {
    auto *preset = dynamic_cast<FxPresetItem *>(blur->getItem(c.index));
    ASSERT_TRUE(preset);
    TFxP fx(preset->create());
    EXPECT_EQ(bool(fx), c.builds) << preset->getPath().getString();
    if (fx) EXPECT_EQ(TDoubleParamP(fx->getParam("value"))->getValue(0), 5);
  }
}

TEST(FxBrowser, TheBundledListShowsItsFoldersAndPresets) {
  std::string root = kovtest::sourceRootDir();
  TFxBrowser browser(nullptr, TFilePath(root + "/fxs"), TFilePath(root + "/fxs"), "browser");
  EXPECT_TRUE(browser.getSkippedFiles().empty());
  // Has to stop the test when it fails, because the lines below reach into the first folder.
  ASSERT_GE(browser.getItemCount(), 4);
  EXPECT_EQ(toUtf8String(browser.getItem(0)->getName()), "Fx_Blurs");
  EXPECT_EQ(describe(browser.getItem(0)->getItem(0)), "soft strong");
}

TEST(ParamWidgets, LongLabelsAreCutTo72PixelsWithDots) {
  // Stands in for a font in which each character is 8 pixels wide, so the widths can be worked out
  // by hand: 72 pixels are 9 characters. The dots take 24 of them, which leaves 48, or 6
  // characters, of the label.
  auto eight = [](const std::wstring &s) { return int(s.size()) * 8; };
  struct Case {
    std::wstring label, expected;
  } cases[] = {
      {L"Intensity", L"Intensity"},                  // 72 pixels: kept
      {L"Intensity!", L"Intens..."},                 // 80: 6 characters and the dots
      {L"A very long parameter name", L"A very..."},
      {L"", L""},
  };
  for (const Case &c : cases) EXPECT_EQ(ParamWidget::shortenLabel(c.label, eight), c.expected);
}

TEST(ParamWidgets, DragStepsFollowShiftAndCtrl) {
  // Shift multiplies by 10, 3 * 0.5 * 10 = 15, and Ctrl divides by 10, 3 * 0.5 / 10 = 0.15. With
  // both held Shift wins.
  struct Case {
    int dx;
    double step;
    bool shift, ctrl;
    double expected;
  } cases[] = {
      {3, 0.5, true, false, 15}, {3, 0.5, false, true, 0.15}, {3, 0.5, true, true, 15},
      {-2, 1, false, false, -2}, {0, 1, true, false, 0},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(TValueField2::dragDelta(c.dx, c.step, c.shift, c.ctrl), c.expected);
}

TEST(ParamWidgets, ColoursCrossBetweenParametersAndBoxesExactly) {
  for (int v : {0, 1, 3, 51, 128, 153, 254, 255}) {
    // Red and green run in opposite directions, so a mix-up of the two shows up as well as a value
    // that comes back off by one.
    TPixelRGBM32 c(v, 255 - v, v, 255);
    EXPECT_EQ(toWidgetColour(toParamColour(c)), c) << v;
  }
  // The scale is cut, not rounded: 0.003 * 255 = 0.765 would round to 1, but 0 is expected. The
  // last two channels lie outside 0 to 1 and are clamped, 1.5 to 255 and -1 to 0.
  EXPECT_EQ(toWidgetColour(TPixelD(0.999, 0.003, 1.5, -1)), TPixelRGBM32(255, 0, 255, 0));
}

// A test effect with many number rows.
class ThirtyFx final : public TFx {
public:
  ThirtyFx() {
    // At 32 pixels a row thirty rows need 960, far more than the 300 pixels of the view in the
    // tests, so the scroll bar has work to do. Each default equals its index.
    for (int i = 0; i < 30; ++i) {
      TDoubleParamP p(new TDoubleParam(i));
      p->setValueRange(0, 100);
      addParam("n" + std::to_string(i), p);
    }
  }
};
// Registers the effect while the program starts, so that the scroll test can create it by its id.
const TFxDeclarationT<ThirtyFx> thirtyFx("thirtyTestFx", true);

// A parameter view without a window, with helpers that call the mouse handlers directly. Each test
// starts and ends with an empty undo history, so the numbers of steps are its own.
class ParamView : public ::testing::Test {
protected:
  void SetUp() override {
    TUndoManager::manager()->reset();
    view.setGeometry(TRect(0, 0, 399, 299));
    // No window reports a size here, so the view is told by hand. The row places and slider
    // positions expected in the tests belong to this size of 400 by 300.
    view.configureNotify(view.getSize());
  }
  void TearDown() override {
    // The rows go before the undo history is emptied and the view is destroyed.
    view.setFx(nullptr);
    TUndoManager::manager()->reset();
  }
  // Shows a new effect in place of the one before, which also replaces the rows: row pointers
  // taken earlier must not be used after this. The caller keeps the returned reference while it
  // works with the effect.
  TFxP make(const std::string &id) {
    TFxP fx(TFx::create(id));
    view.setFx(fx.getPointer());
    return fx;
  }
  // The event goes straight to the widget named by the caller, in that widget's coordinates.
  // Points beyond its edge, such as x = -40, therefore arrive just as they would during a captured
  // drag.
  static void press(TWidget *w, int x, int y) { w->leftButtonDown(TMouseEvent(TPoint(x, y), 255, 1)); }
  static void drag(TWidget *w, int x, int y) { w->leftButtonDrag(TMouseEvent(TPoint(x, y), 255, 1)); }
  static void release(TWidget *w, int x, int y) { w->leftButtonUp(TMouseEvent(TPoint(x, y), 255, 0)); }
  // Counts the steps by undoing them, which leaves none, so the next call in the same test starts
  // from zero. The limit of 100 keeps an undo that never runs out from hanging the test.
  static int undoAll() {
    int n = 0;
    while (TUndoManager::manager()->undo() && n < 100) ++n;
    return n;
  }
  TFxParamView view{nullptr, "view"};
};

TEST_F(ParamView, RowsFollowTheVisibleParametersAndNullRemovesThem) {
  TFxP fx = make("motionBlurFx");
  ASSERT_EQ(view.getRowCount(), 3) << "the hidden spread gets no row";
  EXPECT_EQ(view.getRow(0)->getName(), "motionBlurFx.angle");
  auto *angle = dynamic_cast<DoubleParamWidget *>(view.getRow(0));
  auto *intensity = dynamic_cast<DoubleParamWidget *>(view.getRow(1));
  ASSERT_TRUE(angle && intensity);
  EXPECT_FALSE(angle->isSliderEnabled()) << "an unbounded number has no slider";
  EXPECT_TRUE(intensity->isSliderEnabled());
  // The field of an unbounded number carries the largest double as its maximum. No slider could
  // map its track to such a range.
  EXPECT_EQ(angle->getField()->getMaximum(), std::numeric_limits<double>::max());
  EXPECT_TRUE(dynamic_cast<IntEnumParamWidget *>(view.getRow(2)));
  EXPECT_TRUE(view.getColorPicker()->isHidden()) << "no colour rows, no picker";
  EXPECT_EQ(toUtf8String(view.getTitle()->getText()), toUtf8String(TStringTable::translate("motionBlurFx")));

  // The rows leave no gap for the hidden parameter.
  EXPECT_EQ(view.getRow(0)->getGeometry(), TRect(10, 230, 380, 251));
  // Each row is 22 pixels high and starts 32 below the one before: 230, 198, 166. A gap left for
  // the hidden parameter would move the later ones.
  EXPECT_EQ(view.getRow(1)->getGeometry(), TRect(10, 198, 380, 219));
  EXPECT_EQ(view.getRow(2)->getGeometry(), TRect(10, 166, 380, 187));

  view.setFx(nullptr);
  EXPECT_EQ(view.getRowCount(), 0);
  // The effect outlives its rows here. A row that was removed but still listening would be called
  // by this change.
  TDoubleParamP(fx->getParam("intensity"))->setValue(0, 44);  // no row hears it
  TFxP cards = make("checkerBoardFx");
  EXPECT_FALSE(view.getColorPicker()->isHidden());
  // Nothing has been selected yet, so the picker aims at the first colour of the effect.
  EXPECT_EQ(view.getColorPickerTarget(), TPixelParamP(cards->getParam("color1")).getPointer());
  press(view.getRow(1), 20, 10);  // on the label of the second colour
  EXPECT_EQ(view.getColorPickerTarget(), TPixelParamP(cards->getParam("color2")).getPointer());
  // Selecting a row of another kind leaves the picker on the colour chosen last, instead of
  // clearing it.
  view.select(cards->getParam("size").getPointer(), true);
  EXPECT_EQ(view.getColorPickerTarget(), TPixelParamP(cards->getParam("color2")).getPointer())
      << "a number is no target";
  TFxP gradient = make("linearGradientFx");
  EXPECT_EQ(view.getColorPickerTarget(), TSpectrumParamP(gradient->getParam("colors"))->getColor(0).getPointer())
      << "a gradient's first key";
}

TEST_F(ParamView, EachGestureOfABoxOrSliderIsOneUndoStepBackToItsStart) {
  TFxP fx = make("motionBlurFx");
  TDoubleParamP intensity = fx->getParam("intensity");
  auto *row = dynamic_cast<DoubleParamWidget *>(view.getRow(1));
  TValueField2 *box = row->getField();

  // A drag of the box: 10 -> 30 in two steps.
  press(box, 10, 10);
  // The box adds the distance from the press point to the value at the press, one unit per pixel:
  // 10 + (30 - 10) = 30.
  drag(box, 15, 10);
  drag(box, 30, 10);
  release(box, 30, 10);
  EXPECT_EQ(intensity->getValue(0), 30);
  EXPECT_EQ(box->getValue(), 30);

  // A drag coming back to its press point still ends the gesture.
  press(box, 10, 10);
  drag(box, 20, 10);
  drag(box, 12, 10);
  // The release adds no move of its own: the value stays at 30 + (12 - 10) = 32 from the last
  // drag, although the button goes up at 10. Since the pointer had moved, this is not taken for a
  // click and the editor stays closed.
  release(box, 10, 10);
  EXPECT_EQ(intensity->getValue(0), 32);
  EXPECT_TRUE(box->getEditor()->isHidden());

  // Click, then type.
  press(box, 10, 10);
  release(box, 10, 10);
  ASSERT_FALSE(box->getEditor()->isHidden());
  box->getEditor()->setValue(77);
  // Losing the focus is what hands the typed number to the parameter and closes the editor.
  box->getEditor()->onFocusChange(false);
  EXPECT_EQ(intensity->getValue(0), 77);
  EXPECT_TRUE(box->getEditor()->isHidden());

  // Grab the thumb, drag it, release: the undo goes back to 77.
  const int thumb = row->thumbPosition();
  // Grabbed 2 pixels right of the thumb's position. The slider keeps that offset during the drag,
  // so the thumb does not jump to the pointer.
  press(row, thumb + 2, 5);
  drag(row, 200, 5);
  release(row, 210, 5);
  const double slid = intensity->getValue(0);
  // The track starts at 130 and its 169 pixels span 1000 units. Released at 210 with the grab
  // offset of 2, that is 78 * 1000 / 169, about 461.5. The slider follows the release point,
  // unlike the box.
  EXPECT_NEAR(slid, (210 - 2 - 130) * 1000.0 / 169, 1e-9);
  // A press on the track away from the thumb, released there.
  press(row, 140, 5);
  release(row, 140, 5);
  // Away from the thumb there is no grab offset: 140 - 130 = 10 pixels along the track, about
  // 59.2.
  EXPECT_NEAR(intensity->getValue(0), 10 * 1000.0 / 169, 1e-9);

  // Five gestures came before, so five undos lead back through the value at the start of each. The
  // loop compares the box too, because undo changes the parameter and the row has to hear of it.
  const double expected[] = {slid, 77, 32, 30, 10};
  for (double value : expected) {
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_NEAR(intensity->getValue(0), value, 1e-9);
    EXPECT_NEAR(box->getValue(), value, 1e-9) << "the row follows the undo";
  }
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(ParamView, ColourPointChoiceAndSwitchEditsAreOneStepEach) {
  TFxP fx = make("checkerBoardFx");
  auto *colour = dynamic_cast<PixelParamWidget *>(view.getRow(0));
  ASSERT_TRUE(colour);
  TValueField2 *red = colour->getColorWidget()->getField(0);
  press(red, 10, 10);
  drag(red, 0, 10);
  // From 255 the box goes by the distance to the press point, -40 - 10 = -50, which gives 205. The
  // drag to 0 in between must not leave a step of its own.
  drag(red, -40, 10);
  release(red, -40, 10);
  TPixelParamP c1 = fx->getParam("color1");
  EXPECT_EQ(toWidgetColour(c1->getValueD(0)), TPixelRGBM32(205, 255, 255, 255));
  EXPECT_EQ(undoAll(), 1);
  EXPECT_EQ(toWidgetColour(c1->getValueD(0)), TPixelRGBM32(255, 255, 255, 255));

  TFxP radial = make("radialGradientFx");
  auto *point = dynamic_cast<PointParamWidget *>(view.getRow(2));
  ASSERT_TRUE(point);
  TValueField2 *y = point->getPointWidget()->getYField();
  press(y, 5, 10);
  drag(y, 9, 10);
  release(y, 9, 10);
  // Dragging the y box from 5 to 9 adds 4 to y alone.
  EXPECT_EQ(TPointParamP(radial->getParam("center"))->getValue(0), TPointD(0, 4));
  EXPECT_EQ(undoAll(), 1);

  TFxP invert = make("invertFx");
  auto *red2 = dynamic_cast<BoolParamWidget *>(view.getRow(0));
  ASSERT_TRUE(red2);
  red2->getCheckBox()->leftButtonDown(TMouseEvent(TPoint(5, 5), 255, 1));
  red2->getCheckBox()->leftButtonUp(TMouseEvent(TPoint(5, 5), 255, 0));
  EXPECT_FALSE(TBoolParamP(invert->getParam("red"))->getValue());
  EXPECT_FALSE(red2->getCheckBox()->isSelected());
  EXPECT_EQ(undoAll(), 1);
  EXPECT_TRUE(red2->getCheckBox()->isSelected()) << "the box follows the undo";

  TFxP linear = make("linearGradientFx");
  auto *curve = dynamic_cast<IntEnumParamWidget *>(view.getRow(2));
  ASSERT_TRUE(curve);
  // Setting the text acts like choosing the entry: the parameter takes the value that belongs to
  // it, here 2, and an undo step is made.
  curve->getMenu()->setText("Ease Out");
  EXPECT_EQ(TIntEnumParamP(linear->getParam("curve"))->getValue(), 2);
  EXPECT_EQ(undoAll(), 1);
  EXPECT_EQ(curve->getMenu()->getText(), "Linear");
}

TEST_F(ParamView, TheFrameShowsKeyframedValues) {
  TFxP fx = make("blurFx");
  TDoubleParamP value = fx->getParam("value");
  value->setKeyframe(TDoubleKeyframe(0, 10));
  value->setKeyframe(TDoubleKeyframe(10, 30));
  auto *row = dynamic_cast<DoubleParamWidget *>(view.getRow(0));
  EXPECT_EQ(row->getField()->getValue(), 10);
  view.setCurrentFrame(5);
  // Halfway between the keyframes: 10 + (30 - 10) * 5 / 10 = 20.
  EXPECT_EQ(row->getField()->getValue(), 20);
  view.setCurrentFrame(10);
  TValueField2 *box = row->getField();
  press(box, 10, 10);
  // At frame 10 the box starts from 30, and 2 pixels make it 32. The keyframe at 0 is checked
  // afterwards, to show that the edit stays in the frame on view.
  drag(box, 12, 10);
  release(box, 12, 10);
  EXPECT_EQ(value->getValue(10), 32) << "edits go to the view's frame";
  EXPECT_EQ(value->getValue(0), 10);
}

TEST_F(ParamView, TheScrollRangeReachesTheLastRow) {
  TFxP fx(TFx::create("thirtyTestFx"));
  view.setFx(fx.getPointer());
  ASSERT_EQ(view.getRowCount(), 30);
  TScrollbar *bar = view.getScrollbar();
  ASSERT_GT(bar->getMaximum(), 0);
  TWidget *first = view.getRow(0), *last = view.getRow(29);
  // y counts upwards, so a row below the lower edge of the view has a negative y0.
  EXPECT_LT(last->getGeometry().y0, 0) << "at the top the last row is below the view";
  // A press in the track just above the low button moves to the end.
  bar->leftButtonDown(TMouseEvent(TPoint(7, 21), 255, 1));
  bar->leftButtonUp(TMouseEvent(TPoint(7, 21), 255, 0));
  EXPECT_EQ(bar->getValue(), bar->getMaximum());
  EXPECT_EQ(view.getScrollOffset(), bar->getMaximum());
  EXPECT_TRUE(first->isHidden());
  EXPECT_FALSE(last->isHidden());
  EXPECT_GE(last->getGeometry().y0, 0) << "the last row is inside the view";
  EXPECT_LE(last->getGeometry().y1, 299 - 38);
  // One step less hides one row fewer: every row can be reached.
  const int hiddenAtEnd = [&] {
    int n = 0;
    for (int i = 0; i < 30; ++i) n += view.getRow(i)->isHidden();
    return n;
  }();
  // The view has room for at most nine whole rows at 32 pixels each, so well over half of the
  // thirty have to be hidden at the end.
  EXPECT_GT(hiddenAtEnd, 15);
}

TEST_F(ParamView, SpectrumKeysAreAddedMovedAndDraggedAwayOnlyWhileTwoRemain) {
  TFxP fx = make("linearGradientFx");
  auto *row = dynamic_cast<SpectrumParamWidget *>(view.getRow(1));
  ASSERT_TRUE(row);
  TSpectrumParamP colours = fx->getParam("colors");
  const int w = row->gradientWidth();
  // Makes sure that the points at a quarter and at half of the band used below lie clearly apart
  // from each other and from the end keys.
  ASSERT_GT(w, 100);
  // A press between the keys adds one, at its position.
  press(row, 82 + w / 2, 27);
  release(row, 82 + w / 2, 27);
  ASSERT_EQ(colours->getKeyCount(), 3);
  // A new key is appended, not sorted in by position: it gets index 2 although it lies between
  // keys 0 and 1. It is also selected at once.
  EXPECT_EQ(row->getSelectedKey(), 2);
  // w / 2 is a whole-number division, so for an odd width the position is a little under one half:
  // a width of 151 would give 75 / 151.
  EXPECT_NEAR(colours->getPosition(2)->getValue(0), double(w / 2) / w, 1e-9);
  // Dragging it along moves it; out of the band and released removes it.
  press(row, 82 + w / 2, 27);
  drag(row, 82 + w / 4, 27);
  EXPECT_NEAR(colours->getPosition(2)->getValue(0), double(w / 4) / w, 1e-9);
  // Out of the band the key is only marked. It goes when the button is released, so the drag could
  // still bring it back.
  drag(row, 82 + w / 4, 60);
  EXPECT_EQ(row->getRemovalMark(), 2);
  release(row, 82 + w / 4, 60);
  EXPECT_EQ(colours->getKeyCount(), 2);
  EXPECT_EQ(row->getSelectedKey(), 0);
  // The first undo brings the removed key back to where the second gesture found it, the second
  // takes away the key that was added.
  EXPECT_EQ(undoAll(), 2) << "adding, then moving and removing: two gestures";
  EXPECT_EQ(colours->getKeyCount(), 2);

  // The colour boxes edit the selected key: one step per drag.
  press(row, row->keyX(1), 27);
  release(row, row->keyX(1), 27);
  ASSERT_EQ(row->getSelectedKey(), 1);
  TValueField2 *green = row->getColorWidget()->getField(1);
  press(green, 10, 10);
  drag(green, 0, 10);
  drag(green, -20, 10);
  // Only the last drag counts: -20 - 10 = -30 takes green from 255 to 225. Red and blue stay,
  // which shows that the right channel of the right key was edited.
  release(green, -20, 10);
  EXPECT_EQ(toWidgetColour(colours->getColor(1)->getValueD(0)), TPixelRGBM32(255, 225, 255, 255));
  EXPECT_EQ(undoAll(), 1);
  EXPECT_EQ(toWidgetColour(colours->getColor(1)->getValueD(0)), TPixelRGBM32(255, 255, 255, 255));

  // With one key left, dragging it out keeps it.
  TSpectrumParamP single(new TSpectrumParam({{0.5, TPixelD(1, 0, 0, 1)}}));
  SpectrumParamWidget alone(nullptr, TWidget::White, "alone", single);
  // This row stands outside the view, so it gets its size by hand. keyX() depends on it.
  alone.setGeometry(TRect(0, 0, 399, 43));
  const int x = alone.keyX(0);
  press(&alone, x, 27);
  // Leaves the band at its lower side this time, where the drags above left it upwards.
  drag(&alone, x, 0);
  release(&alone, x, 0);
  EXPECT_EQ(single->getKeyCount(), 1);
}

TEST(FilmStrip, CellGeometryAndScrollRange) {
  // The strip is centred and takes 114 pixels: (120 - 114) / 2 = 3 and (300 - 114) / 2 = 93.
  EXPECT_EQ(TFilmStripPanel::stripLeft(120), 3);
  EXPECT_EQ(TFilmStripPanel::stripLeft(300), 93);
  struct Case {
    int ly, offset, k, top;
  } cells[] = {{200, 0, 0, 195}, {200, 0, 1, 106}, {200, 100, 2, 117}, {89, 0, 0, 84}};
  // The first cell starts 5 pixels below the top, each further one 89 lower, and scrolling lifts
  // them all. Height 200, offset 100 and cell 2 give 200 - 5 - 2 * 89 + 100 = 117.
  for (const Case &c : cells) EXPECT_EQ(TFilmStripPanel::cellTop(c.ly, c.offset, c.k), c.top);
  struct Range {
    int frames, ly, max;
  } ranges[] = {{0, 200, 0}, {2, 200, 0}, {3, 200, 67}, {50, 200, 4250}};
  // What does not fit can be scrolled: 3 * 89 - 200 = 67. Two frames need 178 of the 200 pixels,
  // so the range stops at 0 instead of going negative.
  for (const Range &r : ranges) EXPECT_EQ(TFilmStripPanel::maxOffset(r.frames, r.ly), r.max);
}

TEST(FilmStrip, DraggingAndTheBarScrollWithinTheLevel) {
  TWidget parent(nullptr, "parent");
  TFilmStrip strip(&parent, "strip");
  strip.setGeometry(TRect(0, 0, 133, 199));
  strip.configureNotify(strip.getSize());
  TFilmStripPanel *panel = strip.getPanel();
  TScrollbar *bar = strip.getScrollbar();
  EXPECT_EQ(bar->getMaximum(), 100);
  EXPECT_EQ(bar->getPage(), 0) << "an empty level";
  TLevelP level(new TLevel);
  for (int i = 1; i <= 5; ++i) level->setFrame(TFrameId(i), TImageP(new TRasterImage(TRaster32P(112, 82))));
  panel->setLevel(level);
  // Setting a level gives the bar its real range, 5 * 89 - 200 = 245, and the visible height as
  // its page.
  EXPECT_EQ(bar->getMaximum(), 5 * 89 - 200);
  EXPECT_EQ(bar->getPage(), 200);
  panel->leftButtonDown(TMouseEvent(TPoint(50, 50), 255, 1));
  panel->leftButtonDrag(TMouseEvent(TPoint(50, 90), 255, 1));
  EXPECT_EQ(panel->getScrollOffset(), 40);
  EXPECT_EQ(bar->getValue(), 40);
  panel->leftButtonDrag(TMouseEvent(TPoint(50, 900), 255, 1));
  EXPECT_EQ(panel->getScrollOffset(), 245) << "clamped to the level";
  // The drag still counts from the press at 50, far below it now, so the offset runs into its
  // lower limit of 0.
  panel->leftButtonDrag(TMouseEvent(TPoint(50, -900), 255, 1));
  EXPECT_EQ(panel->getScrollOffset(), 0);
  // The other direction: here the bar leads and the panel follows.
  panel->onScrollbarMove(120);
  EXPECT_EQ(panel->getScrollOffset(), 120);

  TLevelP two(new TLevel);
  // Frames without an image still count as cells, so no rasters are needed to test the range.
  two->setFrame(TFrameId(1), TImageP());
  two->setFrame(TFrameId(2), TImageP());
  panel->setLevel(two);
  panel->leftButtonDown(TMouseEvent(TPoint(50, 50), 255, 1));
  panel->leftButtonDrag(TMouseEvent(TPoint(50, 90), 255, 1));
  EXPECT_EQ(panel->getScrollOffset(), 0) << "two frames fit";
}

TEST(FilmStrip, DropsReadTheNewestLevelAndReportOtherTypes) {
  std::vector<std::string> boxes;
  // The hook refers to the local vector, so it has to be taken out again before the test ends, as
  // the last line does.
  ws::setMessageBoxHook([&](const std::wstring &, const std::wstring &text) { boxes.push_back(toUtf8String(text)); });
  std::string dir = kovtest::makeTempDir("filmstripdrop");
  // Writes a numbered sequence and returns its name with the frame number left empty, the form in
  // which a whole level is dropped. Red tells the levels apart and green the frames.
  auto level = [&](const std::string &name, int frames, int red) {
    for (int i = 1; i <= frames; ++i) {
      TRaster32P raster(20, 10);
      raster->fill(TPixelRGBM32(red, i, 0, 255));
      TImageWriter::save(TFilePath(dir + "/" + name + ".000" + std::to_string(i) + ".bmp"), TRasterP(raster));
    }
    return dir + "/" + name + "..bmp";
  };
  const std::string first = level("first", 3, 10), second = level("second", 2, 200);
  std::ofstream(dir + "/broken.bmp") << "BM broken";
  TFilmStripPanel panel(nullptr, "panel");
  // Waits for the loader for at most 500 * 5 ms = 2.5 seconds, so that a stuck load fails a check
  // instead of hanging. No event loop runs here, so the messages queued for this thread have to be
  // delivered by hand, or the results would not arrive.
  auto settle = [&] {
    for (int i = 0; i < 500 && panel.isLoading(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TThread::deliverQueuedMessages();
  };
  panel.onDrop(first);
  // Dropped without waiting for the first, so the panel has to sort out two loads. The counts of 3
  // and 2 frames tell which one it kept.
  panel.onDrop(second);
  settle();
  ASSERT_EQ(panel.getLevel()->getFrameCount(), 2) << "the older drop's frames are discarded";
  TRasterImageP image = panel.getLevel()->frame(TFrameId(1));
  ASSERT_TRUE(image);
  // The count alone could come from a mixed level. A red of 200 shows that the pixels belong to
  // the second drop too.
  EXPECT_EQ(TRaster32P(image->getRaster())->pixels(0)[0].r, 200);
  EXPECT_EQ(panel.getLoadedFrameCount(), 2);

  panel.onDrop(dir + "/broken.bmp");
  settle();
  EXPECT_EQ(panel.getLevel()->getFrameCount(), 2) << "a damaged file leaves the strip as it was";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("broken.bmp"), std::string::npos) << boxes[0];

  panel.onDrop(dir + "/x.pli");
  // Checked without settle(): whether there is a message is decided within onDrop(). Neither of
  // the two pli files exists in the folder.
  EXPECT_EQ(boxes.size(), 1u) << "lower-case pli is ignored";
  panel.onDrop(dir + "/x.PLI");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("x.PLI"), std::string::npos) << boxes[1];
  ws::setMessageBoxHook(nullptr);
}

TEST(ColorPicker, AReleaseOffTheScreenPicksNothingAndEndsTheCapture) {
  struct Log {
    // Keeps only the flag of each call and not the colour, because the test asks whether the
    // picker reported anything at all.
    std::vector<bool> picks;
    void picked(const TPixelRGBM32 &, bool picking) { picks.push_back(picking); }
  } log;
  ColorPicker picker(nullptr, "picker");
  picker.setAction(new TColorPickerAction<Log>(&log, &Log::picked));
  picker.leftButtonDown(TMouseEvent(TPoint(5, 5), 255, 1));
  // Far to the left of the screen, so there is no pixel to read. Both the drag and the release
  // have to cope with that without calling the action.
  picker.leftButtonDrag(TMouseEvent(TPoint(-5000, 5), 255, 1));
  picker.leftButtonUp(TMouseEvent(TPoint(-5000, 5), 255, 0));
  EXPECT_TRUE(log.picks.empty());
  // The capture has to end even though nothing was picked, or later mouse events would go on to
  // the picker.
  EXPECT_FALSE(picker.isCapturing());
}

}  // namespace

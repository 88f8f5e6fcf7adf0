// The palette pane without windows: the chip grid's layout, hit test and
// scrolling, the new-style chip, the pages, following the current style,
// and its attachment to the change registry.
#include "palettetest.h"

#include "strokeselection.h"
#include "tobserverregistry.h"
#include "tscrollbar.h"

namespace {

using namespace palettetest;

using PaletteChips = Scene;

TEST_F(PaletteChips, ChipsPerRowAndLeftMarginFollowTheWidth) {
  struct Case {
    // Columns are 26 pixels apart, and the margin is half of the width they leave over, but at
    // least 2. At 140, five columns take 130 and leave 10, so the margin is 5; at 262, ten columns
    // take 260, and half of the rest is 1, which is raised to 2. A panel narrower than one chip,
    // such as 20, still gets one column.
    int lx, perRow, margin;
  } cases[] = {{130, 5, 2}, {140, 5, 5}, {36, 1, 5}, {30, 1, 2}, {20, 1, 2}, {262, 10, 2}};
  Pane pane;
  for (const Case &c : cases) {
    // The panel is sized directly, past the pane's own layout, so that the width under test is
    // that of the grid itself.
    pane.panel()->setPlacement(TRect(0, 0, c.lx - 1, 99));
    pane.panel()->configureNotify(TDimension(c.lx, 100));
    EXPECT_EQ(pane.panel()->getChipsPerRow(), c.perRow) << c.lx;
    EXPECT_EQ(pane.panel()->getLeftMargin(), c.margin) << c.lx;
  }
  // A size of one pixel changes nothing.
  pane.panel()->configureNotify(TDimension(1, 100));
  // Ten is the result for 262, the last width of the table.
  EXPECT_EQ(pane.panel()->getChipsPerRow(), 10);
}

TEST_F(PaletteChips, TheHitTestPicksNoChipInTheMarginsOrRightOfTheLastColumn) {
  Pane pane;
  TPltViewer::Panel *panel = pane.panel();
  panel->setPlacement(TRect(0, 0, 139, 99));  // 5 a row, margin 5
  panel->configureNotify(TDimension(140, 100));
  struct Case {
    // Rows are counted down from y 100, one above the panel's top line at 99, and columns
    // rightward from the margin, both in steps of 26. The point (60, 20) gives column 55 / 26 = 2
    // and row 80 / 26 = 3, hence 3 * 5 + 2 = 17. At x 135 the column would be 130 / 26 = 5, one
    // too many for a row of five; without the limit it would name the first chip of the next row.
    int x, y, index;
  } cases[] = {
      {5, 99, 0},  {30, 75, 0},  {31, 75, 1},  {134, 99, 4}, {135, 99, -1}, {139, 50, -1},
      {4, 99, -1}, {0, 60, -1},  {5, 74, 5},   {60, 20, 17}, {10, 101, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(panel->hitTest(TPoint(c.x, c.y)), c.index) << c.x << "," << c.y;
  // Scrolled down by one row, the top row shows the second.
  panel->doScrollTo(0, 26);
  // The scroll offset is taken off the point before the rows are counted: 99 - 26 = 73, inside row
  // 1, which spans 49 to 74.
  EXPECT_EQ(panel->hitTest(TPoint(30, 99)), 5);
  // Chip rectangles do not move with scrolling. Callers add the scroll position to find a chip in
  // the panel, as Pane::centre does.
  EXPECT_EQ(panel->getChipRect(5), TRect(5, 49, 30, 74));
}

TEST_F(PaletteChips, TheScrollBarCoversTheRowsAndEnsureVisibleScrollsAChipIn) {
  Pane pane;
  TPltViewer::Panel *panel = pane.panel();
  TScrollbar *bar = pane.pane->getScrollbar();
  panel->setPlacement(TRect(0, 0, 129, 99));  // 5 a row, 100 high
  panel->configureNotify(TDimension(130, 100));
  int count = palette()->getStyleCount("colors");
  // The new-style chip follows the styles, so count + 1 chips are rounded up to whole rows of
  // five.
  int rows = (count + 5) / 5;
  int content = 26 * rows - 2;
  EXPECT_EQ(panel->getContentHeight(count + 1), content);
  EXPECT_EQ(bar->getMaximum(), content - 100);
  EXPECT_EQ(bar->getPage(), 100);
  struct Case {
    // Each call scrolls just as far as it must from where the previous case left the view, so the
    // order of the cases matters. Chip 20 is in row 4 with its bottom at 75 - 4 * 26 = -29, and 29
    // lifts it to 0. Chip 5 then has its top at 74 + 29 = 103, and a scroll of 25 brings it down
    // to the panel's top line, 99.
    int index, scroll;
  } cases[] = {{0, 0}, {20, 29}, {5, 25}, {count, 26 * (count / 5) - 75}, {0, 0}};
  for (const Case &c : cases) {
    panel->ensureVisible(c.index);
    EXPECT_EQ(panel->getScrollPosition().y, c.scroll) << c.index;
    // For the last row the position ends one past the bar's maximum. With q = count / 5 the
    // position is 26q - 75, while the content less the panel's 100 lines gives 26q - 76, where the
    // bar stops.
    EXPECT_EQ(bar->getValue(), std::min(c.scroll, bar->getMaximum())) << c.index;
    TRect r = panel->getChipRect(c.index);
    EXPECT_GE(r.y0 + c.scroll, 0) << c.index;
    EXPECT_LE(r.y1 + c.scroll, 100) << c.index;  // the top line of row 0 lies above
  }
  // A taller panel: everything fits, no thumb, and the view goes back up.
  panel->ensureVisible(count);
  // The view starts at the last row here, so a position of 0 afterwards comes from the new layout
  // and not from an earlier case.
  panel->setPlacement(TRect(0, 0, 129, 4999));
  panel->configureNotify(TDimension(130, 5000));
  EXPECT_EQ(bar->getMaximum(), 0);
  EXPECT_EQ(bar->getPage(), 0);
  EXPECT_EQ(panel->getScrollPosition().y, 0);
}

TEST_F(PaletteChips, TheNewStyleChipAddsAGreyStyleThatUndoTakesOffThePage) {
  Pane pane(160, 120);
  int count = palette()->getStyleCount("colors");
  int styles = palette()->getStyleCount();
  // Styles take the indices 0 to count - 1, so index count is the new-style chip.
  pane.clickChip(count);
  EXPECT_TRUE(TObserverRegistry::instance()->isSceneModified());
  EXPECT_EQ(palette()->getStyleCount("colors"), count + 1);
  int id = palette()->getStyleId("colors", count);
  // A new style is appended to the palette, so its id equals the old number of styles.
  EXPECT_EQ(id, styles);
  EXPECT_EQ(colourOf(id), TPixelRGBM32(51, 51, 51));
  EXPECT_EQ(currentStyle(), id);
  EXPECT_EQ(pane.selection()->getStyleId(), id);
  EXPECT_EQ(TSelection::getCurrent(), pane.selection());
  // Scrolled to the new-style chip after it.
  TRect r = pane.panel()->getChipRect(count + 1);
  EXPECT_GE(r.y0 + pane.panel()->getScrollPosition().y, 0);
  TUndoManager::manager()->undo();
  EXPECT_EQ(palette()->getStyleCount("colors"), count);
  EXPECT_EQ(palette()->getStylePage(id), -1);
  // Undo removes the style from its page only. The palette keeps it, and redo puts the same id
  // back on the page.
  EXPECT_EQ(palette()->getStyleCount(), styles + 1);
  TUndoManager::manager()->redo();
  EXPECT_EQ(palette()->getStyleId("colors", count), id);
}

TEST_F(PaletteChips, AClickMakesTheStyleCurrentAndClicksOutsideChangeNothing) {
  Pane pane(160, 300);
  pane.clickChip(4);
  EXPECT_EQ(currentStyle(), 24);
  EXPECT_EQ(pane.selection()->getIndex(), 4);
  // Past the new-style chip, in the margin, above the grid.
  int count = palette()->getStyleCount("colors");
  pane.clickChip(count + 1);
  pane.panel()->leftButtonDown(TMouseEvent(TPoint(0, 280)));
  pane.panel()->leftButtonDown(TMouseEvent(TPoint(159, 280)));
  EXPECT_EQ(currentStyle(), 24);
  // A click wrongly taken for the new-style chip would show here as one more style.
  EXPECT_EQ(palette()->getStyleCount("colors"), count);
}

TEST_F(PaletteChips, AClickRecoloursSelectedStrokesAndLeavesTheirSelectionCurrent) {
  Pane pane(160, 300);
  TVectorImageP image(TApplication::instance()->getOrCreateCurrentImage());
  ASSERT_TRUE(image);
  for (int i = 0; i < 3; ++i) {
    auto *stroke = new TStroke(std::vector<TThickPoint>{{40.0 * i, 0, 1}, {40.0 * i, 5, 1}, {40.0 * i, 10, 1}});
    stroke->setStyle(22);
    image->addStroke(stroke, false);
  }
  StrokeSelection strokes;
  // Stroke 1 stays out of the selection to show that the click changes the selected strokes alone.
  strokes.select(0, true, false);
  strokes.select(2, true, false);
  TSelection::makeCurrent(&strokes);
  pane.clickChip(4);
  EXPECT_EQ(image->getStroke(0)->getStyle(), 24);
  EXPECT_EQ(image->getStroke(1)->getStyle(), 22);
  EXPECT_EQ(image->getStroke(2)->getStyle(), 24);
  EXPECT_EQ(TSelection::getCurrent(), &strokes);
  EXPECT_EQ(currentStyle(), 24);
  TUndoManager::manager()->undo();
  EXPECT_EQ(image->getStroke(0)->getStyle(), 22);
  // An empty stroke selection: the chip is selected as usual.
  strokes.selectNone();
  // The stroke selection is still the current one but holds nothing, so its being current must not
  // be enough to divert the click.
  pane.clickChip(5);
  EXPECT_EQ(TSelection::getCurrent(), pane.selection());
  EXPECT_EQ(image->getStroke(0)->getStyle(), 22);
}

// Sketch styles (10 to 19) go to sketch strokes only, the others to the
// other strokes; a click that recolours none adds no step.
TEST_F(PaletteChips, AChipRecoloursOnlyTheSelectedStrokesOfItsKind) {
  Pane pane(160, 300);
  // The sketch page starts with three styles, so 19 becomes its chip 3, the one clicked below.
  palette()->addStyleToPage(19, "sketches");
  TVectorImageP image(TApplication::instance()->getOrCreateCurrentImage());
  ASSERT_TRUE(image);
  for (int style : {22, 11}) {
    auto *stroke = new TStroke(std::vector<TThickPoint>{{0, 0, 1}, {0, 5, 1}, {0, 10, 1}});
    stroke->setStyle(style);
    image->addStroke(stroke, false);
  }
  struct Case {
    // Stroke 0 starts with style 22 and stroke 1 with sketch style 11. Chip 3 of page 1 is style
    // 19 and chip 4 of page 0 is style 24, so the first two cases cross the kinds and leave the
    // stroke as it was, while the last two match and give it the chip's style.
    int stroke, page, chip;
    int style;  // the stroke's style after the click
  };
  const Case cases[] = {{0, 1, 3, 22}, {1, 0, 4, 11}, {1, 1, 3, 19}, {0, 0, 4, 24}};
  for (const Case &c : cases) {
    image->getStroke(0)->setStyle(22);
    image->getStroke(1)->setStyle(11);
    // With an empty stack, the result of undo() below tells whether this click added a step.
    TUndoManager::manager()->reset();
    StrokeSelection strokes;
    strokes.select(c.stroke, true, false);
    TSelection::makeCurrent(&strokes);
    pane.pages()->selectPage(c.page);
    pane.clickChip(c.chip);
    EXPECT_EQ(image->getStroke(c.stroke)->getStyle(), c.style) << c.chip;
    EXPECT_EQ(image->getStroke(1 - c.stroke)->getStyle(), c.stroke ? 22 : 11) << c.chip;
    EXPECT_EQ(TSelection::getCurrent(), &strokes);
    bool changed = c.style != (c.stroke ? 11 : 22);
    EXPECT_EQ(TUndoManager::manager()->undo(), changed) << c.chip;
    EXPECT_EQ(image->getStroke(c.stroke)->getStyle(), c.stroke ? 11 : 22) << c.chip;
    // The selection is local to this pass of the loop and must not stay current after it.
    TSelection::makeCurrent(nullptr);
  }
}

TEST_F(PaletteChips, TheSketchPageHasNoNewStyleChipNorTooltips) {
  Pane pane(160, 300);
  pane.pages()->selectPage(1);
  EXPECT_EQ(pane.panel()->getPageName(), "sketches");
  EXPECT_EQ(pane.panel()->getChipCount(), 3);
  // Index 3 is the place right after the last sketch, where the other page has its new-style chip.
  pane.clickChip(3);
  EXPECT_EQ(palette()->getStyleCount("sketches"), 3);
  EXPECT_EQ(pane.panel()->getTooltipString(pane.centre(0)), L"");
  pane.clickChip(1);
  EXPECT_EQ(currentStyle(), 11);
  // The page bar's own help.
  EXPECT_EQ(pane.pages()->getContextHelpReference(TPoint(10 + 49 + 5, 10)), "W_Palette_Sketches");
  EXPECT_EQ(pane.pages()->getContextHelpReference(TPoint(15, 10)), "W_Palette_Styles");
  pane.pages()->leftButtonDown(TMouseEvent(TPoint(20, 10)));
  EXPECT_EQ(pane.panel()->getPageName(), "colors");
  EXPECT_EQ(pane.panel()->getContextHelpReference(pane.centre(0)), "W_Palette_NoStyle");
  EXPECT_EQ(pane.panel()->getContextHelpReference(pane.centre(1)), "W_Palette_BgStyle");
  EXPECT_EQ(pane.panel()->getContextHelpReference(pane.centre(2)), "");
  EXPECT_EQ(pane.panel()->getContextHelpReference(pane.centre(palette()->getStyleCount("colors"))),
            "W_Palette_NewStyle");
}

TEST_F(PaletteChips, TheCurrentStyleOnAnotherPageShowsThatPageScrolledToIt) {
  Pane pane(160, 100);
  // A pane hears of style changes only while it is active; without this call the page would not
  // follow the style.
  pane.pane->activate();
  TApplication::instance()->setCurrentStyleIndex(12);
  EXPECT_EQ(pane.pages()->getCurrentPage(), 1);
  EXPECT_EQ(pane.panel()->getCurrentStyleId(), 12);
  int last = palette()->getStyleId("colors", palette()->getStyleCount("colors") - 1);
  TApplication::instance()->setCurrentStyleIndex(last);
  EXPECT_EQ(pane.pages()->getCurrentPage(), 0);
  EXPECT_GT(pane.panel()->getScrollPosition().y, 0);
  pane.pane->deactivate();
}

TEST_F(PaletteChips, WithoutAPaletteThePanelShowsNothingAndIgnoresClicks) {
  Pane pane(160, 300);
  pane.pages()->setPalette(nullptr);
  EXPECT_EQ(pane.panel()->getPageName(), "none");
  EXPECT_EQ(pane.panel()->getChipCount(), 0);
  EXPECT_EQ(pane.pages()->getPageCount(), 0);
  // The rectangle of chip 0 comes from the layout alone, so the clicks land where that chip would
  // be.
  pane.clickChip(0);
  pane.panel()->rightButtonUp(TMouseEvent(pane.centre(0)));
  pane.pages()->leftButtonDown(TMouseEvent(TPoint(20, 10)));
  EXPECT_EQ(currentStyle(), 22);
  EXPECT_EQ(pane.panel()->getTooltipString(pane.centre(0)), L"");
  // A click before the first layout picks nothing either.
  TPltViewer fresh(nullptr, "P_PltView", 0);
  fresh.getChipPanel()->leftButtonDown(TMouseEvent(TPoint(0, 0)));
  EXPECT_EQ(currentStyle(), 22);
}

TEST_F(PaletteChips, ThePaneFollowsChangesOnlyWhileItsRoomIsShownAndOnceAtATime) {
  TObserverRegistry *registry = TObserverRegistry::instance();
  auto pane = std::make_unique<Pane>(160, 300);
  int attached = 0;
  for (int visit = 0; visit < 10; ++visit) {
    pane->pane->activate();
    pane->pane->activate();  // a room shown again by its own key
    // The count is taken after two activations in a row. A doubled attachment would look the same
    // on every visit and pass the comparison below, so it is the check for 4 after the loop that
    // catches it.
    if (visit == 0) attached = registry->getAttachmentCount(pane->pane.get());
    EXPECT_EQ(registry->getAttachmentCount(pane->pane.get()), attached) << visit;
    pane->pane->deactivate();
    EXPECT_EQ(registry->getAttachmentCount(pane->pane.get()), 0) << visit;
  }
  EXPECT_EQ(attached, 4);  // four change kinds, once each
  // Shown before the layout gave it a size: attached by the first layout.
  TPltViewer early(nullptr, "P_PltView", 0);
  early.activate();
  EXPECT_FALSE(early.isAttached());
  early.setPlacement(TRect(0, 0, 99, 99));
  early.configureNotify(TDimension(100, 100));
  EXPECT_TRUE(early.isAttached());
  // Destroyed while attached: nothing is left to call.
  pane->pane->activate();
  // The address serves only as a key for the registry; the pane itself is gone after the next
  // line.
  const TPltViewer *gone = pane->pane.get();
  pane.reset();
  EXPECT_EQ(registry->getAttachmentCount(gone), 0);
  // An attachment left behind would make this call into a destroyed pane.
  registry->notify(TPaletteChange());
}

}  // namespace

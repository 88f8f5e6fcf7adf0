// The style selection through the clipboard commands: what cut and delete
// refuse, where a cut style goes and comes back, and what a paste, its undo
// and its redo write into the scene palette.
#include "palettetest.h"

#include "testpaths.h"
#include "tobserverregistry.h"
#include "tguicommand.h"

namespace {

using namespace palettetest;

struct StyleSelection : Scene {
  std::unique_ptr<Pane> pane;
  void SetUp() override {
    // The scene is reset before the pane is built, so the pane starts on the fresh palette.
    Scene::SetUp();
    pane = std::make_unique<Pane>();
  }
  void TearDown() override {
    // The current selection and the undo steps are dropped while the pane still exists, because
    // the selection that may be current belongs to its chip panel.
    Scene::TearDown();
    pane.reset();
  }
  // Selects the chip holding the style on its page.
  void selectStyle(int id) {
    TVectorPalette *p = palette();
    int page = p->getStylePage(id);
    // A failed ASSERT leaves this helper only, and the calling test goes on. A style must be on a
    // page to be selected, so tests put the others on one first.
    ASSERT_GE(page, 0) << id;
    pane->pages()->selectPage(page);
    for (int k = 0; k < p->getPageStyleCount(page); ++k)
      if (p->getStyleId(page, k) == id) pane->select(k);
    ASSERT_EQ(pane->selection()->getStyleId(), id);
  }
  int pageIndexOf(int id) {
    int page = palette()->getStylePage(id);
    // A style on no page has page -1; the test of page in the condition keeps that value from
    // being used as a page and leads to the result -1.
    for (int k = 0; page >= 0 && k < palette()->getPageStyleCount(page); ++k)
      if (palette()->getStyleId(page, k) == id) return k;
    return -1;
  }
};

TEST_F(StyleSelection, CutAndDeleteRefuseFixedSketchAndUsedStylesWithTheirKeys) {
  // The drawing makes 30 a used style, while 31 and 32 stay unused and can be removed.
  addDrawing({30, 13});
  palette()->addStyleToPage(15, "sketches");
  palette()->addStyleToPage(19, "sketches");
  struct Case {
    int id;
    const char *command;
    std::string key;  // "" when allowed
  } cases[] = {
      {0, "MI_Cut", "E_CanNotDeleteThisStyle"},     {21, "MI_Cut", "E_CanNotDeleteThisStyle"},
      {22, "MI_Clear", "E_CanNotDeleteThisStyle"},  {10, "MI_Cut", "E_CanNotDeleteSketchStyle"},
      {15, "MI_Clear", "E_CanNotDeleteSketchStyle"}, {19, "MI_Cut", "E_CanNotDeleteSketchStyle"},
      {30, "MI_Cut", "E_CanNotDeleteUsedStyle"},    {30, "MI_Clear", "E_CanNotDeleteUsedStyle"},
      {31, "MI_Cut", ""},                           {32, "MI_Clear", ""},
  };
  for (const Case &c : cases) {
    TUndoManager::manager()->reset();
    // This reference keeps the data alive through the case, so the comparison of addresses below
    // cannot be fooled by a new object at the same place.
    TDataP before(new TTextData(std::string("kept")));
    clipboard() = before;
    selectStyle(c.id);
    int place = pageIndexOf(c.id);
    // Messages from the setup are thrown away, so the keys read next come from the command alone.
    apptest::takeMessages();
    TGuiCommand::execute(c.command);
    std::vector<std::string> keys = apptest::takeMessageKeys();
    if (c.key.empty()) {
      EXPECT_TRUE(keys.empty()) << c.id;
      EXPECT_EQ(palette()->getStylePage(c.id), -1) << c.id;
      EXPECT_LT(c.id, palette()->getStyleCount()) << "the id stays in the palette";
      EXPECT_TRUE(TUndoManager::manager()->undo()) << c.id;
      EXPECT_EQ(pageIndexOf(c.id), place) << c.id;
      continue;
    }
    EXPECT_EQ(keys, std::vector<std::string>{c.key}) << c.id << " " << c.command;
    EXPECT_EQ(pageIndexOf(c.id), place) << c.id;
    // A refused cut or delete keeps the clipboard and adds no step.
    EXPECT_EQ(clipboard().getPointer(), before.getPointer()) << c.id << " " << c.command;
    EXPECT_FALSE(TUndoManager::manager()->undo()) << c.id << " " << c.command;
  }
}

TEST_F(StyleSelection, CuttingTheLastChipMakesTheNewLastCurrentAndUndoPutsItBack) {
  int count = palette()->getStyleCount("colors");
  int last = palette()->getStyleId("colors", count - 1);
  int before = palette()->getStyleId("colors", count - 2);
  TColorStyle *style = palette()->getStyle(last);
  selectStyle(last);
  TGuiCommand::execute("MI_Cut");
  EXPECT_EQ(palette()->getStyleCount("colors"), count - 1);
  EXPECT_EQ(palette()->getStylePage(last), -1);
  // The cut takes the style off its page, but the palette still holds it under its id, which is
  // why it can be looked up here.
  EXPECT_EQ(palette()->getStyle(last)->getTagId(), style->getTagId());
  EXPECT_EQ(currentStyle(), before);
  // The style before it is now current, yet no chip is selected. The emptied selection remains the
  // current one, so later commands still reach it.
  EXPECT_TRUE(pane->selection()->isEmpty());
  EXPECT_EQ(TSelection::getCurrent(), pane->selection());
  ASSERT_TRUE(dynamic_cast<StyleData *>(clipboard().getPointer()));

  // A middle chip: undo puts it back at its place and makes it current.
  selectStyle(40);
  int place = pageIndexOf(40);
  TGuiCommand::execute("MI_Cut");
  EXPECT_EQ(palette()->getStylePage(40), -1);
  // Other data is put on the clipboard between the cut and its undo. Finding a style there
  // afterwards shows that undo brings back what the cut replaced and does not just leave the
  // clipboard alone.
  clipboard() = TDataP(new TTextData(std::string("later")));
  TUndoManager::manager()->undo();
  EXPECT_EQ(pageIndexOf(40), place);
  EXPECT_EQ(currentStyle(), 40);
  EXPECT_EQ(colourOf(40), TPixelRGBM32(79, 79, 79));
  // The clipboard is the one before the cut: the first cut's style.
  EXPECT_TRUE(dynamic_cast<StyleData *>(clipboard().getPointer()));
  // The second undo takes back the first cut, so the last style returns to the end of the page.
  TUndoManager::manager()->undo();
  EXPECT_EQ(pageIndexOf(last), count - 1);
}

TEST_F(StyleSelection, PasteWritesThePayloadOverTheSelectedStyleWithOneStep) {
  // The old colour is read once and holds for all cases, since each resets the scene to the same
  // default palette.
  const TPixelRGBM32 red(255, 0, 0), old = colourOf(30);
  struct Case {
    const char *name;
    int target;
    TDataP payload;
    std::string key;
    TPixelRGBM32 after;
    // Whether undo() has a step to take back. That is apart from whether the colour changed: the
    // refused texture, style 0 and the text payload leave the colour as it was but still count as
    // a step, and only the empty clipboard adds none.
    bool step;
  };
  // The picture is read from the source tree, so the test needs that folder at run time.
  TFilePath texture(kovtest::sourceRootDir() + "/textures/brickwork.bmp");
  Case cases[] = {
      {"plain colour", 30, TDataP(new StyleData(new TSolidColorStyle(red))), "", red, true},
      {"onto a sketch style", 11, TDataP(new StyleData(new TSolidColorStyle(red))), "", red, true},
      {"texture onto the background", 21,
       TDataP(new StyleData(new TTextureStyle(texture, TTextureStyle::TEXTURE_FUNCTION))),
       "E_CanNotAssignComplexColorToBackground", TPixelRGBM32(255, 255, 255), true},
      {"onto style 0", 0, TDataP(new StyleData(new TSolidColorStyle(red))), "E_CanNotModifyColor0",
       colourOf(0), true},
      {"another payload kind", 30, TDataP(new TTextData(std::string("words"))), "", old, true},
      {"empty clipboard", 30, TDataP(), "E_NothingToPaste", old, false},
  };
  for (const Case &c : cases) {
    TApplication::instance()->resetScene();
    apptest::takeMessages();
    selectStyle(c.target);
    clipboard() = c.payload;
    TGuiCommand::execute("MI_Paste");
    std::vector<std::string> keys = apptest::takeMessageKeys();
    EXPECT_EQ(keys, c.key.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.key}) << c.name;
    EXPECT_EQ(colourOf(c.target), c.after) << c.name;
    // This also takes the step off the stack again, so the last case, which expects none, does not
    // find one of an earlier case.
    EXPECT_EQ(TUndoManager::manager()->undo(), c.step) << c.name;
  }
}

TEST_F(StyleSelection, RedoOfAPastePastesTheSameStyleAfterAnotherCopy) {
  selectStyle(24);  // red
  TGuiCommand::execute("MI_Copy");
  selectStyle(30);
  const TPixelRGBM32 old = colourOf(30);
  // The mark is cleared just before the paste, so finding it set afterwards is the work of the
  // paste and not of the steps before.
  TObserverRegistry::instance()->setSceneModified(false);
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(colourOf(30), TPixelRGBM32(255, 0, 0));
  EXPECT_TRUE(TObserverRegistry::instance()->isSceneModified()) << "the palette is saved with the scene";
  TUndoManager::manager()->undo();
  EXPECT_EQ(colourOf(30), old);
  EXPECT_EQ(currentStyle(), 30);
  // Another copy, from elsewhere, puts yellow on the clipboard.
  clipboard() = TDataP(new StyleData(new TSolidColorStyle(TPixelRGBM32(255, 255, 0))));
  // Redo must write the red of the first paste. If it read the clipboard again, style 30 would
  // turn yellow.
  TUndoManager::manager()->redo();
  EXPECT_EQ(colourOf(30), TPixelRGBM32(255, 0, 0));
  EXPECT_EQ(pane->selection()->getStyleId(), 30);
}

TEST_F(StyleSelection, AnEmptySelectionCopiesCutsAndPastesNothing) {
  TStyleSelection selection;
  EXPECT_TRUE(selection.isEmpty());
  EXPECT_FALSE(selection.copy());
  EXPECT_FALSE(selection.cut());
  EXPECT_FALSE(selection.paste(TDataP(new StyleData(new TSolidColorStyle()))));
  // Nothing is expected of this call but that it returns without a style to write to.
  selection.restoreContent(TDataP(new StyleData(new TSolidColorStyle())), true);
  // A place the page does not hold.
  selection.select("colors", 5000);
  // The selection now has a page and an index, but no style stands there, so the id is -1 and a
  // copy fails as it does for an empty selection.
  EXPECT_EQ(selection.getStyleId(), -1);
  EXPECT_FALSE(selection.copy());
  EXPECT_TRUE(apptest::takeMessages().empty());
}

TEST_F(StyleSelection, AStyleIsUsedByStrokesOrFillsOfAnyDrawing) {
  EXPECT_FALSE(isStyleUsedInScene(30));
  addDrawing({31, 32});
  // This drawing starts without strokes, so the outline and the fill added below are the only
  // things in it that use styles.
  TXshLevel *level = addDrawing({});
  // A closed square with a fill of style 33.
  TVectorImageP image(level->getLevel()->frame(TFrameId(1)));
  auto *square = new TStroke(std::vector<TThickPoint>{
      {0, 0, 1}, {50, 0, 1}, {100, 0, 1}, {100, 50, 1}, {100, 100, 1}, {50, 100, 1}, {0, 100, 1}, {0, 50, 1}, {0, 0, 1}});
  square->setStyle(34);
  square->setSelfLoop(true);
  image->addStroke(square, true);
  // Regions exist only once they have been computed from the closed outline, so this comes before
  // the fill is set.
  image->findRegions();
  ASSERT_GT(image->getRegionCount(), 0);
  // The outline has style 34 and no stroke has 33, so 33 can be found only by looking at the
  // fills. Styles 31 and 32 are in the other drawing, which shows that the search does not stop at
  // one level.
  image->getRegion(0)->setStyle(33);
  for (int id : {31, 32, 33, 34}) EXPECT_TRUE(isStyleUsedInScene(id)) << id;
  for (int id : {0, 30, 35}) EXPECT_FALSE(isStyleUsedInScene(id)) << id;
}

}  // namespace

// Writer option panels built from Tiio::makeWriterProperties and the export
// popup's format switch (no windows).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formatoptions.h"
#include "tcheckbox.h"
#include "tiio.h"
#include "toptionmenu.h"
#include "tvaluefield.h"

namespace {

// Lays out each writer's controls in the options area of a 300 by 200 popup. A new writer option
// that adds a row too many, or too wide a row, fails here under its extension's name.
TEST(FileFormatOptionsPanel, EveryWriterGroupFitsTheOptionsAreaOfThePopup) {
  TRect area = FormatOptionsPopup::panelRect(TRect(0, 0, 299, 199));
  ASSERT_EQ(area.getLy(), 66);
  for (const std::string &ext : Tiio::getWritableTypes()) {
    FileFormatOptionsPanel panel(nullptr, ext);
    // No parent window sizes the panel here, so the test hands it the area's size itself before
    // reading where the rows lie.
    panel.configureNotify(area.getSize());
    // The group may be null, for a format without options; the panel must then hold no control.
    // Otherwise it holds one control per property.
    std::unique_ptr<TPropertyGroup> group(Tiio::makeWriterProperties(ext));
    EXPECT_EQ(panel.getSonCount(), group ? group->getPropertyCount() : 0) << ext;
    for (int i = 0; i < panel.getSonCount(); ++i) {
      // Rectangles include their last pixel and y grows upwards: in an area 66 high a row may use
      // y 0 to 65, and the lowest row is the one that would fall below 0.
      const TRect &g = panel.getSon(i)->getGeometry();
      EXPECT_GE(g.y0, 0) << ext << " row " << i;
      EXPECT_LT(g.y1, area.getLy()) << ext << " row " << i;
      EXPECT_LT(g.x1, area.getLx()) << ext << " row " << i;
    }
  }
}

// Every label shows whole ("Compression" of TIFF among them), and the
// controls of a panel share one column.
TEST(FileFormatOptionsPanel, LabelsFitTheirColumnAndRowsAlign) {
  for (const std::string &ext : Tiio::getWritableTypes()) {
    FileFormatOptionsPanel panel(nullptr, ext);
    // Stays -1 until the first measured row sets it; the later rows of the same panel are held to
    // that width. Another format may have another column.
    int column = -1;
    for (int i = 0; i < panel.getSonCount(); ++i) {
      int width = -1;
      if (auto *menu = dynamic_cast<TOptionMenuW *>(panel.getSon(i))) {
        // The text must leave 11 pixels of the label column free: a 63 pixel column takes a label
        // of at most 52.
        EXPECT_LE(menu->getTextSize(menu->getLabel()).lx, menu->getLabelWidth() - 11) << ext << " row " << i;
        width = menu->getLabelWidth();
      } else if (auto *box = dynamic_cast<formatoptions::PWidget *>(panel.getSon(i));
                 box && dynamic_cast<TCheckBox *>(panel.getSon(i))) {
        // A check box is measured by its indent, which must equal the label width of the menus
        // beside it.
        width = box->getIndent();
      }
      // A control that is neither an option menu nor an indented check box, such as a value field,
      // has no width to compare.
      if (width < 0) continue;
      if (column < 0) column = width;
      EXPECT_EQ(width, column) << ext << " row " << i;
    }
  }
}

TEST(FileFormatOptionsPanel, RowsRunDownFromTheTopWithCheckBoxesIndented) {
  FileFormatOptionsPanel panel(nullptr, "tga");
  ASSERT_EQ(panel.getSonCount(), 2);
  panel.configureNotify(TDimension(295, 66));
  auto *menu = dynamic_cast<TOptionMenuW *>(panel.getSon(0));
  auto *box = dynamic_cast<TCheckBox *>(panel.getSon(1));
  ASSERT_TRUE(menu && box);
  // The label column is 63 pixels, or wider for a long label: its width
  // follows the string table and the font.
  int column = menu->getLabelWidth();
  EXPECT_GE(column, 63);
  // With a column of 63 the menu spans x 0 to 147 and the check box x 63 to 210. The check box
  // lies 30 pixels lower, at y 6 against 36.
  EXPECT_EQ(menu->getGeometry(), TRect(0, 36, column + 84, 48));
  EXPECT_EQ(box->getGeometry(), TRect(column, 6, column + 147, 18));
  EXPECT_EQ(menu->getText(), L"32 bits");
  EXPECT_EQ(menu->getOptionCount(), 3);
  EXPECT_TRUE(box->isSelected());
}

// Changes controls of three kinds by code and reads the properties behind them, which must follow
// without any apply step.
TEST(FileFormatOptionsPanel, ControlsWriteTheirProperties) {
  FileFormatOptionsPanel jpg(nullptr, "jpg");
  auto *quality = dynamic_cast<TValueField *>(jpg.getSon(0));
  ASSERT_TRUE(quality);
  EXPECT_EQ(quality->getValue(), 90);
  EXPECT_EQ(quality->getSize(), TDimension(198, 18));
  auto *property = dynamic_cast<TIntProperty *>(jpg.getProperties()->getProperty("Quality"));
  struct Case {
    double typed;
    int stored;
  };
  // The typed value is cut towards zero before it is stored, so -0.5 becomes 0 and is accepted.
  // The 100 stands between the two cases that give 0, so that the last one must really write.
  for (Case c : {Case{79.9, 79}, Case{-0.5, 0}, Case{100, 100}, Case{0.99, 0}}) {
    quality->setValue(c.typed);
    EXPECT_EQ(property->getValue(), c.stored) << c.typed;
  }

  FileFormatOptionsPanel png(nullptr, "png");
  auto *alpha = dynamic_cast<TCheckBox *>(png.getSon(0));
  ASSERT_TRUE(alpha);
  // Clearing the mark by code does not reach the property, unlike setting a value field or a menu
  // text: it must still be true below.
  alpha->select(false);
  alpha->leftButtonUp(TMouseEvent());  // a click outside the box changes nothing
  EXPECT_EQ(dynamic_cast<TBoolProperty *>(png.getProperties()->getProperty("Alpha Channel"))->getValue(),
            true);

  FileFormatOptionsPanel bmp(nullptr, "bmp");
  auto *resolution = dynamic_cast<TOptionMenuW *>(bmp.getSon(0));
  ASSERT_TRUE(resolution);
  resolution->setText(L"32 bits");
  EXPECT_EQ(dynamic_cast<TEnumProperty *>(bmp.getProperties()->getProperty("Resolution"))->getValue(),
            L"32 bits");
}

TEST(FileFormatOptionsPanel, ATruncatedValueBelowTheRangeIsRefusedAtTheCallback) {
  // A value field left with a wider range than its property: the member
  // refuses, the refusal ends at the action, the property keeps its value.
  FileFormatOptionsPanel jpg(nullptr, "jpg");
  auto *quality = dynamic_cast<TValueField *>(jpg.getSon(0));
  auto *property = dynamic_cast<TIntProperty *>(jpg.getProperties()->getProperty("Quality"));
  // Only the property's range narrows; the field was built before and still lets 20 through. The
  // stored 90 lies within the new range.
  property->setRange(50, 100);
  EXPECT_NO_THROW(quality->setValue(20));
  EXPECT_EQ(property->getValue(), 90);
}

TEST(FileFormatOptionsPanel, AFormatWithoutOptionsHasNoControls) {
  FileFormatOptionsPanel nol(nullptr, "nol");
  EXPECT_EQ(nol.getSonCount(), 0);
  // Without options there is no property group at all, so a caller has to test for null before
  // looking up a property.
  EXPECT_EQ(nol.getProperties(), nullptr);
  EXPECT_EQ(nol.getName(), "nol");
}

TEST(FormatOptionsPopup, SwitchingBackShowsTheSamePanelWithItsValues) {
  FormatOptionsPopup popup(nullptr, "FramesMovieOptionsPopup");
  popup.setGeometry(TRect(0, 0, 299, 199));
  popup.onFormatChange("jpg");
  // The pointer is kept across the format changes below, to tell the same panel from a new one
  // with equal values.
  FileFormatOptionsPanel *jpg = popup.getShownPanel();
  ASSERT_TRUE(jpg);
  // The panel's y 52 to 117 makes the 66 pixels of the options area; the format menu lies above
  // it, from y 146.
  EXPECT_EQ(jpg->getGeometry(), TRect(2, 52, 292, 117));
  EXPECT_EQ(popup.getFormatMenu()->getGeometry(), TRect(2, 146, 149, 158));
  dynamic_cast<TValueField *>(jpg->getSon(0))->setValue(42);

  popup.onFormatChange("bmp");
  EXPECT_NE(popup.getShownPanel(), jpg);
  // Leaving a format hides its panel and keeps it alive, which is what lets its values come back.
  EXPECT_TRUE(jpg->isHidden());
  popup.onFormatChange("jpg");
  EXPECT_EQ(popup.getShownPanel(), jpg);
  EXPECT_FALSE(jpg->isHidden());
  // Three changes among two formats leave two panels: the return to jpg must not build a third.
  EXPECT_EQ(popup.getPanelCount(), 2);
  EXPECT_EQ(dynamic_cast<TValueField *>(jpg->getSon(0))->getValue(), 42);
  EXPECT_EQ(dynamic_cast<TIntProperty *>(jpg->getProperties()->getProperty("Quality"))->getValue(), 42);
}

TEST(FormatOptionsPopup, TheFormatMenuSwitchesPanelsAndTheClientLiesInsideTheFrameBand) {
  FormatOptionsPopup popup(nullptr, "FramesMovieOptionsPopup");
  popup.setGeometry(TRect(0, 0, 299, 199));
  // The change comes through the menu alone; the popup has to hear of it without a call to
  // onFormatChange.
  popup.getFormatMenu()->setText("tif");
  ASSERT_TRUE(popup.getShownPanel());
  EXPECT_EQ(popup.getShownPanel()->getExtension(), "tif");
  EXPECT_TRUE(popup.paintsOwnFrame());
  // In the 300 by 200 popup this leaves 2 pixels at the left, right and bottom, and 18 at the top.
  EXPECT_EQ(popup.getClientRect(), TRect(2, 2, 297, 181));
}

}  // namespace

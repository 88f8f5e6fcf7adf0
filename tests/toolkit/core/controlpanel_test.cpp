// The control panel's layout: sizes and placements by alignment.
#include "tcontrolpanel.h"

#include <gtest/gtest.h>

namespace {

// Checks widget positions against hand-computed cells, first for a row and a column item alone and
// then for a whole panel that nests them. Each test makes widgets of known size with this helper,
// hands the layout a cell and reads back the geometry. Rectangles include both end points, hence
// the - 1, and y grows upwards.
TWidget *sized(TWidget *parent, int lx, int ly) {
  auto *w = new TWidget(parent, "w");
  w->setGeometry(TRect(0, 0, lx - 1, ly - 1));
  return w;
}

TEST(ControlPanel, RowPlacesItsWidgetsByAlignment) {
  const struct {
    TWidget::Alignment alignment;
    int first, second;
  } cases[] = {{TWidget::Left, 10, 60}, {TWidget::Right, 180, 230}, {TWidget::Center, 56, 153}};
  // The row's own width is 40 + 60 plus three gaps of 10. Left starts at 10, then 10 + 40 + 10 =
  // 60; Right counts back from 300 to 230 and 180. Center fits gaps of (300 - 130) / 3 = 56.67:
  // 56.67 and 153.33, cut to 56 and 153.
  for (auto &c : cases) {
    TWidget parent;
    TWidget *a = sized(&parent, 40, 20), *b = sized(&parent, 60, 30);
    RowLayoutItem row(c.alignment);
    row.addItem(new WidgetLayoutItem(a, false, 0));
    row.addItem(new WidgetLayoutItem(b, false, 0));
    EXPECT_EQ(row.getSize(), TDimension(130, 30));
    // A cell that does not start at 0 shows that positions are relative to it.
    const int left = 7;
    row.setGeometry(TRect(left, 100, left + 299, 129));
    EXPECT_EQ(a->getGeometry().x0 - left, c.first) << "alignment " << c.alignment;
    EXPECT_EQ(b->getGeometry().x0 - left, c.second) << "alignment " << c.alignment;
    EXPECT_EQ(a->getGeometry().y0, 100) << "on the cell's bottom edge";
    EXPECT_EQ(b->getSize(), TDimension(60, 30)) << "keeps its size";
  }
}

TEST(ControlPanel, ColumnStacksFromTheTopByAlignment) {
  // Two widgets 20 and 30 high in a column 100 high (own height 20 + 30 + 9).
  const struct {
    TWidget::Alignment alignment;
    int firstTop, secondTop;
  } cases[] = {{TWidget::Left, 95, 72}, {TWidget::Right, 54, 31}, {TWidget::Center, 85, 51}};
  // Left: the first widget's bottom is 99 - 3 - 20 = 76, its top 95; the second's bottom is 76 - 3
  // - 30 = 43, its top 72. Right moves both down by the spare 100 - 59 = 41 rows, to 54 and 31.
  for (auto &c : cases) {
    TWidget parent;
    TWidget *a = sized(&parent, 40, 20), *b = sized(&parent, 60, 30);
    ColumnLayoutItem column(c.alignment);
    column.addItem(new WidgetLayoutItem(a, false, 0));
    column.addItem(new WidgetLayoutItem(b, false, 0));
    EXPECT_EQ(column.getSize(), TDimension(60, 59));
    column.setGeometry(TRect(0, 0, 199, 99));
    EXPECT_EQ(a->getGeometry().y1, c.firstTop) << "alignment " << c.alignment;
    EXPECT_EQ(b->getGeometry().y1, c.secondTop) << "alignment " << c.alignment;
  }
}

TEST(ControlPanel, PanelSizesRowsIndentsAndStretches) {
  TControlPanel panel(nullptr, "panel");
  // One gap of 3 plus 60 in height, and a margin of 5 on each side in width.
  EXPECT_EQ(panel.getMinimumSize(), TDimension(10, 63)) << "an empty panel";
  panel.endRow();  // no row open: nothing happens
  TWidget *label = sized(&panel, 50, 17);
  TWidget *field = sized(&panel, 80, 20);
  TWidget *wide = sized(&panel, 30, 10);
  panel.addSeparator("W_TestSettings");
  panel.beginRow(TWidget::Left);
  panel.add(label);
  panel.add(field);
  panel.endRow();
  // Set after the row is closed, so label and field keep their places and only the widget added
  // next is indented.
  panel.setTab(15);
  panel.add(wide, true);
  // Column: separator 100 x 10, row 160 x 20, widget 30 x 10; gaps 4 x 3.
  EXPECT_EQ(panel.getMinimumSize(), TDimension(170, 40 + 12 + 60));
  panel.configureNotify(TDimension(300, 200));
  EXPECT_EQ(label->getGeometry().x0, 5 + 10);
  // Past label: 10 + 50 + 10 = 70 from the cell's left edge.
  EXPECT_EQ(field->getGeometry().x0, 5 + 70);
  EXPECT_EQ(wide->getGeometry().x0, 5 + 15) << "indented by the tab";
  EXPECT_EQ(wide->getGeometry().x1, 295 + 15) << "stretched across the cell";
}

}  // namespace

// The pane's grid mapping, layout, scroll-bar arithmetic and titles.
#include "xshtestutil.h"

namespace {

using namespace xshtest;

// Column 0 covers x 30 to 89, each later one the next 60 pixels. Left of 30 the edges shift by
// one: column -1 covers -29 to 29, so -30 gives -2 where flooring (x - 30) / 60 would give -1.
TEST(CellViewerGrid, ColumnsUnderContentX) {
  const std::pair<int, int> cases[] = {{30, 0},  {89, 0},   {90, 1},   {29, -1},  {0, -1},
                                       {-29, -1}, {-30, -2}, {-89, -2}, {-90, -3}, {149, 1}};
  for (auto [x, c] : cases) EXPECT_EQ(TXshCellViewer::columnAt(x), c) << "x " << x;
}

class RecordingArea final : public TXshCellViewer {
public:
  using TXshCellViewer::TXshCellViewer;
  // Records the cell instead of painting it, so the test can read back which cells drawColumns
  // visits and in what order.
  void drawCell(const TRect &rect, int row, int column) override { cells.push_back({rect, row, column}); }
  struct Cell {
    TRect rect;
    int row, column;
  };
  std::vector<Cell> cells;
};

TEST(CellViewerGrid, CellRectanglesAndTheColumnsADefaultRepaintVisits) {
  RecordingArea area(nullptr, "area");
  area.setGeometry(TRect(0, 0, 199, 119));
  // Y grows upwards, so row 0 is the top 12 pixels, y 108 to 119. The cell rectangle leaves out
  // the row's lowest line (108) and the column's first pixel (30).
  EXPECT_EQ(area.cellRect(0, 0), TRect(31, 109, 89, 119));
  EXPECT_EQ(area.rowAt(119), 0);
  EXPECT_EQ(area.rowAt(108), 0);
  EXPECT_EQ(area.rowAt(107), 1);
  // A clip whose right edge is the last pixel of column 0 also visits column 1.
  area.drawColumns(TRect(30, 0, 89, 119), 0, 0);
  std::vector<int> columns;
  for (auto &cell : area.cells) columns.push_back(cell.column);
  EXPECT_EQ(columns, (std::vector<int>{0, 1}));
  EXPECT_EQ(area.cells[0].rect, TRect(31, 109, 89, 119));
}

TEST(XshPaneDeclaration, IsMadeUnderItsPaneId) {
  apptest::makeRoot(false);
  std::unique_ptr<TFrame> frame(TFrame::create(nullptr, "P_XshView", 0));
  // The factory returns a plain TFrame, so the cast is what proves that this id is bound to the
  // viewer class.
  EXPECT_NE(dynamic_cast<TXshViewer *>(frame.get()), nullptr);
  EXPECT_EQ(frame->getContextHelpReference(TPoint()), "W_Scene_Editor");
}

class XshPane : public Fixture {
protected:
  // Packs a bar's state as "value min..max page", so one comparison checks all four numbers.
  std::string bar(TScrollbar *b) {
    return std::to_string(b->getValue()) + " " + std::to_string(b->getMinimum()) + ".." +
           std::to_string(b->getMaximum()) + " " + std::to_string(b->getPage());
  }
};

TEST_F(XshPane, AreasAreLaidOutAroundTheCells) {
  TRect r = pane->getClientRect();  // (1, 1, 498, 382)
  // Rectangles include both edges. Four pixels separate the corner and row strip from the header
  // and cells (x 42 to 45), and the upper areas from the lower ones (y 295 to 298); each bar is 15
  // pixels thick.
  EXPECT_EQ(pane->getCorner()->getGeometry(), TRect(r.x0, r.y1 - 83, r.x0 + 40, r.y1));
  EXPECT_EQ(header->getGeometry(), TRect(r.x0 + 45, r.y1 - 83, r.x1 - 15, r.y1));
  EXPECT_EQ(rows->getGeometry(), TRect(r.x0, r.y0 + 15, r.x0 + 40, r.y1 - 88));
  EXPECT_EQ(pane->getCellArea()->getGeometry(), TRect(r.x0 + 45, r.y0 + 15, r.x1 - 15, r.y1 - 88));
  EXPECT_EQ(pane->getVerticalBar()->getGeometry(), TRect(r.x1 - 14, r.y0 + 15, r.x1, r.y1 - 88));
  EXPECT_EQ(pane->getHorizontalBar()->getGeometry(), TRect(r.x0 + 45, r.y0, r.x1 - 15, r.y0 + 14));
  EXPECT_EQ(pane->getCorner()->getContextHelpReference(TPoint(3, 3)), "W_Scene_Editor");
}

TEST_F(XshPane, ScrollBarsFollowTheSheetAndTheLayout) {
  TXshScrollManager *m = pane->getScrollManager();
  TScrollbar *h = pane->getHorizontalBar(), *v = pane->getVerticalBar();
  // A narrow, short sheet: no thumb on either bar.
  m->updateScrollbars();
  // The horizontal bar is offset by 100000: its value is 100000 plus the scroll x, which is zero
  // or negative, so the unscrolled sheet sits at the maximum.
  EXPECT_EQ(bar(h), "100000 100000..100000 0");
  EXPECT_EQ(bar(v), "0 0..0 0");
  // 20 columns and 100 rows in a cell area of 438 x 279.
  int lx = pane->getCellArea()->getLx(), ly = pane->getCellArea()->getLy();
  sheet->insertEmptyColumn(19);
  sheet->setCell(99, 0, sheet->getCell(0, 0));
  m->updateScrollbars();
  // The columns take 30 + 20 * 60 = 1230 pixels and 438 are visible, which leaves 792 to scroll
  // and a minimum of 99208.
  int hm = 100000 + lx - 60 * 20 - 30;
  EXPECT_EQ(bar(h), "100000 " + std::to_string(hm) + "..100000 " + std::to_string(lx));
  EXPECT_EQ(bar(v), "0 0.." + std::to_string(1200 - ly) + " " + std::to_string(ly));
  m->scrollTo(TPoint(-120, 60));
  EXPECT_EQ(bar(h), "99880 " + std::to_string(hm) + "..100000 " + std::to_string(lx));
  // The header follows only x and the row strip only y, while the cell area takes both.
  EXPECT_EQ(header->getScrollPosition(), TPoint(-120, 0));
  EXPECT_EQ(rows->getScrollPosition(), TPoint(0, 60));
  EXPECT_EQ(pane->getCellArea()->getScrollPosition(), TPoint(-120, 60));
  // Positive x and negative y lie outside the scroll range, so both are clamped to 0.
  m->scrollTo(TPoint(25, -7));
  EXPECT_EQ(pane->getCellArea()->getScrollPosition(), TPoint(0, 0));
  // scrollBy moves against the sign of its argument: -30 takes y from 0 to 30, and 100 would then
  // give -70, which is clamped to 0.
  m->scrollBy(-30);
  EXPECT_EQ(pane->getCellArea()->getScrollPosition(), TPoint(0, 30));
  m->scrollBy(100);
  EXPECT_EQ(rows->getScrollPosition(), TPoint(0, 0));
  // Before the first layout both bars lose their thumbs.
  TXshViewer fresh(nullptr, "P_XshView", 0);
  fresh.getScrollManager()->updateScrollbars();
  EXPECT_EQ(bar(fresh.getHorizontalBar()), "0 0..0 0");
  EXPECT_EQ(bar(fresh.getVerticalBar()), "0 0..0 0");
}

TEST_F(XshPane, ShowFrameStepsThirteenPixelsAndComesBackToZero) {
  TXshScrollManager *m = pane->getScrollManager();
  int ly = rows->getLy();
  int row = ly / 12 + 3;  // below the visible part
  m->showFrame(row);
  int s = rows->getScrollPosition().y;
  // With a strip 279 pixels high, row is 26 and its far edge is at 12 * 27 = 324, so at least 45
  // pixels of scroll are needed. The three checks together demand the smallest multiple of 13 that
  // reaches this, here 52.
  EXPECT_EQ(s % 13, 0);
  EXPECT_GE(s, 12 * (row + 1) - ly);
  EXPECT_LT(s - 13, 12 * (row + 1) - ly);
  m->showFrame(row);  // visible now: no change
  EXPECT_EQ(rows->getScrollPosition().y, s);
  m->showFrame(0);
  EXPECT_EQ(rows->getScrollPosition().y, 0);
  // The current row follows through the frame change.
  app->setCurrentRow(row + 10);
  EXPECT_GT(rows->getScrollPosition().y, s);
}

TEST_F(XshPane, TitleFollowsTheSceneAndChildSheets) {
  EXPECT_EQ(pane->getTitle(), L"Scene: noname");
  // Opening and closing a child sheet retitles at once.
  app->getScene().openChild(5);
  TObserverRegistry::instance()->notify(TGlobalChange(false));
  EXPECT_EQ(pane->getTitle(), L"SubScene: noname");
  // A scene name change inside a child sheet must keep the SubScene prefix.
  TObserverRegistry::instance()->notify(TSceneNameChange());
  EXPECT_EQ(pane->getTitle(), L"SubScene: noname");
  app->getScene().closeChild();
  TObserverRegistry::instance()->notify(TGlobalChange(false));
  EXPECT_EQ(pane->getTitle(), L"Scene: noname");
  app->getScene().openChild(5);
  // Asks for a scroll away from the origin first, so that the last check shows the scene reset
  // bringing it back.
  pane->getScrollManager()->scrollTo(TPoint(0, 40));
  app->resetScene();
  EXPECT_EQ(pane->getTitle(), L"Scene: noname");
  EXPECT_EQ(rows->getScrollPosition(), TPoint(0, 0));
}

}  // namespace

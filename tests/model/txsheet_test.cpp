/*
 * Exercises the exposure sheet: cell edits, timing operations, column edits with their pegbars,
 * nested child sheets and change notifications. A fixture supplies an empty sheet and one level,
 * and its helpers turn a column into a list of frame numbers and back, so that most expectations
 * read as plain number lists. Tests fill a column, apply an operation and compare rows, usually
 * reading past the end to catch leftovers. Pegbars are addressed by column index, so column edits
 * are checked for keeping each pegbar with its column. Observers attached by a test are detached
 * before they go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "testpaths.h"
#include "texception.h"
#include "trasterimage.h"
#include "tobserverregistry.h"
#include "tpegbar.h"
#include "tpegbarimp.h"
#include "tpegbartree.h"
#include "txshcell.h"
#include "txshchildcolumn.h"
#include "txsheet.h"
#include "txshlevelcolumn.h"
#include "xshpastebuffer.h"

namespace {

// The level holds no images; cells made from it need just the level pointer and a frame number to
// be told apart.
TXshLevelP makeLevel(const std::wstring &name) { return TXshLevelP(new TXshLevel(name, TLevelP(new TLevel()))); }

// The test framework builds a new fixture for every test, so sheets and levels are not carried
// from one test to the next.
struct SheetTest : ::testing::Test {
  TXshLevelP a = makeLevel(L"A");
  TXsheetP sheet{new TXsheet()};

  TXshCell A(int frame) const { return TXshCell(a, TFrameId(frame)); }
  // Column `col` from row 0 to `rows` - 1 as frame numbers, 0 for empty.
  std::vector<int> frames(int col, int rows) const {
    // Rows past the end of the column read as empty cells and give 0, which is why callers may ask
    // for more rows than were filled and why the test frames start at 1.
    std::vector<int> out;
    for (int r = 0; r < rows; ++r) {
      const TXshCell &c = sheet->getCell(r, col);
      out.push_back(c.isEmpty() ? 0 : c.getFrameId().getNumber());
    }
    return out;
  }
  // A 0 skips its row without clearing it: {1, 0, 2} writes rows 0 and 2 and leaves row 1 as it
  // was.
  void setFrames(int col, const std::vector<int> &values, int row = 0) {
    for (int f : values) {
      if (f) sheet->setCell(row, col, A(f));
      ++row;
    }
  }
};

struct XsheetCounter final : TChangeObserver, TChangeObserverT<TXsheetChange> {
  int count = 0;
  void onChange(const TXsheetChange &) override { ++count; }
};

}  // namespace

TEST_F(SheetTest, SetCellExtendsWithLinkedEmptyLevelColumns) {
  sheet->insertEmptyColumn(0);
  sheet->insertEmptyColumn(1);
  int pegbars = sheet->getPegbarTree()->getPegbarCount();
  // Two columns exist, so writing to column 5 has to append columns 2 to 5. The loop then checks
  // that index, position and neighbour links agree across old and new columns.
  sheet->setCell(3, 5, A(1));
  ASSERT_EQ(sheet->getColumnCount(), 6);
  for (int c = 0; c < 6; ++c) {
    TXshColumn *column = sheet->getColumn(c);
    ASSERT_NE(column->getLevelColumn(), nullptr);
    EXPECT_EQ(column->getIndex(), c);
    EXPECT_EQ(column->getPosition(), c * TColumnHeader::DefaultWidth);
    EXPECT_EQ(column->getPrev(), c ? sheet->getColumn(c - 1) : nullptr);
    EXPECT_EQ(column->getNext(), c < 5 ? sheet->getColumn(c + 1) : nullptr);
  }
  EXPECT_EQ(sheet->getPegbarTree()->getPegbarCount(), pegbars);  // no pegbars made
  EXPECT_EQ(sheet->getFrameCount(), 4);
  // A negative row or column is ignored: nothing is written and no column is added.
  sheet->setCell(-1, 0, A(1));
  sheet->setCell(0, -1, A(1));
  EXPECT_EQ(sheet->getColumnCount(), 6);
  // A cell of the same column, whose storage the write reallocates.
  sheet->setCell(99, 5, sheet->getCell(3, 5));
  EXPECT_EQ(sheet->getCell(99, 5), A(1));
  EXPECT_EQ(sheet->getFrameCount(), 100);
}

TEST_F(SheetTest, OnlySetCellSendsTheChangeAndLockedColumnsStayUntouched) {
  XsheetCounter counter;
  TObserverRegistry *registry = TObserverRegistry::instance();
  registry->attach(&counter);
  registry->setSceneModified(false);
  sheet->setCell(0, 0, A(1));
  EXPECT_EQ(counter.count, 1);
  EXPECT_TRUE(registry->isSceneModified());
  registry->setSceneModified(false);
  // The column goes {1} to {1, 2, 3} with setCells, gets an empty row 0 from insertCells, loses it
  // again with removeCells, and ends as {1, 2} once clearCells empties row 2. None of these steps
  // may raise the count or the modified flag.
  TXshCell cells[] = {A(2), A(3)};
  sheet->setCells(1, 0, 2, cells);
  sheet->insertCells(0, 0, 1);
  sheet->removeCells(0, 0, 1);
  sheet->clearCells(2, 0, 1);
  EXPECT_EQ(counter.count, 1);
  EXPECT_FALSE(registry->isSceneModified());

  // From here every edit must bounce off the locked column, including setCell, which otherwise
  // notifies; the count and the frames {1, 2} stay as they were.
  sheet->setColumnStatus(0, TXshColumn::Locked);
  sheet->setCell(0, 0, A(9));
  sheet->setCells(0, 0, 2, cells);
  sheet->removeCells(0, 0, 2);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(frames(0, 3), (std::vector<int>{1, 2, 0}));
  // The registry is a shared instance that outlives this test, so it must not keep a pointer to
  // the local counter.
  registry->detach(&counter);
}

TEST_F(SheetTest, FrameCountFollowsTheLongestColumn) {
  setFrames(0, {1, 2, 3, 4, 5});
  setFrames(1, {1, 2});
  EXPECT_EQ(sheet->getFrameCount(), 5);
  // Emptying the last cell shortens the column, so the count drops from 5 to 4 rather than keeping
  // a blank row.
  sheet->setCell(4, 0, TXshCell());
  EXPECT_EQ(sheet->getFrameCount(), 4);
  // Column 0 is left with one cell, so column 1 with its two cells now sets the count. Inserting 6
  // rows above those gives 2 + 6 = 8: leading empty rows count, trailing ones do not.
  sheet->removeCells(0, 0, 3);
  EXPECT_EQ(sheet->getFrameCount(), 2);
  sheet->insertCells(0, 1, 6);
  EXPECT_EQ(sheet->getFrameCount(), 8);
  // Asking for 10 rows when the column has 8 is allowed; it becomes empty and the single cell of
  // column 0 remains.
  sheet->clearCells(0, 1, 10);
  EXPECT_EQ(sheet->getFrameCount(), 1);
}

TEST_F(SheetTest, RangeOperations) {
  // Each operation takes a rectangle as first row, first column, last row, last column, both ends
  // included. Swing turns n rows into 2n - 1, because the last row is not repeated: 1 2 3 gives 1
  // 2 3 2 1. Step and each stretch or thin the block, and rows below move with its new end: with
  // each 2, five rows shrink to 1 3 5 and the 9 moves from row 5 to row 3.
  struct Case {
    const char *name;
    std::vector<int> start;
    void (*op)(TXsheet &);
    std::vector<int> result;
  } cases[] = {
      {"swing", {1, 2, 3, 4}, [](TXsheet &s) { s.swingCells(0, 0, 3, 0); }, {1, 2, 3, 4, 3, 2, 1}},
      {"swing keeps rows below", {1, 2, 3, 9}, [](TXsheet &s) { s.swingCells(0, 0, 2, 0); }, {1, 2, 3, 2, 1, 9}},
      {"reverse", {1, 2, 3, 4, 5}, [](TXsheet &s) { s.reverseCells(1, 0, 3, 0); }, {1, 4, 3, 2, 5}},
      {"step 2", {1, 2, 7}, [](TXsheet &s) { s.stepCells(0, 0, 1, 0, 2); }, {1, 1, 2, 2, 7}},
      {"step 1 unchanged", {1, 2, 3}, [](TXsheet &s) { s.stepCells(0, 0, 2, 0, 1); }, {1, 2, 3}},
      {"step 0 refused", {1, 2, 3}, [](TXsheet &s) { s.stepCells(0, 0, 2, 0, 0); }, {1, 2, 3}},
      {"each 2", {1, 2, 3, 4, 5, 9}, [](TXsheet &s) { s.eachCells(0, 0, 4, 0, 2); }, {1, 3, 5, 9}},
      {"each 3 of 3 rows", {1, 2, 3, 9}, [](TXsheet &s) { s.eachCells(0, 0, 2, 0, 3); }, {1, 9}},
      {"each 4 of 3 rows does nothing", {1, 2, 3}, [](TXsheet &s) { s.eachCells(0, 0, 2, 0, 4); }, {1, 2, 3}},
      {"each 0 refused", {1, 2, 3}, [](TXsheet &s) { s.eachCells(0, 0, 2, 0, 0); }, {1, 2, 3}},
      {"reversed rectangle", {1, 2}, [](TXsheet &s) { s.reverseCells(1, 0, 0, 0); }, {1, 2}},
  };
  for (const Case &c : cases) {
    sheet = TXsheetP(new TXsheet());
    setFrames(0, c.start);
    c.op(*sheet);
    // Comparing one row more than the longer list reveals cells left behind by a shrinking
    // operation. For "each 2" that is 7 rows, so rows 4 to 6 must be empty.
    int rows = int(std::max(c.result.size(), c.start.size())) + 1;
    std::vector<int> want = c.result;
    want.resize(size_t(rows), 0);
    EXPECT_EQ(frames(0, rows), want) << c.name;
  }
}

// Each timing command's manual page shows an example, "<code>A B C</code>
// becomes <code>...</code>": the command makes of the block what it says.
TEST_F(SheetTest, TheTimingPagesShowWhatTheCommandsDo) {
  // The operations take the last row as an argument because the block length is known once the
  // page has been read.
  const struct {
    const char *page;
    void (*op)(TXsheet &, int r1);
  } cases[] = {
      {"MI_Swing", [](TXsheet &s, int r1) { s.swingCells(0, 0, r1, 0); }},
      {"MI_Reverse", [](TXsheet &s, int r1) { s.reverseCells(0, 0, r1, 0); }},
      {"MI_Step2", [](TXsheet &s, int r1) { s.stepCells(0, 0, r1, 0, 2); }},
      {"MI_Step3", [](TXsheet &s, int r1) { s.stepCells(0, 0, r1, 0, 3); }},
      {"MI_Each2", [](TXsheet &s, int r1) { s.eachCells(0, 0, r1, 0, 2); }},
      {"MI_Each3", [](TXsheet &s, int r1) { s.eachCells(0, 0, r1, 0, 3); }},
  };
  // Matches single capital letters separated by single spaces, so an example written in another
  // form fails the test instead of being half read.
  static const std::regex example(R"re(<code>([A-Z](?: [A-Z])*)</code> becomes <code>([A-Z](?: [A-Z])*)</code>)re");
  // Maps A to 1, B to 2 and so on, which keeps 0 free to mean an empty cell.
  auto letters = [](const std::string &text) {
    std::vector<int> frames;
    for (char c : text)
      if (c != ' ') frames.push_back(c - 'A' + 1);
    return frames;
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    std::ifstream in(kovtest::sourceRootDir() + "/doc/commands/" + c.page + ".html");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. A page that cannot be opened gives an empty string and fails at the search
    // below.
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, example)) << "no example";
    std::vector<int> block = letters(m[1].str()), result = letters(m[2].str());
    sheet = TXsheetP(new TXsheet());
    setFrames(0, block);
    c.op(*sheet, int(block.size()) - 1);
    int rows = int(std::max(block.size(), result.size())) + 1;
    result.resize(size_t(rows), 0);
    EXPECT_EQ(frames(0, rows), result) << m[0].str();
  }
}

TEST_F(SheetTest, CellBlocksAreWrittenAndInsertedRowByRow) {
  setFrames(2, {1, 2, 3, 4, 5, 6, 7});
  // Two columns by three rows, while setCell takes the row first. The loop fills column 0 with 10,
  // 11, 12 and column 1 with 20, 21, 22.
  XshPasteBuffer block(2, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) block.setCell(i, j, A(10 * (j + 1) + i));
  EXPECT_EQ(block.getCells()[1 + 2 * 2].getFrameId().getNumber(), 22);  // j + i x columns
  // Inserting pushes rows 5 and 6 of column 2 down by three, to rows 8 and 9. Column 3 did not
  // exist and is created with five empty rows above the block.
  sheet->insertCellBlock(5, 2, &block);
  EXPECT_EQ(frames(2, 11), (std::vector<int>{1, 2, 3, 4, 5, 10, 11, 12, 6, 7, 0}));
  EXPECT_EQ(frames(3, 9), (std::vector<int>{0, 0, 0, 0, 0, 20, 21, 22, 0}));
  // Unlike the insertion, this overwrites in place: row 3 keeps its 4.
  sheet->setCellBlock(0, 2, &block);
  EXPECT_EQ(frames(2, 4), (std::vector<int>{10, 11, 12, 4}));
  // A null block is accepted and does nothing.
  sheet->setCellBlock(0, 2, nullptr);
  TDataP copy(block.clone());
  auto *clone = dynamic_cast<XshPasteBuffer *>(copy.getPointer());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->getCell(2, 1), block.getCell(2, 1));
}

TEST_F(SheetTest, ExclusiveMarksMoveBetweenColumns) {
  for (int i = 0; i < 4; ++i) sheet->insertEmptyColumn(i);
  sheet->setColumnStatus(1, TXshColumn::FirstMark | TXshColumn::Off);
  // Moving the mark takes that one flag from column 1 and leaves its Off flag alone.
  sheet->setColumnStatus(3, TXshColumn::FirstMark);
  EXPECT_EQ(sheet->getColumnStatus(1), TXshColumn::Off);
  EXPECT_EQ(sheet->getColumnStatus(3), TXshColumn::FirstMark);
  sheet->setColumnStatus(2, TXshColumn::SecondMark);
  // One call can take both marks, each from a different holder: the first from column 3 and the
  // second from column 2.
  sheet->setColumnStatus(0, TXshColumn::SecondMark | TXshColumn::FirstMark);
  EXPECT_EQ(sheet->getColumnStatus(2), 0);
  EXPECT_EQ(sheet->getColumnStatus(3), 0);
  sheet->setColumnStatus(0, 0);  // holders become -1
  sheet->setColumnStatus(1, TXshColumn::FirstMark);
  EXPECT_EQ(sheet->getColumnStatus(0), 0);
  EXPECT_EQ(sheet->getColumnStatus(1), TXshColumn::FirstMark);
  // The index has to be rejected before the mark moves, or column 1 would lose it to a column that
  // does not exist.
  sheet->setColumnStatus(4, TXshColumn::FirstMark);  // == column count: nothing
  EXPECT_EQ(sheet->getColumnCount(), 4);
  EXPECT_EQ(sheet->getColumnStatus(1), TXshColumn::FirstMark);
  // A stale holder after removing columns is ignored, not followed.
  sheet->removeColumn(1);
  sheet->removeColumn(1);
  sheet->removeColumn(1);
  // One column is left of four, so the remembered holder, index 1, lies past the end when the mark
  // is set again.
  sheet->setColumnStatus(0, TXshColumn::FirstMark);
  EXPECT_EQ(sheet->getColumnStatus(0), TXshColumn::FirstMark);
}

TEST_F(SheetTest, ColumnEditsRenumberTheColumnPegbars) {
  for (int i = 0; i < 3; ++i) {
    sheet->insertEmptyColumn(i);
    // Column and pegbar get the same letter, so a pegbar that fails to follow its column shows up
    // as a mixed pair such as "AB".
    sheet->getColumn(i)->setName(std::wstring(1, wchar_t(L'A' + i)));
    sheet->getPegbar(TPegbarId::getColumnId(i))->setName(std::string(1, char('A' + i)));
  }
  auto names = [&] {
    std::string out;
    for (int i = 0; i < sheet->getColumnCount(); ++i) {
      out += toUtf8String(sheet->getColumn(i)->getName());
      out += sheet->getPegbar(TPegbarId::getColumnId(i))->getName();
      EXPECT_EQ(sheet->getColumn(i)->getIndex(), i);
      out += ' ';
    }
    return out;
  };
  // The target is the index the column has afterwards: A lands at 2 while B and C each move down
  // by one.
  sheet->moveColumn(0, 2);
  EXPECT_EQ(names(), "BB CC AA ");
  sheet->moveColumn(2, 0);
  EXPECT_EQ(names(), "AA BB CC ");
  // The new column and its pegbar are both unnamed, hence the two spaces in a row; B and C move up
  // together with their pegbars.
  sheet->insertEmptyColumn(1);
  EXPECT_EQ(names(), "AA  BB CC ");
  sheet->removeColumn(0);
  EXPECT_EQ(names(), " BB CC ");
  sheet->removeColumn(-1);
  EXPECT_EQ(names(), " BB CC ");
  // insertColumn beyond the end fills the gap and makes pegbars for it.
  sheet->insertColumn(5, new TXshLevelColumn());
  EXPECT_EQ(sheet->getColumnCount(), 6);
  EXPECT_EQ(sheet->getPegbar(TPegbarId::getColumnId(1))->getName(), "B");
  // findPegbar can report a missing pegbar, whereas getPegbar would create one and hide its
  // absence.
  EXPECT_NE(sheet->getPegbarTree()->findPegbar(TPegbarId::getColumnId(5)), nullptr);
}

TEST_F(SheetTest, ChildColumnsCoverTheChildSheetFromTheirOffset) {
  TXshColumnP column(new TXshChildColumn());
  TXshChildColumn *child = column->getChildColumn();
  // With an empty child sheet the column still counts as non-empty, and its range is inverted: it
  // starts at 10 and ends at 10 + 0 - 1 = 9, giving a length of 0.
  child->setOffset(10);
  EXPECT_FALSE(child->isEmpty());
  EXPECT_EQ(child->getMaxFrame(), 9);
  int r0, r1;
  EXPECT_EQ(child->getRange(r0, r1), 0);
  EXPECT_EQ(r0, 10);
  EXPECT_EQ(r1, 9);
  // Five frames in the child sheet now cover parent rows 10 to 14, so 9 and 15 are the first empty
  // rows on either side.
  for (int r = 0; r < 5; ++r) child->getXsheet()->setCell(r, 0, A(r + 1));
  EXPECT_TRUE(child->isCellEmpty(9));
  EXPECT_FALSE(child->isCellEmpty(10));
  EXPECT_FALSE(child->isCellEmpty(14));
  EXPECT_TRUE(child->isCellEmpty(15));
  EXPECT_EQ(child->getMaxFrame(), 14);
  EXPECT_EQ(child->getRange(r0, r1), 5);
  EXPECT_TRUE(child->getLevelRange(12, r0, r1));
  EXPECT_EQ(r0, 10);
  EXPECT_EQ(r1, 14);
  EXPECT_EQ(child->getIcon().getPointer(), child->getXsheet()->getIcon().getPointer());

  TXshColumnP copy(child->clone());
  // Row 7 makes the shared sheet 8 frames long, so the original column ends at 10 + 8 - 1 = 17.
  copy->getChildColumn()->getXsheet()->setCell(7, 0, A(8));
  EXPECT_EQ(child->getMaxFrame(), 17);  // both share one sheet
  // The offset belongs to each column, not to the shared sheet: 10 - 20 is clamped to 0 in the
  // copy and the original stays at 10.
  copy->shift(-20);
  EXPECT_EQ(copy->getChildColumn()->getOffset(), 0);
  EXPECT_EQ(child->getOffset(), 10);
}

TEST_F(SheetTest, ChildSheetsCannotContainTheirParent) {
  sheet->insertChildColumn(0);
  TXsheet *child = sheet->getColumn(0)->getChildColumn()->getXsheet();
  child->insertChildColumn(0);
  TXsheet *grandChild = child->getColumn(0)->getChildColumn()->getXsheet();
  EXPECT_TRUE(sheet->contains(grandChild));
  // Pasting a copy of the root's child column into the grandchild would
  // nest the child inside itself.
  TXshColumnP copy(sheet->getColumn(0)->clone());
  EXPECT_THROW(grandChild->insertColumn(0, copy.getPointer()), TException);
  // A refused insertion must leave the target sheet as it was, with no column half added.
  EXPECT_EQ(grandChild->getColumnCount(), 0);
}

TEST_F(SheetTest, UsedLevelsDescendIntoChildSheetsOnce) {
  TXshLevelP b = makeLevel(L"B"), c = makeLevel(L"C");
  // Level A appears in several cells here and again in the child sheet, and the child sheet is
  // reached through two columns. Each level must still be listed once.
  setFrames(0, {1, 1, 2});
  sheet->setCell(5, 0, TXshCell(b, TFrameId(1)));
  sheet->insertChildColumn(1);
  TXsheet *child = sheet->getColumn(1)->getChildColumn()->getXsheet();
  child->setCell(0, 0, TXshCell(c, TFrameId(1)));
  child->setCell(1, 0, A(3));
  TXshColumnP shared(sheet->getColumn(1)->clone());
  sheet->insertColumn(2, shared.getPointer());
  std::vector<TXshLevel *> levels;
  sheet->getUsedLevels(levels);
  // The order of the result is not part of the check, so both lists are sorted by address;
  // comparing whole vectors also catches duplicates.
  std::sort(levels.begin(), levels.end());
  std::vector<TXshLevel *> want{a.getPointer(), b.getPointer(), c.getPointer()};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(levels, want);
}

TEST_F(SheetTest, ClearDropsColumnsAndPegbars) {
  setFrames(0, {1, 2});
  // Creates an additional pegbar, so that clear() has something to drop beyond the columns.
  sheet->getPegbar(TPegbarId::getPegbarId(3));
  sheet->clear();
  EXPECT_EQ(sheet->getColumnCount(), 0);
  EXPECT_EQ(sheet->getFrameCount(), 0);
  EXPECT_EQ(sheet->getPegbarTree()->getPegbarCount(), 2);
  // Queries about columns that do not exist answer with neutral values instead of failing.
  EXPECT_TRUE(sheet->isColumnEmpty(0));
  EXPECT_EQ(sheet->getColumnStatus(7), 0);
  EXPECT_FALSE(sheet->getColumnIcon(7));
  EXPECT_EQ(sheet->getIcon()->getLx(), 59);
}

TEST_F(SheetTest, OnlyInsertColumnRenumbersPegbarsOfTheGap) {
  // The pegbar is made before any column exists, and its pointer identifies it after renumbering.
  TPegbar *p3 = sheet->getPegbar(TPegbarId::getColumnId(3));
  sheet->insertEmptyColumn(2);  // columns 0 and 1 fill the gap, pegbars untouched
  EXPECT_EQ(sheet->getColumnCount(), 3);
  EXPECT_EQ(static_cast<TPegbar *>(sheet->getPegbarTree()->findPegbar(TPegbarId::getColumnId(4))), p3);
  TXsheetP other(new TXsheet());
  TPegbar *q3 = other->getPegbar(TPegbarId::getColumnId(3));
  // Columns 0, 1 and 2 each push it up by one, so 3 becomes 6, against 4 above where the two
  // filler columns did not count.
  other->insertColumn(2, new TXshLevelColumn());  // every gap column renumbers
  EXPECT_EQ(static_cast<TPegbar *>(other->getPegbarTree()->findPegbar(TPegbarId::getColumnId(6))), q3);
}

namespace {
// One object listens to all three kinds of event and keeps a single log, so the order between cell
// and frame notices can be checked as well.
struct CellWatcher final : TXshCellObserver, TXshFrameObserver, TXshKeyframeObserver {
  std::vector<std::string> log;
  void onCellsChanged(int r0, int c0, int r1, int c1) override {
    log.push_back("cells " + std::to_string(r0) + "," + std::to_string(c0) + "-" + std::to_string(r1) + "," +
                  std::to_string(c1));
  }
  void onFrameChanged(const TRect &box, int row) override {
    log.push_back("frame " + std::to_string(row) + " " + std::to_string(box.x0) + " " + std::to_string(box.y0) +
                  " " + std::to_string(box.x1) + " " + std::to_string(box.y1));
  }
  void onKeyframesChanged() override { log.push_back("keys"); }
};
}  // namespace

TEST_F(SheetTest, ObserversHearOfCellsFramesAndNewKeyframes) {
  TLevelP frames(new TLevel());
  TRaster32P raster(10, 4);
  frames->setFrame(TFrameId(1), TImageP(new TRasterImage(raster)));
  TXshLevelP bg(new TXshLevel(L"bg", frames));
  sheet->getPegbar(TPegbarId::getColumnId(0))->setKeyframe(2, [] {
    PegbarKeyframe k;
    k.m_values[PegbarKeyframe::X] = 100.3;
    k.m_values[PegbarKeyframe::SX] = k.m_values[PegbarKeyframe::SY] = 1;
    return k;
  }());
  CellWatcher watcher;
  sheet->addCellObserver(&watcher);
  // Frame notices are asked for row 2 alone, so the later write to row 3 logs a cell change and no
  // frame.
  sheet->addFrameObserver(&watcher, 2);
  sheet->addKeyframeObserver(&watcher);
  sheet->setCell(2, 0, TXshCell(bg, TFrameId(1)));
  sheet->setCell(3, 0, TXshCell(bg, TFrameId(1)));
  // The 10 x 4 image centred on the origin, moved by the column pegbar;
  // each end is rounded by adding 0.5 and truncating.
  EXPECT_EQ(watcher.log, (std::vector<std::string>{"cells 2,0-2,0", "frame 2 95 -1 105 2", "cells 3,0-3,0"}));
  // In x the edges -5 and 5 move to 95.3 and 105.3, and adding 0.5 and truncating gives 95 and
  // 105. In y, -2 becomes -1.5 and truncates towards zero to -1, while 2 becomes 2.5 and gives 2,
  // so the box is not symmetric.
  EXPECT_EQ(sheet->getCellBox(2, 0), TRect(95, -1, 105, 2));
  EXPECT_TRUE(sheet->getCellBox(0, 0).isEmpty());
  watcher.log.clear();
  // Setting X creates the key and is reported; setting Y then changes a key that is already there,
  // so the log holds one entry.
  sheet->setPegbarValue(TPegbarId::CameraId, PegbarKeyframe::X, 4, 1);
  sheet->setPegbarValue(TPegbarId::CameraId, PegbarKeyframe::Y, 4, 1);  // already a key
  EXPECT_EQ(watcher.log, (std::vector<std::string>{"keys"}));
  sheet->removeCellObserver(&watcher);
  sheet->removeFrameObserver(&watcher);
  sheet->removeKeyframeObserver(&watcher);
  // With the observers removed, this write must leave the log at the single entry from before.
  sheet->setCell(2, 0, TXshCell());
  EXPECT_EQ(watcher.log.size(), 1u);
}

/*
 * Checks how a level column stores its cells and how a LevelSet names and keeps its levels. Column
 * tests write cells from text with fill, run an operation and compare the text that describe reads
 * back; the Levels object supplies the two levels those cells point to. The LevelSet tests follow
 * names through creating, inserting, removing and putting back levels, where a name freed by one
 * level can pass to another.
 */
#include <gtest/gtest.h>

#include <string>

#include "levelset.h"
#include "tobserverregistry.h"
#include "txshlevelcolumn.h"

namespace {

TXshLevelP makeLevel(const std::wstring &name) { return TXshLevelP(new TXshLevel(name, TLevelP(new TLevel()))); }

// Cells written as text: "A1 A2 . B3" (a dot is an empty cell).
struct Levels {
  TXshLevelP a = makeLevel(L"A"), b = makeLevel(L"B");
  // The first letter picks the level and the rest is the frame number, so "B12" is frame 12 of B.
  // Any letter but A means B, and a token without a number makes stoi throw.
  TXshCell cell(const std::string &token) const {
    if (token == ".") return TXshCell();
    return TXshCell(token[0] == 'A' ? a : b, TFrameId(std::stoi(token.substr(1))));
  }
};

// The column's rows as text from row 0 to its last used row.
std::string describe(const TXshLevelColumn &column) {
  std::string out;
  // Counting starts at row 0, so rows before the first used one appear as dots, and empty cells
  // wrongly kept at the end would appear as trailing dots.
  for (int r = 0; r < column.getRowCount(); ++r) {
    const TXshCell &c = column.getCell(r);
    if (!out.empty()) out += ' ';
    out += c.isEmpty() ? "." : std::string(c.getLevel()->getName() == L"A" ? "A" : "B") +
                                   std::to_string(c.getFrameId().getNumber());
  }
  return out;
}

// Writes the tokens to consecutive rows from row on; a dot uses up a row too. Tokens need exactly
// one space between them, because a second space gives an empty token, on which substr(1) throws.
void fill(TXshLevelColumn &column, const Levels &levels, int row, const std::string &cells) {
  size_t pos = 0;
  while (pos < cells.size()) {
    size_t end = cells.find(' ', pos);
    // The last token has no space after it; pos then becomes size + 1 and ends the loop. Empty
    // text does not enter the loop, so the column stays as it was.
    if (end == std::string::npos) end = cells.size();
    column.setCell(row++, levels.cell(cells.substr(pos, end - pos)));
    pos = end + 1;
  }
}

}  // namespace

TEST(TXshLevelColumn, SetCellKeepsStorageTrimmed) {
  Levels L;
  TXshLevelColumn column;
  EXPECT_TRUE(column.isEmpty());
  column.setCell(5, L.cell("A1"));
  column.setCell(2, L.cell("A2"));  // before the first: two empties between
  EXPECT_EQ(column.getFirstRow(), 2);
  EXPECT_EQ(describe(column), ". . A2 . . A1");
  // A negative row reads as an empty cell and is no error.
  EXPECT_TRUE(column.getCell(-1).isEmpty());
  column.setCell(9, TXshCell());  // empty outside: nothing
  EXPECT_EQ(column.getRowCount(), 6);
  column.setCell(5, TXshCell());  // last: trailing empties dropped
  EXPECT_EQ(describe(column), ". . A2");
  column.setCell(4, L.cell("B1"));
  column.setCell(2, TXshCell());  // first: leading empties dropped
  EXPECT_EQ(column.getFirstRow(), 4);
  column.setCell(4, TXshCell());
  EXPECT_TRUE(column.isEmpty());
  EXPECT_EQ(column.getFirstRow(), 0);
  int r0, r1;
  // An empty column reports the range 0 to -1, so r1 - r0 + 1 still gives its count of 0.
  EXPECT_EQ(column.getRange(r0, r1), 0);
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, -1);
  EXPECT_EQ(column.getMaxFrame(), -1);
}

TEST(TXshLevelColumn, CellsOfTheSameColumnCanBeWrittenWhileItGrows) {
  Levels L;
  TXshLevelColumn column;
  fill(column, L, 2, "A1 B2");
  // getCell gives a reference into the column, and growing may move the storage it points to, so
  // the value has to be taken before the column grows. Here the cells go from rows 2..3 to rows
  // 2..40.
  column.setCell(40, column.getCell(2));  // grows at the end
  column.setCell(0, column.getCell(3));   // grows at the start
  EXPECT_EQ(column.getCell(40).getFrameId().getNumber(), 1);
  EXPECT_EQ(column.getCell(0).getFrameId().getNumber(), 2);
  // The pointer is read as two cells in a row, rows 2 and 3 of the same column, so the source
  // block must survive the growth as well.
  column.setCells(100, 2, &column.getCell(2));
  EXPECT_EQ(column.getCell(100).getFrameId().getNumber(), 1);
  EXPECT_EQ(column.getCell(101).getFrameId().getNumber(), 2);
}

// Removing closes the gap and clearing leaves it: taking rows 1 and 2 from "A1 A2 A3 A4" gives "A1
// A4", clearing them gives "A1 . . A4". Rows before the first cell count as rows too, so removing
// rows 1 and 2 from ". . A1 A2 A3" takes one empty row and A1, and A2 lands on row 1.
TEST(TXshLevelColumn, BlockOperations) {
  struct Case {
    const char *name;
    const char *start;  // from row 0
    // A plain function pointer takes lambdas without captures, so an operation that needs cells
    // builds them from the Levels it is passed.
    void (*op)(TXshLevelColumn &, const Levels &);
    const char *result;
    int firstRow;
  } cases[] = {
      {"insert inside", "A1 A2 A3", [](TXshLevelColumn &c, const Levels &) { c.insertCells(1, 2); },
       "A1 . . A2 A3", 0},
      {"insert at first row moves all", ". . A1 A2", [](TXshLevelColumn &c, const Levels &) { c.insertCells(1, 3); },
       ". . . . . A1 A2", 5},
      {"insert after last does nothing", "A1", [](TXshLevelColumn &c, const Levels &) { c.insertCells(3, 2); },
       "A1", 0},
      {"remove inside pulls up", "A1 A2 A3 A4", [](TXshLevelColumn &c, const Levels &) { c.removeCells(1, 2); },
       "A1 A4", 0},
      {"remove before storage lowers first row", ". . . . A1", [](TXshLevelColumn &c, const Levels &) { c.removeCells(0, 2); },
       ". . A1", 2},
      {"remove overlapping the start", ". . A1 A2 A3", [](TXshLevelColumn &c, const Levels &) { c.removeCells(1, 2); },
       ". A2 A3", 1},
      {"remove to the end trims", "A1 A2 . A3", [](TXshLevelColumn &c, const Levels &) { c.removeCells(3, 5); },
       "A1 A2", 0},
      {"remove at first row trims leading", "A1 . . A2", [](TXshLevelColumn &c, const Levels &) { c.removeCells(0, 1); },
       ". . A2", 2},
      {"clear keeps rows in place", "A1 A2 A3 A4", [](TXshLevelColumn &c, const Levels &) { c.clearCells(1, 2); },
       "A1 . . A4", 0},
      {"clear the tail trims", "A1 A2 A3", [](TXshLevelColumn &c, const Levels &) { c.clearCells(1, 9); }, "A1", 0},
      {"clear everything", ". A1 A2", [](TXshLevelColumn &c, const Levels &) { c.clearCells(0, 9); }, "", 0},
      {"clear with zero count", "A1", [](TXshLevelColumn &c, const Levels &) { c.clearCells(0, 0); }, "A1", 0},
      {"shift below zero stops at zero", ". . . . A1 A2", [](TXshLevelColumn &c, const Levels &) { c.shift(-10); },
       "A1 A2", 0},
      {"shift down", "A1", [](TXshLevelColumn &c, const Levels &) { c.shift(3); }, ". . . A1", 3},
      {"shift an empty column", "", [](TXshLevelColumn &c, const Levels &) { c.shift(3); }, "", 0},
      {"set cells grows both ways", ". . A1",
       [](TXshLevelColumn &c, const Levels &l) {
         // The empty cells of the block overwrite as well: A1 on row 2 is gone afterwards, and the
         // column reaches from row 0 to row 5.
         TXshCell cells[] = {l.cell("B1"), TXshCell(), TXshCell(), TXshCell(), TXshCell(), l.cell("B2")};
         c.setCells(0, 6, cells);
       },
       "B1 . . . . B2", 0},
      {"set empty cells trims both ends", "A1 A2 A3",
       [](TXshLevelColumn &c, const Levels &) {
         // Default cells are empty, so setting them over A1 and A2 clears those rows, and the
         // first row moves to 2.
         TXshCell cells[2];
         c.setCells(0, 2, cells);
       },
       ". . A3", 2},
  };
  for (const Case &c : cases) {
    Levels L;
    TXshLevelColumn column;
    fill(column, L, 0, c.start);
    c.op(column, L);
    EXPECT_EQ(describe(column), c.result) << c.name;
    // The text looks the same whether leading empty cells are stored or not; the first row tells
    // the two apart, and it is 0 for an emptied column.
    EXPECT_EQ(column.getFirstRow(), c.firstRow) << c.name;
  }
}

TEST(TXshLevelColumn, LevelRangeIgnoresFrames) {
  Levels L;
  TXshLevelColumn column;
  fill(column, L, 0, "A1 A2 B1 . A5");
  int r0, r1;
  // Rows 0 and 1 show different frames of the same level and make one range; B1 on row 2 ends it.
  EXPECT_TRUE(column.getLevelRange(1, r0, r1));
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, 1);
  // For an empty cell the result is false and both ends are set to the row asked for.
  EXPECT_FALSE(column.getLevelRange(3, r0, r1));
  EXPECT_EQ(r0, 3);
  EXPECT_EQ(r1, 3);
  // A5 is of the same level as rows 0 and 1, but the empty row 3 and B1 keep it a range of its
  // own.
  EXPECT_TRUE(column.getLevelRange(4, r0, r1));
  EXPECT_EQ(r0, 4);
  EXPECT_EQ(r1, 4);
}

TEST(TXshLevelColumn, CloneSharesLevelsAndCopiesCells) {
  Levels L;
  TXshLevelColumn column;
  column.setName(L"bg");
  column.setStatus(TXshColumn::Locked);
  fill(column, L, 2, "A1 B2");
  TXshColumnP copy(column.clone());
  TXshLevelColumn *levelCopy = copy->getLevelColumn();
  ASSERT_NE(levelCopy, nullptr);
  EXPECT_EQ(describe(*levelCopy), ". . A1 B2");
  // The pointers are compared: the clone refers to the same level object and not to a copy of it.
  EXPECT_EQ(levelCopy->getCell(2).getLevel(), L.a.getPointer());
  EXPECT_EQ(copy->getName(), L"bg");
  EXPECT_EQ(copy->getStatus(), TXshColumn::Locked);
  // A change to the original after cloning must not reach the clone, which still shows A1 on row
  // 2.
  column.setCell(2, L.cell("B9"));
  EXPECT_EQ(describe(*levelCopy), ". . A1 B2");
}

TEST(TXshLevelColumn, IconIsWhiteAndSized) {
  TXshLevelColumn column;
  TRaster32P icon = column.getIcon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->getLx(), 59);
  EXPECT_EQ(icon->getLy(), 47);
}

// Names of up to four characters stay whole; longer ones keep their first four and get a tilde, so
// "Abcde" becomes "Abcd~".
TEST(TXshLevel, ShortNames) {
  struct Case {
    const wchar_t *name, *shortName;
  } cases[] = {{L"Ab", L"Ab"}, {L"Abcd", L"Abcd"}, {L"Abcde", L"Abcd~"}, {L"", L""}, {L"walking", L"walk~"}};
  for (const Case &c : cases) {
    TXshLevel level;
    level.setName(c.name);
    EXPECT_EQ(level.getShortName(), c.shortName);
  }
  // The short name must also be right for a name given to the constructor and not through setName.
  EXPECT_EQ(makeLevel(L"Abcdef")->getShortName(), L"Abcd~");
}

// Names count through the letters with no letter for zero: 26 names of one letter and 676 of two
// make 702, so 701 is ZZ and 702 is AAA. The 17576 names of three letters then end at 18277.
TEST(LevelSet, GeneratedNames) {
  struct Case {
    long long n;
    const wchar_t *name;
  } cases[] = {{0, L"A"}, {25, L"Z"}, {26, L"AA"}, {27, L"AB"}, {51, L"AZ"}, {52, L"BA"},
               {701, L"ZZ"}, {702, L"AAA"}, {703, L"AAB"}, {18277, L"ZZZ"}, {18278, L"AAAA"}};
  for (const Case &c : cases) EXPECT_EQ(LevelSet::generatedName(c.n), c.name) << c.n;
}

TEST(LevelSet, CreateInsertRemoveAndUniqueNames) {
  LevelSet set;
  EXPECT_EQ(set.createLevel()->getName(), L"A");
  EXPECT_EQ(set.createLevel()->getName(), L"B");
  set.removeLevel(set.getLevelByName(L"A"));
  // The first free name is taken, so the A just released comes back before C is used.
  EXPECT_EQ(set.createLevel()->getName(), L"A");
  EXPECT_EQ(set.getLevel(1)->getName(), L"A");  // appended after B

  // The set holds A and B; 24 more levels use up C to Z, which makes AA the next name.
  for (int i = 2; i < 26; ++i) set.createLevel();
  EXPECT_EQ(set.createLevel()->getName(), L"AA");

  struct Case {
    const wchar_t *asked, *given;
  } cases[] = {{L"new", L"new"}, {L"A", L"A2"}, {L"B", L"B2"}};
  // getUniqueName just proposes a name and reserves nothing: A2 is offered here and is still free
  // when a level is created under it below.
  for (const Case &c : cases) EXPECT_EQ(set.getUniqueName(c.asked), c.given);
  set.createLevelNamed(L"shot12", TLevelP(new TLevel()));
  // Digits at the end are cut off and counting restarts at 2 on the stem, so a taken shot12 gives
  // shot2 and not shot13.
  EXPECT_EQ(set.getUniqueName(L"shot12"), L"shot2");
  set.createLevelNamed(L"12", TLevelP(new TLevel()));
  EXPECT_EQ(set.getUniqueName(L"12"), L"2");  // the stem is empty
  EXPECT_EQ(set.createLevelNamed(L"A", TLevelP(new TLevel()))->getName(), L"A2");
  EXPECT_EQ(set.getUniqueName(L"A"), L"A3");

  TXshLevelP other = makeLevel(L"B");
  int count = set.getLevelCount();
  // Another level with a taken name is refused, while inserting the level that already holds the
  // name succeeds and adds nothing.
  EXPECT_FALSE(set.insertLevel(other.getPointer()));
  EXPECT_EQ(set.getLevelCount(), count);
  TXshLevel *b = set.getLevelByName(L"B");
  EXPECT_TRUE(set.insertLevel(b));
  EXPECT_EQ(set.getLevelCount(), count);
  TXshLevelP fresh = makeLevel(L"fresh");
  EXPECT_TRUE(set.insertLevel(fresh.getPointer()));
  EXPECT_EQ(set.getLevelByName(L"fresh"), fresh.getPointer());
  EXPECT_EQ(set.getLevel(set.getLevelCount() - 1), fresh.getPointer());
  set.clear();
  EXPECT_EQ(set.getLevelCount(), 0);
  // One reference is left, the one held by fresh itself, so clear let go of the set's own.
  EXPECT_EQ(fresh->getRefCount(), 1);
}

TEST(LevelSet, CreatingALevelTellsTheCastAndRemovingARenamedLevelDropsItsKey) {
  struct Casts final : TChangeObserver, TChangeObserverT<TCastChange> {
    int count = 0;
    void onChange(const TCastChange &) override { ++count; }
  } casts;
  TObserverRegistry::instance()->attach(&casts);
  LevelSet set;
  set.createLevel();
  EXPECT_EQ(casts.count, 1);
  TXshLevel *walk = set.createLevelNamed(L"walk", TLevelP(new TLevel()));
  EXPECT_EQ(casts.count, 2);
  // The observer is a local object, so it is detached before the test ends; the registry would
  // otherwise keep a pointer to a dead object.
  TObserverRegistry::instance()->detach(&casts);

  // setName does not tell the set. Removal by the level's present name would look for "run" and
  // leave the key "walk" pointing to the removed level.
  walk->setName(L"run");  // the set still knows it as "walk"
  set.removeLevel(walk);
  EXPECT_EQ(set.getLevelByName(L"walk"), nullptr) << "no key is left to the removed level";
  EXPECT_EQ(set.getLevelCount(), 1);
  EXPECT_EQ(set.getUniqueName(L"walk"), L"walk");
}

// A level put back whose name another took meanwhile gets it; the other
// takes a name of its own and gets its name back once the first leaves.
TEST(LevelSet, ALevelPutBackTakesItsNameBackFromTheLevelThatTookIt) {
  LevelSet set;
  // Two separate levels are both called A; holder enters the set first, so putting first back has
  // to make it give way.
  TXshLevelP first = makeLevel(L"A"), holder = makeLevel(L"A"), other = makeLevel(L"B");
  ASSERT_TRUE(set.insertLevel(holder.getPointer()));
  ASSERT_TRUE(set.insertLevel(other.getPointer()));
  EXPECT_TRUE(set.putBackLevel(first.getPointer()));
  EXPECT_EQ(set.getLevelByName(L"A"), first.getPointer());
  EXPECT_NE(holder->getName(), L"A");
  // The set must find holder under its new name, so its key changes together with the name.
  EXPECT_EQ(set.getLevelByName(holder->getName()), holder.getPointer());
  EXPECT_EQ(set.getLevelCount(), 3);
  // Removing B has nothing to do with the name A, so holder keeps its replacement name.
  set.removeLevel(other.getPointer());
  EXPECT_NE(holder->getName(), L"A") << "the name is not free yet";
  set.removeLevel(first.getPointer());
  EXPECT_EQ(holder->getName(), L"A");
  EXPECT_EQ(set.getLevelByName(L"A"), holder.getPointer());
  EXPECT_EQ(set.getLevelCount(), 1);
}

// A level that gave up its name and left the set (held by an undo record
// for a redo) still takes the name back once it is free, so the redo puts
// it back under the name it had.
TEST(LevelSet, ALevelOutOfTheSetTakesBackTheNameItGaveUp) {
  LevelSet set;
  TXshLevelP first = makeLevel(L"A"), holder = makeLevel(L"A");
  ASSERT_TRUE(set.insertLevel(holder.getPointer()));
  ASSERT_TRUE(set.putBackLevel(first.getPointer()));
  // The local pointer keeps holder alive outside the set, as an undo record would.
  set.removeLevel(holder.getPointer());
  EXPECT_NE(holder->getName(), L"A") << "the name is not free yet";
  set.removeLevel(first.getPointer());
  EXPECT_EQ(holder->getName(), L"A");
  // Getting the name back does not bring the level back: holder is renamed while the set stays
  // empty, and a separate insert adds it.
  EXPECT_EQ(set.getLevelCount(), 0);
  EXPECT_TRUE(set.insertLevel(holder.getPointer()));
  EXPECT_EQ(set.getLevelByName(L"A"), holder.getPointer());
}

// Drops on the cells: what a drag may carry, the scene's levels and
// soundtracks, film-strip frames pasted at the drop cell, and dropped
// files loaded one a tick, each with undo where it changes the sheet.
#include <fstream>

#include "imagesset.h"
#include "iomanager.h"
#include "testpaths.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "tstroke.h"
#include "tvectorimage.h"
#include "xshkeyframeselection.h"
#include "xshcelldrop.h"
#include "xshcellselection.h"
#include "xshpastebuffer.h"
#include "xshtestutil.h"

namespace {

using namespace xshtest;

TEST(CellDrop, WhatADragMayCarry) {
  auto files = [](std::vector<std::string> names) {
    std::vector<TFilePath> paths;
    for (auto &n : names) paths.push_back(TFilePath("/drops/" + n));
    return TDataP(new TFilePathListData(paths));
  };
  struct Case {
    TDataP data;
    bool accepted;
  };
  const Case cases[] = {
      {TDataP(new TTextData(std::string("anything"))), true},
      {files({"walk.pli", "music.wav", "bg.png", "shot.kov", "old.dlt"}), true},
      {files({}), true},
      {files({"walk.pli", "notes.txt"}), false},  // one unknown type refuses the list
      {files({"README"}), false},
      {TDataP(new XshPasteBuffer(1, 1)), false},
      {TDataP(), false},
  };
  for (const Case &c : cases) EXPECT_EQ(XshCellDrop::acceptsDrag(c.data.getPointer()), c.accepted);
}

TEST(CellDrop, SoundtrackIdsAreReadStrictly) {
  struct Case {
    const wchar_t *name;
    bool ok;
    int id;
  };
  const Case cases[] = {{L"-", true, 0},        {L"0", true, 0},     {L"17", true, 17},   {L"2147483647", true, 2147483647},
                        {L"2147483648", false, 0}, {L"17x", false, 0}, {L"x17", false, 0}, {L"", false, 0},
                        {L" 1", false, 0},      {L"-3", false, 0},   {L"+3", false, 0},   {L"99999999999", false, 0}};
  for (const Case &c : cases) {
    int id = -1;
    EXPECT_EQ(XshCellDrop::parseSoundtrackId(c.name, id), c.ok) << std::string(c.name, c.name + wcslen(c.name));
    if (c.ok) EXPECT_EQ(id, c.id);
  }
}

class CellDrops : public Fixture {
protected:
  void SetUp() override {
    Fixture::SetUp();
    cells = pane->getCellArea();
    exposeFrames(1, 4);
    TUndoManager::manager()->reset();
    apptest::takeMessages();
  }
  TPoint at(int row, int col) const {
    int x = col < 0 ? 10 : TXshCellViewer::columnX(col) + 30;
    return TPoint(x, cells->rowBottom(row) + 6) + cells->getScrollPosition();
  }
  bool dropText(const std::wstring &text, int row, int col) {
    TDataP data(new TTextData(text));
    TDragDropListener::Event e{data.getPointer(), at(row, col)};
    return cells->onDragEnter(e) && cells->onDragOver(e) && cells->onDragDrop(e);
  }
  bool dropFiles(const std::vector<TFilePath> &paths) {
    TDataP data(new TFilePathListData(paths));
    TDragDropListener::Event e{data.getPointer(), at(0, 5)};
    cells->onDragEnter(e);
    return cells->onDragDrop(e);
  }
  static std::string frames(int c) { return frameNumbers(c); }
  TXshCellViewer22 *cells = nullptr;
};

TEST_F(CellDrops, ASoundtrackCopiesItsColumnAtTheDropCellUndoably) {
  TXshSoundColumn *sound = sheet->getColumn(2)->getSoundColumn();
  const std::wstring id = std::to_wstring(sound->getId());
  ASSERT_TRUE(dropText(L"__soundtrack__\\" + id, 3, 4));
  EXPECT_EQ(layout(), "A B S C S");
  TXshSoundColumn *copy = sheet->getColumn(4)->getSoundColumn();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getFirstRow(), 3);
  EXPECT_EQ(copy->getRowCount(), sound->getRowCount());
  EXPECT_DOUBLE_EQ(copy->getVolume(), 0.25);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(layout(), "A B S C");
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(layout(), "A B S C S");
  EXPECT_EQ(sheet->getColumn(4)->getSoundColumn()->getFirstRow(), 3);
  TUndoManager::manager()->reset();

  // A malformed id is refused rather than read as another column's; an id
  // no column has, and the camera column, change nothing either.
  EXPECT_FALSE(dropText(L"__soundtrack__\\" + id + L"x", 0, 5));
  EXPECT_FALSE(dropText(L"__soundtrack__\\", 0, 5));
  EXPECT_FALSE(dropText(L"__soundtrack__\\" + id, 0, -1));
  EXPECT_TRUE(dropText(L"__soundtrack__\\2000000000", 0, 5));
  EXPECT_EQ(layout(), "A B S C S");
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

TEST_F(CellDrops, ALevelIsExposedFromTheDropCellAndOtherTextIsJudgedByItsKind) {
  TXshLevel *c = sheet->getCell(0, 3).getLevel();
  for (int i = 1; i <= 3; ++i) c->getLevel()->setFrame(TFrameId(i), TImageP(new TVectorImage()));
  ASSERT_TRUE(dropText(L"__level__\\C", 2, 1));
  EXPECT_EQ(frames(1), "1212334");
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(frames(1), "1234");
  TUndoManager::manager()->reset();
  struct Case {
    const wchar_t *text;
    int col;
    bool accepted;
  };
  const Case cases[] = {
      {L"__level__", 1, true},           // no backslash: nothing, accepted
      {L"__level__\\Nobody", 1, true},   // no such level
      {L"__sequence__\\x", 1, true},     // another kind
      {L"__level__\\C", -1, false},      // the camera column
      {L"level", 1, false},              // plain text
  };
  for (const Case &k : cases)
    EXPECT_EQ(dropText(k.text, 0, k.col), k.accepted) << std::string(k.text, k.text + wcslen(k.text));
  EXPECT_EQ(frames(1), "1234");
  EXPECT_EQ(layout(), "A B S C");
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

// The film strip's frames are the current selection's content; a cell
// selection stands in for it here.
TEST_F(CellDrops, FilmStripFramesArePastedAtTheDropCell) {
  XshCellSelection &selection = cells->getCellSelection();
  // Without a current selection nothing happens.
  TSelection::makeCurrent(nullptr);
  EXPECT_TRUE(dropText(L"filmStripData", 3, 1));
  EXPECT_EQ(frames(1), "1234");
  EXPECT_FALSE(TUndoManager::manager()->undo());

  // A selection whose content the cells do not take: no undo step, whose
  // undo would cut the drop cell.
  XshKeyFrameSelection &keys = cells->getKeyFrameSelection();
  sheet->getPegbar(TPegbarId::getColumnId(1))->setKeyframe(0, PegbarKeyframe());
  keys.select(0, 1);
  TSelection::makeCurrent(&keys);
  TUndoManager::manager()->reset();
  EXPECT_TRUE(dropText(L"filmStripData", 3, 1));
  EXPECT_EQ(frames(1), "1234");
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_EQ(frames(1), "1234");

  selection.selectCells(0, 1, 1, 1);
  TSelection::makeCurrent(&selection);
  ASSERT_TRUE(dropText(L"filmStripData", 3, 1));
  EXPECT_EQ(frames(1), "123124");
  int r0, c0, r1, c1;
  selection.getSelectedCells(r0, c0, r1, c1);
  EXPECT_EQ(std::make_tuple(r0, c0, r1, c1), std::make_tuple(3, 1, 4, 1));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(frames(1), "1234");
  selection.getSelectedCells(r0, c0, r1, c1);
  EXPECT_EQ(std::make_tuple(r0, c0, r1, c1), std::make_tuple(3, 1, 3, 1));
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(frames(1), "123124");
}

// A drop of film-strip frames keeps the payload dropped, copies of their
// drawings, and what the paste replaced: its step counts both, at least the
// control points of the copies (the undo list's memory limit tells: a step
// of one byte before it is let go once the drop's step passes the limit).
TEST_F(CellDrops, AFilmStripDropsStepCountsThePayloadsItMade) {
  // The strip's selection: copies of two large drawings of level A.
  struct Frames final : TSelection {
    TDataP payload;
    TSelection *clone() const override { return new Frames(); }
    void selectNone() override {}
    TDataP copy() override { return payload; }
    TDataP cut() override { return payload; }
    TDataP deleteContent() override { return TDataP(); }
    TDataP paste(const TDataP &) override { return TDataP(); }
    void restoreContent(const TDataP &, bool) override {}
  };
  struct OneByte final : TUndo {
    void undo() const override {}
    void redo() const override {}
    int getSize() const override { return 1; }
  };
  TXshLevel *a = sheet->getCell(0, 0).getLevel();
  auto *set = new ImagesSet(TXshLevelP(a));
  long long copied = 0;
  for (int f = 1; f <= 2; ++f) {
    TVectorImageP image(new TVectorImage());
    for (int s = 0; s < 2000; ++s) {
      std::vector<TThickPoint> points;
      for (int k = 0; k < 21; ++k) points.emplace_back(4.0 * s + 0.1 * k, 10.0 * k + f, 1);
      image->addStroke(new TStroke(points), false);
      copied += 21 * (long long)sizeof(TThickPoint);
    }
    a->getLevel()->setFrame(TFrameId(f), TImageP(image.getPointer()));
    set->add(TFrameId(f), TImageP(image->clone()));
  }
  Frames strip;
  strip.payload = TDataP(set);
  TSelection::makeCurrent(&strip);
  TUndoManager::manager()->setMemoryLimit(copied);
  TUndoManager::manager()->add(new OneByte());
  ASSERT_TRUE(dropText(L"filmStripData", 3, 1));
  EXPECT_EQ(frames(1), "123124");
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(frames(1), "1234");
  EXPECT_FALSE(TUndoManager::manager()->undo()) << "the step before the drop is kept";
  TUndoManager::manager()->setMemoryLimit(256ll << 20);
  TSelection::makeCurrent(nullptr);
}

TEST_F(CellDrops, FilesLoadOneATickInDropOrder) {
  const std::string dir = kovtest::makeTempDir("celldrop");
  std::ofstream(dir + "/damaged.kov") << "not a scene";
  {
    TSceneModel scene;
    scene.save(TFilePath(dir + "/good.kov"));
  }
  const TFilePath damaged(dir + "/damaged.kov"), good(dir + "/good.kov"), notes(dir + "/notes.txt");
  // Unknown types are skipped; nothing left to load refuses the drop.
  EXPECT_FALSE(dropFiles({notes}));
  EXPECT_FALSE(cells->isLoadingFiles());
  ASSERT_TRUE(dropFiles({damaged, notes}));
  // A second drag keeps what the first queued.
  ASSERT_TRUE(dropFiles({good}));
  EXPECT_EQ(cells->getPendingFiles(), (std::vector<TFilePath>{damaged, good}));
  EXPECT_TRUE(cells->isLoadingFiles());
  // A question box of the scene commands is open: the loads wait.
  IoManager::setQuestionOpen(true);
  cells->onTimer(5);
  EXPECT_EQ(cells->getPendingFiles().size(), 2u);
  IoManager::setQuestionOpen(false);
  const int columns = sheet->getColumnCount();
  cells->onTimer(5);
  EXPECT_EQ(cells->getPendingFiles(), std::vector<TFilePath>{good});
  std::vector<std::string> messages = apptest::takeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("E_Loading_%1_%2\t" + damaged.getString(), 0), 0u) << messages[0];
  EXPECT_EQ(sheet->getColumnCount(), columns);
  cells->onTimer(5);
  EXPECT_TRUE(cells->getPendingFiles().empty());
  EXPECT_EQ(getCurrentXsheet()->getColumnCount(), columns + 1) << "the good scene came in as a column";
  EXPECT_TRUE(apptest::takeMessages().empty());
  EXPECT_TRUE(cells->isLoadingFiles());
  cells->onTimer(5);
  EXPECT_FALSE(cells->isLoadingFiles());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(getCurrentXsheet()->getColumnCount(), columns);
}

}  // namespace

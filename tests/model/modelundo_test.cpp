// Undo of the model's edits gives back the exact earlier scene: checked on
// single edits and on long random sequences, by the files a save writes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "scenetestutil.h"
#include "tapplication.h"
#include "testpaths.h"
#include "tguicommand.h"
#include "tpegbarparams.h"
#include "tsystem.h"
#include "tundo.h"

using namespace scenetest;

namespace {

// Opened as binary so that bytes are compared unchanged; a file that cannot be opened reads as an
// empty string.
std::string readBytes(const TFilePath &path) {
  std::ifstream in(path.getString(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The scene saved as `name`.kov: the scene file and every data file, by
// name.
std::map<std::string, std::string> saveAndRead(TSceneModel &scene, const TFilePath &dir,
                                               const std::string &name) {
  // The map's keys leave `name` out: the scene file goes under "scene" and each data file under
  // its bare file name. Maps saved as "before" and "undone" can therefore be compared directly,
  // and a data file missing or added on one side shows as a difference.
  TFilePath path = dir + (name + ".kov");
  scene.save(path);
  std::map<std::string, std::string> files{{"scene", readBytes(path)}};
  TFilePath data = dir + (name + "_files");
  for (const TFilePath &file : TSystem::readDirectory(data))
    files[file.withoutParentDir().getString()] = readBytes(file);
  return files;
}

// The records the panes give centre and parent edits, kept exact here: the
// centre through the pegbar's whole snapshot, the parent by id.
class UndoPegbarSnapshot final : public TUndo {
public:
  // Takes over both snapshots, which the destructor frees. The undo and the redo pass them to
  // setParams and keep them, so the record can run back and forth repeatedly.
  UndoPegbarSnapshot(const TPegbarId &id, TPegbarParams *before, TPegbarParams *after)
      : m_id(id), m_before(before), m_after(after) {}
  ~UndoPegbarSnapshot() override {
    deletePegbarParams(m_before);
    deletePegbarParams(m_after);
  }
  // The pegbar is looked up by id in the sheet open at that moment, not held by pointer. This
  // relies on records running in order: the child sheets opened or closed since the edit have been
  // undone by then, so the open sheet is the one edited.
  void undo() const override { TApplication::instance()->getXsheet()->getPegbar(m_id)->setParams(m_before); }
  void redo() const override { TApplication::instance()->getXsheet()->getPegbar(m_id)->setParams(m_after); }
  int getSize() const override { return int(sizeof(*this)); }

private:
  TPegbarId m_id;
  TPegbarParams *m_before, *m_after;
};

// Finds its sheet as the snapshot record does, so it too must run in the order of the edits.
class UndoPegbarParent final : public TUndo {
public:
  UndoPegbarParent(const TPegbarId &id, const TPegbarId &before, const TPegbarId &after)
      : m_id(id), m_before(before), m_after(after) {}
  void undo() const override { TApplication::instance()->getXsheet()->setPegbarParent(m_id, m_before); }
  void redo() const override { TApplication::instance()->getXsheet()->setPegbarParent(m_id, m_after); }
  int getSize() const override { return int(sizeof(*this)); }

private:
  TPegbarId m_id, m_before, m_after;
};

class ModelUndo : public ::testing::Test {
protected:
  void SetUp() override {
    app = TApplication::instance();
    app->resetScene();
    scene = &app->getScene();
    TUndoManager::manager()->reset();
  }
  // The records are dropped before the scene they act on is replaced.
  void TearDown() override {
    TUndoManager::manager()->reset();
    app->resetScene();
  }

  TApplication *app = nullptr;
  TSceneModel *scene = nullptr;
  TFilePath dir = TFilePath(kovtest::makeTempDir("modelundo"));
};

// The scales are 1, the value the tests also expect from a pegbar without keys. Both eases are set
// as well, so comparing whole keyframes after an undo covers more than the channel values.
PegbarKeyframe keyAt(double x, double pos) {
  PegbarKeyframe k;
  k.m_values[PegbarKeyframe::X] = x;
  k.m_values[PegbarKeyframe::SX] = k.m_values[PegbarKeyframe::SY] = 1;
  k.m_values[PegbarKeyframe::Pos] = pos;
  k.m_easeIn = k.m_easeOut = 2;
  return k;
}

}  // namespace

TEST_F(ModelUndo, EnteringAPathKeepsTheOldValuesOfKeyedEndsOnUndo) {
  TXsheet *sheet = app->getXsheet();
  TXshLevelP level(scene->getLevelSet()->createLevelNamed(L"A", makeVectorLevel(1)));
  for (int r = 2; r <= 6; ++r) sheet->setCell(r, 0, TXshCell(level, TFrameId(1)));
  TPegbarId id = TPegbarId::getColumnId(0);
  TPegbar *pegbar = sheet->getPegbar(id);
  // The keys span the rows that have cells, 2 to 6. Their Pos values differ from the 0 and 1 that
  // the path gives the two ends, so an undo that failed to put the old values back would be
  // noticed.
  pegbar->setKeyframe(2, keyAt(5, 0.25));
  pegbar->setKeyframe(6, keyAt(9, 0.75));
  auto before = saveAndRead(*scene, dir, "before");

  sheet->setMovementType(id, TPegbar::AlongPath);
  EXPECT_EQ(pegbar->getValue(PegbarKeyframe::Pos, 2), 0.0);
  EXPECT_EQ(pegbar->getValue(PegbarKeyframe::Pos, 6), 1.0);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(pegbar->getKeyframe(2), keyAt(5, 0.25));
  EXPECT_EQ(pegbar->getKeyframe(6), keyAt(9, 0.75));
  EXPECT_EQ(pegbar->getMovementType(), TPegbar::NoPath);
  EXPECT_EQ(saveAndRead(*scene, dir, "undone"), before);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(pegbar->getValue(PegbarKeyframe::Pos, 6), 1.0);
}

TEST_F(ModelUndo, OpeningAChildOnASheetWithoutColumnsUndoesToNoColumns) {
  TGuiCommand::execute("MI_OpenChild");  // the root gets a child column
  TXsheet *child = scene->getXsheet();
  ASSERT_EQ(child->getColumnCount(), 0);
  auto before = saveAndRead(*scene, dir, "before");

  // The current column is 1: opening fills column 0 with an empty column.
  TGuiCommand::execute("MI_OpenChild");
  // The filler column 0 and the child column 1. The undo must take away both, not just the child
  // column.
  EXPECT_EQ(child->getColumnCount(), 2);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  // Only the inner opening was undone, so the first child sheet is still the open one.
  EXPECT_EQ(scene->getXsheet(), child);
  EXPECT_EQ(child->getColumnCount(), 0);
  EXPECT_EQ(saveAndRead(*scene, dir, "undone"), before);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(child->getColumnCount(), 2);
  EXPECT_TRUE(child->getColumn(1)->getChildColumn());
}

TEST_F(ModelUndo, ReadingPegbarsMakesNone) {
  TXsheet *sheet = app->getXsheet();
  TXshLevelP level(scene->getLevelSet()->createLevelNamed(L"A", makeVectorLevel(1)));
  sheet->setCell(0, 3, TXshCell(level, TFrameId(1)));  // columns 0..3, no column pegbars
  PegbarKeyframe moved = keyAt(7, 0);
  // With the table keyed at X 7, a missing pegbar that answered without regard to its parent would
  // differ from one really made under the table.
  sheet->getPegbar(TPegbarId::TableId)->setKeyframe(0, moved);
  // Counted after the table's key is set, so that only pegbars made by the reads below could
  // change it.
  int count = sheet->getPegbarTree()->getPegbarCount();
  auto before = saveAndRead(*scene, dir, "before");

  // What a missing pegbar answers is what the pegbar made for it says.
  TXsheetP made(new TXsheet());
  // getPegbar makes a pegbar that is missing, so the comparison uses a second sheet; calling it on
  // `sheet` would change the very count under test.
  made->getPegbar(TPegbarId::TableId)->setKeyframe(0, moved);
  for (TPegbarId id : {TPegbarId::getColumnId(2), TPegbarId::getPegbarId(4), TPegbarId()}) {
    SCOPED_TRACE(id.getName());
    EXPECT_EQ(sheet->getPlacement(id, 0), made->getPegbar(id)->getPlacement(0));
    EXPECT_EQ(sheet->getParentPlacement(id, 0), made->getPegbar(id)->getParentPlacement(0));
    EXPECT_EQ(sheet->getZ(id, 0), made->getPegbar(id)->getZ(0));
    EXPECT_EQ(sheet->getPegbarValue(id, PegbarKeyframe::SX, 0), 1.0);
    EXPECT_EQ(sheet->getMovementType(id), TPegbar::NoPath);
    EXPECT_EQ(sheet->getPegbarSpline(id), nullptr);
    EXPECT_EQ(sheet->getPegbarParent(id), made->getPegbar(id)->getParent());
    EXPECT_FALSE(sheet->pegbarHasChildren(id));
    EXPECT_EQ(sheet->getPegbarCenter(id), TPointD());
    // The result is not looked at: the call is here only to show, through the count below, that it
    // makes no pegbar.
    sheet->getCellBox(0, 3);
  }
  // Drawing the sheet reads every column's pegbar.
  scene->updateXsheetIcon();
  EXPECT_EQ(sheet->getPegbarTree()->getPegbarCount(), count);
  EXPECT_EQ(saveAndRead(*scene, dir, "after"), before);
}

TEST_F(ModelUndo, KeyingAMissingPegbarUndoesToNoPegbar) {
  TXsheet *sheet = app->getXsheet();
  int count = sheet->getPegbarTree()->getPegbarCount();
  auto before = saveAndRead(*scene, dir, "before");
  TPegbarId id = TPegbarId::getColumnId(3);
  sheet->setPegbarValue(id, PegbarKeyframe::X, 2, 5);  // makes column pegbars 0..3
  sheet->setMovementType(TPegbarId::getPegbarId(2), TPegbar::AimAlongPath);
  // Column pegbars 0 to 3 are four and free pegbar 2 is the fifth.
  EXPECT_EQ(sheet->getPegbarTree()->getPegbarCount(), count + 5);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  // Exactly two records: the pegbars made on the way belong to the edit that needed them and leave
  // no undo step of their own.
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_EQ(sheet->getPegbarTree()->getPegbarCount(), count);
  EXPECT_EQ(saveAndRead(*scene, dir, "undone"), before);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(sheet->getPegbarValue(id, PegbarKeyframe::X, 2), 5.0);
  // The redo makes the pegbar anew, so its parent is checked as well as its key.
  EXPECT_EQ(sheet->getPegbarParent(id), TPegbarId::TableId);
  EXPECT_EQ(sheet->getMovementType(TPegbarId::getPegbarId(2)), TPegbar::AimAlongPath);
}

namespace {

// One seeded run of random undoable edits of pegbars (made by the edit or
// already there) and child sheets.
void runRandomEdits(TSceneModel &scene, const TFilePath &dir, unsigned seed, int steps) {
  TApplication *app = TApplication::instance();
  // A failing seed can be run again with the same edits, though only with the same standard
  // library, since the distribution's algorithm is not fixed by the standard.
  std::mt19937 random(seed);
  // Gives 0 to n - 1, so `n` must be at least 1.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // From -100 to 100: a pick of 0 gives -100, 401 gives 0.25 and 800 gives 100.
  auto value = [&] { return (pick(801) - 400) / 4.0; };  // quarters: exact in text

  // The start: a background and a main level, keyed pegbars, free pegbars.
  TLevelP paper(new TLevel());
  for (int i = 1; i <= 3; ++i) paper->setFrame(TFrameId(i), TImageP(new TRasterImage(TRasterP(TRaster32P(8, 8)))));
  TXshLevel *background = scene.getLevelSet()->createLevelNamed(L"paper", paper);
  background->setRaster(true);
  scene.setSpecialLevel(0, 0, background);
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"walk", makeVectorLevel(6)));
  TXsheet *root = scene.getXsheet();
  for (int i = 0; i < 3; ++i) root->getPegbar(TPegbarId::getPegbarId(i))->setKeyframe(i * 3, keyAt(i, 0));
  root->getPegbar(TPegbarId::CameraId)->setKeyframe(4, keyAt(-2.5, 0));
  // Forgets the records of the setup, so that undoing everything stops at the state saved next.
  TUndoManager::manager()->reset();
  auto start = saveAndRead(scene, dir, "start");

  int deepest = 0, keyframes = 0;
  for (int step = 0; step < steps; ++step) {
    deepest = std::max(deepest, scene.getChildDepth());
    TXsheet *sheet = app->getXsheet();
    std::vector<TPegbarId> ids;
    // Only pegbars already in the tree are listed, so the getPegbar call on the chosen id makes
    // none. One made there would belong to no record and would outlast the undo.
    sheet->getPegbarTree()->forEach([&](TPegbarImp *p) { ids.push_back(p->getId()); });
    TPegbarId id = ids[size_t(pick(int(ids.size())))];
    TPegbar *pegbar = sheet->getPegbar(id);
    // Keys and movement types also go to pegbars that do not exist yet.
    TPegbarId anyId = pick(3) ? id
                      : pick(2) ? TPegbarId::getPegbarId(pick(5))
                                : TPegbarId::getColumnId(pick(sheet->getColumnCount() + 2));
    // Out of 100: 25 new keys, 20 changed keys, 15 movement types, 10 centres, 10 parents, 10
    // openings and 10 closings. At depth 4 an opening becomes a closing, and at the root a closing
    // becomes a rotation key, so every step attempts some edit.
    int kind = pick(100);
    if (kind < 25) {  // a new keyframe (or an existing one, where it falls)
      sheet->setPegbarValue(anyId, pick(PegbarKeyframe::ChannelCount), pick(24), value());
    } else if (kind < 45) {  // an existing keyframe changed
      std::map<int, PegbarKeyframe> keys;
      pegbar->getKeyframes(keys);
      // Steps a random distance into the ordered map to choose one of its keys; a pegbar without
      // keys gets a random frame from 0 to 23 instead.
      int frame = keys.empty() ? pick(24) : std::next(keys.begin(), pick(int(keys.size())))->first;
      sheet->setPegbarValue(id, pick(PegbarKeyframe::ChannelCount), frame, value());
    } else if (kind < 60) {
      sheet->setMovementType(anyId, pick(3));
    } else if (kind < 70) {
      // Must be taken before the centre changes. The record added below owns this snapshot and the
      // one taken after.
      TPegbarParams *before = pegbar->getParams();
      sheet->setPegbarCenter(id, pick(24), TPointD(value(), value()));
      TUndoManager::manager()->add(new UndoPegbarSnapshot(id, before, pegbar->getParams()));
    } else if (kind < 80) {
      // One time in four the parent is an empty id; otherwise it is any listed pegbar, which may
      // be this one or one of its descendants.
      TPegbarId parent = pick(4) == 0 ? TPegbarId() : ids[size_t(pick(int(ids.size())))];
      TPegbarId old = sheet->getPegbarParent(id);
      sheet->setPegbarParent(id, parent);
      // Records the parent read back from the sheet, not the one asked for, so that the redo
      // repeats what really took effect.
      TUndoManager::manager()->add(new UndoPegbarParent(id, old, sheet->getPegbarParent(id)));
    } else if (kind < 90 && scene.getChildDepth() < 4) {
      TGuiCommand::execute("MI_OpenChild");
    } else if (scene.getChildDepth() > 0) {
      TGuiCommand::execute("MI_CloseChild");
    } else {
      sheet->setPegbarValue(id, PegbarKeyframe::Rot, pick(24), value());
    }
  }
  auto end = saveAndRead(scene, dir, "end");
  // Guards against a run that changed nothing, for which the undo checks would prove little. A
  // failed ASSERT leaves only this function, so the next seed still runs.
  ASSERT_NE(end, start);
  // The run reached nested child sheets and keyed their pegbars too.
  EXPECT_GE(deepest, 3);
  // The list grows while it is walked: each child sheet found is appended and searched in its
  // turn, which reaches every depth. Hence the index, as push_back may move the elements and would
  // invalidate iterators.
  std::vector<TXsheet *> sheets{scene.getParentXsheet()};
  for (size_t i = 0; i < sheets.size(); ++i)
    for (int c = 0; c < sheets[i]->getColumnCount(); ++c)
      if (TXshChildColumn *child = sheets[i]->getColumn(c)->getChildColumn()) {
        sheets.push_back(child->getXsheet());
        child->getXsheet()->getPegbarTree()->forEach([&](TPegbarImp *p) {
          std::map<int, PegbarKeyframe> keys;
          p->getKeyframes(keys);
          keyframes += int(keys.size());
        });
      }
  EXPECT_GT(keyframes, 10);

  int undone = 0;
  while (TUndoManager::manager()->undo()) ++undone;
  // For 2000 steps, more than 1000 records must have been undone, so the comparison below covers a
  // long history.
  EXPECT_GT(undone, steps / 2);
  EXPECT_EQ(scene.getChildDepth(), 0);
  // Compared inside EXPECT_TRUE so that a failure prints the seed and not the contents of every
  // saved file.
  EXPECT_TRUE(saveAndRead(scene, dir, "undone") == start) << "seed " << seed;
  int redone = 0;
  while (TUndoManager::manager()->redo()) ++redone;
  // Each undone step must be redone, otherwise the end state could not be expected back.
  EXPECT_EQ(redone, undone);
  EXPECT_TRUE(saveAndRead(scene, dir, "redone") == end) << "seed " << seed;
}

}  // namespace

TEST_F(ModelUndo, RandomEditsUndoToTheStartAndRedoToTheEnd) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    // Every seed starts from a fresh scene. `scene` was taken once in SetUp, so this relies on
    // resetScene keeping the same scene object; the undo records left from the previous seed are
    // cleared inside runRandomEdits.
    app->resetScene();
    runRandomEdits(*scene, dir, seed, 2000);
  }
}

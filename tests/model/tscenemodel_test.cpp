#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "scenetestutil.h"
#include "testpaths.h"
#include "tfilestatus.h"
#include "tmessage.h"
#include "timagereader.h"
#include "tobserverregistry.h"
#include "tsystem.h"

using namespace scenetest;

namespace {

TFilePath tempDir() { return TFilePath(kovtest::makeTempDir("scene")); }

std::string readText(const TFilePath &path) {
  std::ifstream in(path.getString(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const TFilePath &path, const std::string &text) {
  std::ofstream out(path.getString(), std::ios::binary);
  out << text;
}

// The scene of the round trip: a background picture, a vector level of
// three drawings, a soundtrack, keyed pegbars, a child sheet and
// properties that are not the defaults.
void buildFullScene(TSceneModel &scene, const TFilePath &dir) {
  writePicture(dir + "paper.png", 70, 30);
  scene.loadBackgroundLevel(0, 0, dir + "paper.png");
  TXshLevel *walk = scene.getLevelSet()->createLevelNamed(L"walk", makeVectorLevel(3));
  scene.setSpecialLevel(0, 1, walk);
  writeSound(dir + "drums.wav", 11025 * 2);
  scene.setSoundtrack(0, 2, dir + "drums.wav");

  scene.openChild(3);
  scene.getXsheet()->setCell(0, 0, TXshCell(TXshLevelP(walk), TFrameId(2)));
  scene.getXsheet()->setCell(1, 0, TXshCell(TXshLevelP(walk), TFrameId(3)));
  scene.getXsheet()->getPegbar(TPegbarId::getColumnId(0))->setKeyframe(1, PegbarKeyframe{{5, 6, 7}});
  EXPECT_EQ(scene.closeChild(), 3);

  PegbarKeyframe key;
  key.m_values[PegbarKeyframe::X] = 12.5;
  key.m_values[PegbarKeyframe::Rot] = 30;
  key.m_easeIn = 2;
  scene.getXsheet()->getPegbar(TPegbarId::CameraId)->setKeyframe(0, key);
  key.m_values[PegbarKeyframe::X] = -40;
  scene.getXsheet()->getPegbar(TPegbarId::CameraId)->setKeyframe(9, key);
  scene.getXsheet()->getPegbar(TPegbarId::getColumnId(1))->setKeyframe(2, key);
  scene.getXsheet()->getPegbar(TPegbarId::getPegbarId(0))->setKeyframe(4, key);

  SceneProperties *p = scene.getProperties();
  p->setCameraSize(TDimension(720, 486));
  p->setFps(24);
  p->setPlayRange(2, 8);
  p->setPlayRangeFlag(true);
  p->getHGuides() = {1.0 / 3, -12.5};
  p->getVGuides() = {1e-7};
  scene.getPalette()->addStyle(TPixelRGBM32(12, 34, 56));
  // The sound covers the rows of the new frame rate, as after the scene
  // pane's frame rate field.
  scene.updateLayout();
}

// Answers yes to every question the scene asks while it lives.
struct YesToAll {
  YesToAll() { TSceneModel::setQuestion([](const std::string &) { return int(TMessage::Yes); }); }
  ~YesToAll() { TSceneModel::setQuestion(nullptr); }
};

}  // namespace

TEST(TSceneModel, LayoutRepeatsTheBackgroundAndExtendsTheMainLevel) {
  TSceneModel scene;
  TLevelP bgLevel(new TLevel());
  for (int i = 1; i <= 3; ++i) bgLevel->setFrame(TFrameId(i), TImageP(new TRasterImage(TRasterP(TRaster32P(4, 4)))));
  TXshLevel *bg = scene.getLevelSet()->createLevelNamed(L"bg", bgLevel);
  bg->setRaster(true);
  scene.setSpecialLevel(0, 0, bg);
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"main", makeVectorLevel(5)));
  TXsheet *sheet = scene.getXsheet();
  std::string bgFrames, mainFrames;
  for (int r = 0; r < 5; ++r) {
    bgFrames += std::to_string(sheet->getCell(r, 0).getFrameId().getNumber());
    mainFrames += std::to_string(sheet->getCell(r, 1).getFrameId().getNumber());
  }
  EXPECT_EQ(bgFrames, "12312");
  EXPECT_EQ(mainFrames, "12345");

  // A longer background: the main level gains empty drawings 6 and 7.
  TLevelP longBg(new TLevel());
  for (int i = 1; i <= 7; ++i) longBg->setFrame(TFrameId(i), TImageP(new TRasterImage(TRasterP(TRaster32P(4, 4)))));
  TXshLevel *bg2 = scene.getLevelSet()->createLevelNamed(L"bg", longBg);
  bg2->setRaster(true);
  scene.setSpecialLevel(0, 0, bg2);
  EXPECT_EQ(toUtf8String(bg2->getName()), "bg2");
  EXPECT_EQ(sheet->getFrameCount(), 7);
  EXPECT_EQ(sheet->getCell(6, 1).getFrameId().getNumber(), 7);
  EXPECT_EQ(scene.getMainLevel()->getLevel()->getFrameCount(), 7);
  // The replaced background left the level set with the rebuild.
  EXPECT_EQ(scene.getLevelByName(L"bg"), nullptr);
  EXPECT_EQ(scene.getLastUsedColumn(), 1);
}

// The main column's timing as typed survives a save and a load while it
// shows the main level alone, also where it leaves a frame out.
TEST(TSceneModel, MainColumnKeepsItsHoldsThroughSaveAndLoad) {
  struct Case {
    int frames;
    std::vector<int> cells;  // frame per row, 0 for an empty cell
    std::string loaded;
  };
  const Case cases[] = {
      {3, {1, 1, 2, 2, 0, 3}, "1 1 2 2 . 3"},
      {1, {0, 0, 0, 0, 1}, ". . . . 1"},
      {3, {1, 1, 3}, "1 1 3"},
  };
  for (const Case &c : cases) {
    TFilePath dir = tempDir();
    TSceneModel scene;
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"main", makeVectorLevel(c.frames)));
    TXsheet *sheet = scene.getXsheet();
    sheet->clearCells(0, 1, sheet->getFrameCount());
    for (size_t r = 0; r < c.cells.size(); ++r)
      if (c.cells[r]) sheet->setCell(int(r), 1, TXshCell(scene.getMainLevel(), TFrameId(c.cells[r])));
    scene.save(dir + "holds.kov");
    TSceneModel loaded;
    loaded.load(dir + "holds.kov");
    std::string frames;
    for (int r = 0; r < loaded.getXsheet()->getFrameCount(); ++r) {
      const TXshCell &cell = loaded.getXsheet()->getCell(r, 1);
      frames += (r ? " " : "") + (cell.isEmpty() ? std::string(".") : std::to_string(cell.getFrameId().getNumber()));
    }
    EXPECT_EQ(frames, c.loaded);
  }
}

TEST(TSceneModel, SavingIntoAMissingFolderNamesIt) {
  TFilePath dir = tempDir();
  TSceneModel scene;
  std::string message;
  try {
    scene.save(dir + "gone" + "shot.kov");
  } catch (const TException &e) {
    message = toUtf8String(e.getMessage());
  }
  EXPECT_NE(message.find("missing folder " + (dir + "gone").getString()), std::string::npos) << message;
  EXPECT_EQ(message.find(".lock"), std::string::npos) << message;
}

TEST(TSceneModel, ChildSheetsNestAndCloseInOrder) {
  TSceneModel scene;
  TXsheet *root = scene.getXsheet();
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"main", makeVectorLevel(2)));
  EXPECT_EQ(scene.closeChild(), -1);
  // The main level's column at the root: the child column goes after the
  // fixed columns; in a child sheet it is inserted before the column.
  EXPECT_EQ(scene.openChild(1), 3);
  EXPECT_TRUE(root->getColumn(1)->getLevelColumn());
  EXPECT_TRUE(root->getColumn(3)->getChildColumn());
  TXsheet *child = scene.getXsheet();
  child->setCell(0, 0, root->getCell(0, 1));
  EXPECT_EQ(scene.openChild(0), 0);
  EXPECT_TRUE(child->getColumn(0)->getChildColumn());
  EXPECT_TRUE(child->getColumn(1)->getLevelColumn());
  EXPECT_EQ(scene.getChildDepth(), 2);
  EXPECT_TRUE(scene.isOpenXsheet(root) && scene.isOpenXsheet(child));
  EXPECT_EQ(scene.getParentXsheet(), root);
  EXPECT_EQ(scene.closeChild(), 0);
  EXPECT_EQ(scene.getXsheet(), child);
  EXPECT_EQ(scene.closeChild(), 3);
  EXPECT_EQ(scene.getXsheet(), root);
  EXPECT_THROW(scene.openChild(-1), TException);
}

// A root loads with its columns where they were saved: empty columns
// between used ones stay, and a child opened at a column after the fixed
// ones is inserted there, the column that was there moving right.
TEST(TSceneModel, ColumnsLoadWhereTheyWereSaved) {
  const TFilePath dir = tempDir();
  writeSound(dir + "a.wav", 1500);
  writeSound(dir + "b.wav", 1000);
  // What happens to the soundtrack after the columns are made, each sound
  // loaded as a drop loads it.
  enum Sound { None, Loaded, Replaced, Removed };
  struct Case {
    const char *name;
    int extraColumn;  // a one-drawing level column there, when >= 0
    int childColumn;  // openChild there, when >= 0
    int childAt;      // where the child column lands
    Sound sound;
    const char *layout;
  };
  const Case cases[] = {
      {"a gap", 5, -1, -1, None, "[2 frames: - main - - - extra]"},
      {"a child past the last column", -1, 6, 6, None, "[2 frames: - main - - - - child[0 frames:]]"},
      {"a child on a level column", 3, 3, 3, None, "[2 frames: - main - child[0 frames:] extra]"},
      {"a child in a gap", 5, 4, 4, None, "[2 frames: - main - - child[0 frames:] - extra]"},
      {"a child on a fixed column", 5, 1, 6, None, "[2 frames: - main - - - extra child[0 frames:]]"},
      {"a sound alone", -1, -1, -1, Loaded, "[2 frames: - main sound]"},
      {"a sound before a gap", 5, -1, -1, Loaded, "[2 frames: - main sound - - extra]"},
      {"a sound after a level column", 3, -1, -1, Loaded, "[2 frames: - main sound extra]"},
      {"a sound replaced", 5, -1, -1, Replaced, "[2 frames: - main sound - - extra]"},
      {"a sound removed", 5, -1, -1, Removed, "[2 frames: - main - - - extra]"},
      {"a sound removed alone", -1, -1, -1, Removed, "[2 frames: - main]"},
      {"a sound and a child", 5, 1, 6, Loaded, "[2 frames: - main sound - - extra child[0 frames:]]"},
  };
  YesToAll yes;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSceneModel scene;
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"main", makeVectorLevel(2)));
    TXsheet *root = scene.getXsheet();
    if (c.extraColumn >= 0) {
      TXshLevelP extra(scene.getLevelSet()->createLevelNamed(L"extra", makeVectorLevel(1)));
      root->setCell(0, c.extraColumn, TXshCell(extra, TFrameId(1)));
    }
    if (c.childColumn >= 0) {
      EXPECT_EQ(scene.openChild(c.childColumn), c.childAt);
      scene.closeChild();
    }
    scene.updateLayout();
    if (c.sound != None) scene.loadFile(0, scene.getLastUsedColumn() + 1, dir + "a.wav");
    if (c.sound == Replaced) scene.loadFile(0, scene.getLastUsedColumn() + 1, dir + "b.wav");
    if (c.sound == Removed) scene.removeSoundtrack();
    EXPECT_EQ(layoutOf(root), c.layout);
    if (c.sound == Loaded || c.sound == Replaced) {
      ASSERT_TRUE(scene.getSoundtrack());
      EXPECT_EQ(scene.getSoundtrack()->getSampleCount(), c.sound == Loaded ? 1500 : 1000);
    }
    TFilePath path = dir + "columns.kov";
    scene.save(path);
    TSceneModel loaded;
    loaded.load(path);
    EXPECT_EQ(layoutOf(loaded.getXsheet()), c.layout);
  }
}

// Cells set with no rebuild of the layout (pasted) and no main level: the
// first level column showing a vector level gives the main slot its level;
// a raster level's cells never do, and in a child sheet nothing does.
TEST(TSceneModel, OnlyAVectorLevelTheRootShowsIsAdoptedAsTheMainLevel) {
  struct Case {
    const char *name;
    int rasterColumn, vectorColumn;  // their cells at rows 2 and 3, when >= 0
    bool inChild;
    const char *main;  // the main level's name, "" for none
  };
  const Case cases[] = {
      {"a vector level", -1, 1, false, "vec"},
      {"raster cells", 1, -1, false, ""},
      {"raster cells before a vector level", 1, 3, false, "vec"},
      {"a vector level before raster cells", 3, 1, false, "vec"},
      {"a vector level in a child sheet", -1, 1, true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSceneModel scene;
    TLevelP frames(new TLevel());
    for (int i = 1; i <= 2; ++i) frames->setFrame(TFrameId(i), TImageP(new TRasterImage(TRasterP(TRaster32P(4, 4)))));
    TXshLevelP raster(scene.getLevelSet()->createLevelNamed(L"ras", frames));
    raster->setRaster(true);
    TXshLevelP vector(scene.getLevelSet()->createLevelNamed(L"vec", makeVectorLevel(2)));
    if (c.inChild) scene.openChild(3);
    TXsheet *sheet = scene.getXsheet();
    for (int i = 1; i <= 2; ++i) {
      if (c.rasterColumn >= 0) sheet->setCell(i + 1, c.rasterColumn, TXshCell(raster, TFrameId(i)));
      if (c.vectorColumn >= 0) sheet->setCell(i + 1, c.vectorColumn, TXshCell(vector, TFrameId(i)));
    }
    scene.adoptMainLevel();
    TXshLevel *main = scene.getMainLevel();
    EXPECT_EQ(main ? toUtf8String(main->getName()) : "", c.main);
  }
}

// On many random roots: the rebuild leaves every column after the fixed
// three where it was, puts a child column from a fixed place after the last
// of them, and a second rebuild changes nothing.
TEST(TSceneModel, TheRebuildKeepsTheColumnsAfterTheFixedOnesInPlace) {
  std::mt19937 random(7);
  for (int run = 0; run < 300; ++run) {
    SCOPED_TRACE(run);
    TSceneModel scene;
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"main", makeVectorLevel(2)));
    TXsheet *root = scene.getXsheet();
    TXshLevelP extra(scene.getLevelSet()->createLevelNamed(L"x", makeVectorLevel(1)));
    std::vector<TXshColumnP> fromFixed;
    if (random() % 2) {
      root->insertChildColumn(2);
      fromFixed.push_back(TXshColumnP(root->getColumn(2)));
    }
    std::map<int, TXshColumnP> placed;
    const int count = 3 + int(random() % 8);
    for (int c = 3; c < count; ++c) {
      switch (random() % 3) {
      case 0: break;
      case 1: root->setCell(int(random() % 3), c, TXshCell(extra, TFrameId(1))); break;
      default: root->insertChildColumn(c); break;
      }
      if (root->getColumn(c) && !root->getColumn(c)->isEmpty()) placed[c] = TXshColumnP(root->getColumn(c));
    }
    scene.updateLayout();
    ASSERT_EQ(root->getCell(0, 1).getLevel(), scene.getMainLevel());
    int next = placed.empty() ? 3 : placed.rbegin()->first + 1;
    for (const auto &[c, column] : placed) EXPECT_EQ(root->getColumn(c), column.getPointer()) << c;
    for (const TXshColumnP &column : fromFixed) EXPECT_EQ(root->getColumn(next++), column.getPointer());
    EXPECT_EQ(root->getColumnCount(), fromFixed.empty() && placed.empty() ? 2 : next);
    const std::string once = layoutOf(root);
    scene.updateLayout();
    EXPECT_EQ(layoutOf(root), once);
  }
}

TEST(TSceneModel, SavedSceneReadsBackEqualInAFreshProcess) {
  TFilePath dir = tempDir();
  TSceneModel scene;
  buildFullScene(scene, dir);
  std::string before = describe(scene);
  TFilePath path = dir + "walk.kov";
  scene.save(path);

  TFilePath data = dir + "walk_files";
  EXPECT_TRUE(TFileStatus(data + "icon.bmp").doesExist());
  EXPECT_TRUE(TFileStatus(data + "walk.pli").doesExist());
  EXPECT_TRUE(TFileStatus(data + "pape.png").doesExist());
  EXPECT_TRUE(TFileStatus(data + "s3_drums.wav").doesExist());
  TRasterP icon;
  TImageReader::load(data + "icon.bmp", icon);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->getLx(), 128);
  EXPECT_EQ(icon->getLy(), 86);  // 720 x 486
  std::string text = readText(path);
  EXPECT_NE(text.find("the KOV 2.2 Kelm"), std::string::npos);
  EXPECT_EQ(scene.getPath(), path);

  // Another process reads the file and compares.
  writeText(dir + "expected.txt", before);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("KOV_SCENE_FILE", path.getString().c_str(), 1);
    setenv("KOV_SCENE_EXPECTED", (dir + "expected.txt").getString().c_str(), 1);
    execl("/proc/self/exe", "test", "--gtest_filter=TSceneModel.ReadsTheSceneOfAnotherProcess", nullptr);
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the scene read in a fresh process differs";

  // And in this process: saved again, the file is the same text.
  TSceneModel loaded;
  loaded.load(path);
  EXPECT_EQ(describe(loaded), before);
  loaded.save(dir + "again.kov");
  std::string again = readText(dir + "again.kov");
  EXPECT_EQ(again, text);
}

TEST(TSceneModel, ReadsTheSceneOfAnotherProcess) {
  const char *file = std::getenv("KOV_SCENE_FILE");
  const char *expected = std::getenv("KOV_SCENE_EXPECTED");
  if (!file || !expected) GTEST_SKIP() << "run by SavedSceneReadsBackEqualInAFreshProcess";
  TSceneModel scene;
  scene.load(TFilePath(file));
  EXPECT_EQ(describe(scene), readText(TFilePath(expected)));
}

TEST(TSceneModel, PropertiesWithoutGuidesHaveThreeChildren) {
  TFilePath dir = tempDir();
  TSceneModel scene;
  scene.save(dir + "plain.kov");
  std::string text = readText(dir + "plain.kov");
  EXPECT_NE(text.find("camera"), std::string::npos);
  EXPECT_EQ(text.find("Guides"), std::string::npos);
}

TEST(TSceneModel, SavingOverASceneReplacesItsDataFolder) {
  TFilePath dir = tempDir();
  TSceneModel scene;
  scene.save(dir + "s.kov");
  writeText(dir + "s_files" + "stray.txt", "x");
  TSystem::mkDir(dir + "other_files");
  writeText(dir + "other_files" + "keep.txt", "x");
  scene.save(dir + "s.kov");
  EXPECT_FALSE(TFileStatus(dir + "s_files" + "stray.txt").doesExist());
  EXPECT_TRUE(TFileStatus(dir + "s_files" + "icon.bmp").doesExist());
  EXPECT_TRUE(TFileStatus(dir + "other_files" + "keep.txt").doesExist());
  // No work folders are left behind.
  EXPECT_EQ(TSystem::readDirectory(dir).size(), 3u);
}

TEST(TSceneModel, FailedSaveKeepsThePreviousSave) {
  TFilePath dir = tempDir();
  TSceneModel scene;
  scene.getProperties()->setFps(7);
  scene.save(dir + "s.kov");
  std::string old = readText(dir + "s.kov");

  // A level whose data file cannot be written (its name is a folder there
  // would be a bad name: make the writer fail by a name it refuses).
  TSceneModel changed;
  changed.getProperties()->setFps(9);
  TXshLevel *level = changed.getLevelSet()->createLevelNamed(L"bad", makeVectorLevel(1));
  level->setName(L"a/b");
  EXPECT_THROW(changed.save(dir + "s.kov"), TException);
  EXPECT_EQ(readText(dir + "s.kov"), old);
  EXPECT_TRUE(TFileStatus(dir + "s_files" + "icon.bmp").doesExist());
  TSceneModel reread;
  reread.load(dir + "s.kov");
  EXPECT_EQ(reread.getProperties()->getFps(), 7);
  EXPECT_EQ(TSystem::readDirectory(dir).size(), 2u);
}

TEST(TSceneModel, BadFilesFailWithTheirMessageAndLeaveTheSceneAlone) {
  TFilePath dir = tempDir();
  struct Case {
    const char *text;
    std::wstring message;
  };
  const Case cases[] = {
      {"<foo/>", L"Bad file format"},
      {"", L"Bad file format"},
      {"not a tagged file at all", L"Bad file format"},
      {"<kov><properties><zoom>1</zoom></properties></kov>", L"unexpected property tag: zoom"},
      {"<kov><properties><camera>640 480 3</camera></properties></kov>", L"expected end tag"},
      {"<kov><stuff/></kov>", L"stuff : unexpected tag"},
      {"<kov><generator>a b</generator></kov>", L"generator : missing end tag"},
      {"<kov><generator>a</generator>", L"kov : missing end tag"},
      {"<kov><properties><camera>0 480</camera></properties></kov>", L"Bad file format"},
      {"<kov><properties><fps>0</fps></properties></kov>", L"Bad file format"},
      {"<kov><levels><level>\"../x\"</level></levels></kov>", L"Bad file format"},
      {"<kov><levels><level>\"gone\"</level></levels></kov>", L"gone.pli"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TSceneModel scene;
    scene.getProperties()->setFps(5);
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"keep", makeVectorLevel(2)));
    std::string before = describe(scene);
    writeText(dir + "bad.kov", c.text);
    try {
      scene.load(dir + "bad.kov");
      ADD_FAILURE() << "no failure";
    } catch (const TException &e) {
      EXPECT_NE(e.getMessage().find(c.message), std::wstring::npos) << toUtf8String(e.getMessage());
    }
    EXPECT_EQ(describe(scene), before);
  }
  TSceneModel scene;
  try {
    scene.load(dir + "missing.kov");
    ADD_FAILURE();
  } catch (const TException &e) {
    EXPECT_EQ(e.getMessage(), (dir + "missing.kov").getWideString() + L": Can't open file");
  }
}

TEST(TSceneModel, PlayRangeFlagIsOnOnlyForOn) {
  TFilePath dir = tempDir();
  for (const char *word : {"on", "ON", "off", "yes"}) {
    writeText(dir + "r.kov", std::string("<kov><properties><playrange>3 1 ") + word +
                                 "</playrange></properties></kov>");
    TSceneModel scene;
    scene.load(dir + "r.kov");
    int r0 = 0, r1 = 0;
    scene.getProperties()->getPlayRange(r0, r1);
    EXPECT_EQ(r0, 3);
    EXPECT_EQ(r1, 3);
    EXPECT_EQ(scene.getProperties()->getPlayRangeFlag(), std::string(word) == "on") << word;
  }
}

TEST(TSceneModel, ImportRenamesLevelsAndKeepsTheHostSettings) {
  TFilePath dir = tempDir();
  TSceneModel source;
  source.getProperties()->setFps(30);
  source.getProperties()->getHGuides() = {4};
  source.setSpecialLevel(0, 1, source.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
  source.save(dir + "src.kov");

  TSceneModel host;
  host.setSpecialLevel(0, 1, host.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(1)));
  int styles = host.getPalette()->getStyleCount();
  host.insertScene(0, 4, dir + "src.kov");
  EXPECT_EQ(host.getProperties()->getFps(), 12);
  EXPECT_TRUE(host.getProperties()->getHGuides().empty());
  EXPECT_EQ(host.getPalette()->getStyleCount(), styles);  // style 22 maps to itself
  ASSERT_TRUE(host.getLevelByName(L"A2"));
  EXPECT_EQ(host.getChildDepth(), 0);
  // Past the end of the root: at the column given.
  TXshChildColumn *child = host.getXsheet()->getColumn(4)->getChildColumn();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->getXsheet()->getCell(1, 1).getLevel(), host.getLevelByName(L"A2"));

  // A failed import leaves no child open and no column behind.
  writeText(dir + "bad.kov", "<kov><oops/></kov>");
  int columns = host.getXsheet()->getColumnCount();
  EXPECT_THROW(host.insertScene(0, 6, dir + "bad.kov"), TException);
  EXPECT_EQ(host.getChildDepth(), 0);
  EXPECT_EQ(host.getXsheet()->getColumnCount(), columns);
}

TEST(TSceneModel, DuplicateLevelNamesInAFileGetNamesOfTheirOwn) {
  TFilePath dir = tempDir();
  TSceneModel scene;
  writePicture(dir + "A.png", 8, 8);
  scene.loadBackgroundLevel(0, 0, dir + "A.png");
  TXshLevel *main = scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(1));
  scene.setSpecialLevel(0, 1, main);
  main->setName(L"A");  // a file could hold this: two levels of one name
  scene.save(dir + "d.kov");
  TSceneModel loaded;
  loaded.load(dir + "d.kov");
  EXPECT_EQ(loaded.getLevelSet()->getLevelCount(), 2);
  ASSERT_TRUE(loaded.getLevelByName(L"A") && loaded.getLevelByName(L"A2"));
  EXPECT_NE(loaded.getLevelByName(L"A"), loaded.getLevelByName(L"A2"));
}

TEST(TSceneModel, BackgroundTextureSizesAndResolution) {
  TFilePath dir = tempDir();
  struct Case {
    int lx, ly, tx, ty;
  };
  for (const Case &c : {Case{700, 300, 512, 256}, Case{2000, 2000, 1024, 1024}, Case{10, 10, 16, 16}}) {
    TSceneModel scene;
    writePicture(dir + "pic.png", c.lx, c.ly);
    scene.loadBackgroundLevel(0, 0, dir + "pic.png");
    TXshLevel *bg = scene.getBackgroundLevel();
    ASSERT_TRUE(bg);
    EXPECT_TRUE(bg->isRaster());
    EXPECT_EQ(bg->getPath(), dir + "pic.png");
    EXPECT_EQ(toUtf8String(bg->getName()), "pic");
    TRasterImageP image(bg->getLevel()->frame(TFrameId(1)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getRaster()->getLx(), c.tx);
    EXPECT_EQ(image->getRaster()->getLy(), c.ty);
    double dx = 0, dy = 0;
    image->getDpi(dx, dy);
    EXPECT_DOUBLE_EQ(dx, 100.0 * c.tx / c.lx);
    EXPECT_DOUBLE_EQ(dy, 100.0 * c.ty / c.ly);
  }
  TSceneModel scene;
  scene.loadBackgroundLevel(0, 0, dir + "nothing.png");
  EXPECT_FALSE(scene.getBackgroundLevel());
}

namespace {
int g_answer = 0;
std::vector<std::string> g_asked;
int answer(const std::string &key) {
  g_asked.push_back(key);
  return g_answer;
}
TImageP fakeVectorize(const TImageP &image) {
  TRasterImageP raster(image);
  // The second frame of a level gives nothing.
  if (raster->getRaster()->getLx() == 20) return TImageP();
  return makeDrawing(1);
}
}  // namespace

TEST(TSceneModel, LoadingFilesAsksBeforeReplacing) {
  TFilePath dir = tempDir();
  TSceneModel::setQuestion(answer);
  TSceneModel source;
  source.getLevelSet()->createLevelNamed(L"x", makeVectorLevel(2));
  source.save(dir + "src.kov");
  TSceneModel scene;
  // A vector level from a pli file: named after the file, cut to 4.
  scene.loadMainLevel(0, 1, dir + "src_files" + "x.pli");
  TSystem::copyFile(dir + "walkcycle.pli", dir + "src_files" + "x.pli");
  g_asked.clear();
  g_answer = 0;
  scene.loadFile(0, 1, dir + "walkcycle.pli");
  EXPECT_EQ(g_asked, std::vector<std::string>{"Q_ReplaceMainLevel"});
  EXPECT_EQ(toUtf8String(scene.getMainLevel()->getName()), "x");
  g_answer = 1;
  scene.loadFile(0, 1, dir + "walkcycle.pli");
  EXPECT_EQ(toUtf8String(scene.getMainLevel()->getName()), "walk");
  EXPECT_EQ(scene.getLevelByName(L"x"), nullptr);

  writeSound(dir + "a.wav", 3000);
  scene.loadFile(0, 0, dir + "a.wav");
  ASSERT_TRUE(scene.getSoundtrack());
  EXPECT_EQ(scene.getSoundtrack()->getSampleCount(), 3000);
  // A sound that cannot be read leaves the old one.
  writeText(dir + "broken.wav", "RIFF");
  EXPECT_THROW(scene.loadFile(0, 0, dir + "broken.wav"), TException);
  EXPECT_EQ(scene.getSoundtrack()->getSampleCount(), 3000);
  EXPECT_TRUE(scene.getXsheet()->getColumn(2)->getSoundColumn());

  // A scene file becomes a child column at the given column, also past the
  // end of the root.
  scene.loadFile(0, 4, dir + "src.kov");
  EXPECT_TRUE(scene.getXsheet()->getColumn(4)->getChildColumn());
  EXPECT_EQ(scene.getXsheet()->getColumnCount(), 5);

  // A level file without frames.
  writeText(dir + "empty.pli", "");
  EXPECT_THROW(scene.loadMainLevel(0, 1, dir + "empty.pli"), TException);

  // In a child sheet a sound goes in beside the soundtrack, which stays:
  // the question says so.
  writeSound(dir + "b.wav", 2000);
  scene.openChild(4);
  g_asked.clear();
  scene.loadFile(0, 0, dir + "b.wav");
  EXPECT_EQ(g_asked, std::vector<std::string>{"Q_AddSoundToSubSheet"});
  TXshColumn *added = scene.getXsheet()->getColumn(2);
  ASSERT_TRUE(added && added->getSoundColumn());
  EXPECT_EQ(added->getSoundColumn()->getSoundTrack()->getSampleCount(), 2000);
  EXPECT_EQ(scene.getSoundtrack()->getSampleCount(), 3000);
  scene.closeChild();
  TSceneModel::setQuestion(nullptr);
}

TEST(TSceneModel, VectorizedLevelsKeepTheFramesThatConvert) {
  TFilePath dir = tempDir();
  TSceneModel::setVectorizer(fakeVectorize);
  writePicture(dir + "v.0001.png", 10, 10);
  writePicture(dir + "v.0002.png", 20, 10);
  writePicture(dir + "v.0003.png", 30, 10);
  TSceneModel scene;
  scene.loadVectorizedLevel(0, 1, dir + "v..png");
  ASSERT_TRUE(scene.getMainLevel());
  EXPECT_EQ(scene.getMainLevel()->getLevel()->getFrameIds(),
            (std::vector<TFrameId>{TFrameId(1), TFrameId(2)}));
  TSceneModel::setVectorizer(nullptr);
  // Without a vectorizer nothing converts and the scene is unchanged.
  TSceneModel other;
  other.loadVectorizedLevel(0, 1, dir + "v..png");
  EXPECT_FALSE(other.getMainLevel());
}

TEST(TSceneModel, TheIconShowsRowZeroOverThePaper) {
  TFilePath dir = tempDir();
  TSceneModel scene;
  TVectorImage *drawing = new TVectorImage();
  TStroke *stroke = new TStroke(std::vector<TThickPoint>{{-250, 0, 40}, {0, 0, 40}, {250, 0, 40}});
  stroke->setStyle(22);  // black
  drawing->addStroke(stroke, false);
  drawing->setPalette(scene.getPalette());
  TLevelP level(new TLevel());
  level->setPalette(scene.getPalette());
  level->setFrame(TFrameId(1), TImageP(drawing));
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"bar", level));
  // Saved from inside an empty child sheet too, the icon is the scene's.
  for (bool inChild : {false, true}) {
    SCOPED_TRACE(inChild ? "in a child sheet" : "at the root");
    if (inChild) scene.openChild(3);
    scene.save(dir + "icon.kov");
    TRasterP icon;
    TImageReader::load(dir + "icon_files" + "icon.bmp", icon);
    TRaster32P ras(icon);
    ASSERT_TRUE(ras);
    ASSERT_EQ(ras->getLx(), 128);
    ASSERT_EQ(ras->getLy(), 96);
    const TPixelRGBM32 &middle = ras->pixels(48)[64];
    const TPixelRGBM32 &corner = ras->pixels(2)[2];
    EXPECT_LT(int(middle.r) + middle.g + middle.b, 3 * 60);   // the black bar
    EXPECT_GT(int(corner.r) + corner.g + corner.b, 3 * 240);  // white paper (style 21)
  }
  EXPECT_EQ(scene.getChildDepth(), 1);
}

TEST(TSceneModel, SoundsOfTwoSheetsAtOneIndexBothSurvive) {
  TFilePath dir = tempDir();
  TSceneModel scene;
  TSoundTrackP rootSound = writeSound(dir + "sound.wav", 3000);
  scene.setSoundtrack(0, 2, dir + "sound.wav");
  scene.openChild(3);
  TXshSoundColumn *childSound = new TXshSoundColumn();
  TXshColumnP held(childSound);
  TSoundTrackP other = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 500);
  other->setSample(10, 0, 1234);
  childSound->setSoundTrack(0, other, 0.4);
  scene.getXsheet()->insertColumn(2, childSound);
  scene.getXsheet()->updateFrameCount();
  scene.closeChild();
  std::string before = describe(scene);
  scene.save(dir + "two.kov");
  TSceneModel loaded;
  loaded.load(dir + "two.kov");
  EXPECT_EQ(describe(loaded), before);
  std::vector<TXshSoundColumn *> sounds;
  collectSoundColumns(sounds, &loaded);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0]->getSoundTrack()->getSampleCount(), 3000);
  EXPECT_EQ(sounds[1]->getSoundTrack()->getSample(10, 0), 1234);
  EXPECT_EQ(findSoundColumn(&loaded, sounds[1]->getId()), sounds[1]);
  EXPECT_EQ(findSoundColumn(&loaded, -5), nullptr);
}

TEST(TSceneModel, MainLevelsWithoutFramesAreRefused) {
  TFilePath dir = tempDir();
  writeText(dir + "notes.xyz", "text");
  TSceneModel scene;
  try {
    scene.loadMainLevel(0, 1, dir + "notes.xyz");
    ADD_FAILURE() << "no failure";
  } catch (const TException &e) {
    EXPECT_NE(e.getMessage().find(L"Can't read file"), std::wstring::npos);
  }
  scene.loadFile(0, 1, dir + "notes.xyz");  // a kind the layout does not take
  EXPECT_FALSE(scene.getMainLevel());
  EXPECT_EQ(scene.getXsheet()->getColumnCount(), 0);
}

// The sound counts at the scene's frame rate: in the scene's length, after a
// save and load, after the rate changes, and in a child sheet brought in.
TEST(TSceneModel, SoundCoversTheRowsOfTheScenesFrameRate) {
  struct Case {
    int fps, samples, rows;  // rows: the samples in rows of 11025 / fps samples
  } cases[] = {{15, 16537, 23}, {24, 330750, 721}, {12, 16537, 19}, {25, 11025, 25}};
  TFilePath dir = tempDir();
  for (const Case &c : cases) {
    std::string what = std::to_string(c.fps) + " fps";
    TFilePath wav = dir + ("sound" + std::to_string(c.fps) + ".wav");
    writeSound(wav, c.samples);
    TSceneModel scene;
    scene.getProperties()->setFps(c.fps);
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"walk", makeVectorLevel(3)));
    scene.setSoundtrack(0, 2, wav);
    EXPECT_EQ(scene.getFrameCount(), c.rows) << what;
    TFilePath file = dir + ("scene" + std::to_string(c.fps) + ".kov");
    scene.save(file);
    TSceneModel loaded;
    loaded.load(file);
    EXPECT_EQ(loaded.getFrameCount(), c.rows) << what << " loaded";

    TSceneModel host;
    host.getProperties()->setFps(c.fps);
    host.insertScene(0, 3, file);
    EXPECT_EQ(host.getFrameCount(), c.rows) << what << " in a child sheet";

    loaded.getProperties()->setFps(2 * c.fps);
    loaded.updateLayout();
    EXPECT_EQ(loaded.getFrameCount(), (c.samples + 11025 / (2 * c.fps) - 1) / (11025 / (2 * c.fps)))
        << what << " doubled";
  }
}

TEST(TSceneModel, AFrameRateChangeWithTheSoundInAChildSheetResizesTheParent) {
  TFilePath dir = tempDir();
  writeSound(dir + "swing.wav", 16537);
  TSceneModel child;
  child.getProperties()->setFps(12);
  child.setSoundtrack(0, 2, dir + "swing.wav");
  child.save(dir + "child.kov");

  TSceneModel host;
  host.getProperties()->setFps(12);
  host.insertScene(0, 3, dir + "child.kov");
  ASSERT_EQ(host.getFrameCount(), 19);
  // Rows of 11025 / fps samples: 459 at 24 fps, 735 at 15.
  for (auto [fps, rows] : {std::pair{24, 37}, std::pair{15, 23}, std::pair{12, 19}}) {
    host.getProperties()->setFps(fps);
    host.updateLayout();
    EXPECT_EQ(host.getFrameCount(), rows) << fps << " fps";
  }
}

namespace {

// Every cell of the root, column by column ("|" between columns, "sound"
// for a sound column), then the cast and the main level.
std::string cellsAndCast(TSceneModel &scene) {
  TXsheet *sheet = scene.getParentXsheet();
  std::string out;
  for (int c = 0; c < sheet->getColumnCount(); ++c) {
    TXshColumn *column = sheet->getColumn(c);
    out += c ? " |" : "";
    if (column && column->getSoundColumn()) {
      out += " sound";
      continue;
    }
    for (int r = 0; column && r <= column->getMaxFrame(); ++r) {
      const TXshCell &cell = sheet->getCell(r, c);
      out += cell.isEmpty() ? " ." : " " + toUtf8String(cell.getLevel()->getName()) +
                                        std::to_string(cell.getFrameId().getNumber());
    }
  }
  out += " / cast";
  for (int i = 0; i < scene.getLevelSet()->getLevelCount(); ++i)
    out += " " + toUtf8String(scene.getLevelSet()->getLevel(i)->getName());
  TXshLevel *main = scene.getMainLevel();
  return out + " / main " + (main ? toUtf8String(main->getName()) : "none");
}

}  // namespace

// Cells the user put into the fixed columns (a cloned level's drawing in
// the main column or in the soundtrack's, a main drawing copied further on)
// stay where they are, with their levels in the cast, when a sound is
// loaded, replaced or removed and when the scene is saved and loaded.
TEST(TSceneModel, TheRebuildKeepsTheUsersCellsInTheFixedColumns) {
  const TFilePath dir = tempDir();
  writeSound(dir + "a.wav", 1500);
  writeSound(dir + "b.wav", 1000);
  enum Step { Load, Replace, Remove, Nothing };
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> bCells;  // (row, column) of B1
    int copiedColumn;                         // A2 copied to row 0 there, when >= 0
    Step step;
    const char *after;
    std::vector<int> mainFrames = {};  // A's frames the main column shows from row 0 instead
  };
  const Case cases[] = {
      {"B in the main column, loaded", {{0, 1}}, 4, Load, " | B1 A2 | sound | | A2 / cast A B / main A"},
      {"B in the main column, replaced", {{0, 1}}, 4, Replace, " | B1 A2 | sound | | A2 / cast A B / main A"},
      {"B in the main column, removed", {{0, 1}}, 4, Remove, " | B1 A2 | | | A2 / cast A B / main A"},
      {"B in the main column, saved", {{0, 1}}, 4, Nothing, " | B1 A2 | | | A2 / cast A B / main A"},
      {"B in column 2, loaded", {{0, 2}, {1, 2}}, -1, Load, " | A1 A2 | B1 B1 | sound / cast A B / main A"},
      {"B in column 2, replaced", {{0, 2}, {1, 2}}, -1, Replace, " | A1 A2 | B1 B1 | sound / cast A B / main A"},
      {"B in column 2, removed", {{0, 2}, {1, 2}}, -1, Remove, " | A1 A2 | B1 B1 / cast A B / main A"},
      {"B in column 2 and A2 after a gap, loaded", {{0, 2}}, 4, Load,
       " | A1 A2 | B1 | sound | A2 / cast A B / main A"},
      {"A2 copied alone, loaded", {}, 4, Load, " | A1 A2 | sound | | A2 / cast A / main A"},
      // The main column's timing stays when it leaves a drawing out or
      // shows one its level lacks.
      {"A1 held, A2 left out, saved", {}, -1, Nothing, " | A1 A1 / cast A / main A", {1, 1}},
      {"A1 held, A2 left out, removed", {}, -1, Remove, " | A1 A1 / cast A / main A", {1, 1}},
      {"A2 held after a gap, A1 left out, saved", {}, -1, Nothing, " | . A2 A2 / cast A / main A", {0, 2, 2}},
      {"a frame A lacks, saved", {}, -1, Nothing, " | A1 A3 A2 / cast A / main A", {1, 3, 2}},
      // A main column the user emptied stays empty, A shown elsewhere.
      {"the main column emptied, A2 after a gap, saved", {}, 4, Nothing, " | | | | A2 / cast A / main A", {0}},
      {"the main column emptied, A2 after a gap, loaded", {}, 4, Load, " | | sound | | A2 / cast A / main A", {0}},
      {"the main column emptied, A2 after a gap, removed", {}, 4, Remove, " | | | | A2 / cast A / main A", {0}},
  };
  YesToAll yes;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSceneModel scene;
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
    TXsheet *root = scene.getXsheet();
    TXshLevelP a(scene.getMainLevel());
    if (!c.bCells.empty()) {
      TXshLevelP b(scene.createLevel());
      b->setName(L"B");
      b->getLevel()->setFrame(TFrameId(1), makeDrawing(4));
      for (const auto &[row, col] : c.bCells) root->setCell(row, col, TXshCell(b, TFrameId(1)));
    }
    if (c.copiedColumn >= 0) root->setCell(0, c.copiedColumn, TXshCell(a, TFrameId(2)));
    if (!c.mainFrames.empty()) root->clearCells(0, 1, root->getColumn(1)->getMaxFrame() + 1);
    for (int r = 0; r < int(c.mainFrames.size()); ++r)
      if (c.mainFrames[size_t(r)]) root->setCell(r, 1, TXshCell(a, TFrameId(c.mainFrames[size_t(r)])));
    if (c.step != Nothing) scene.loadFile(0, scene.getLastUsedColumn() + 1, dir + "a.wav");
    if (c.step == Replace) scene.loadFile(0, scene.getLastUsedColumn() + 1, dir + "b.wav");
    if (c.step == Remove) scene.removeSoundtrack();
    EXPECT_EQ(cellsAndCast(scene), c.after);
    if (c.step == Load || c.step == Replace) {
      ASSERT_TRUE(scene.getSoundtrack());
      EXPECT_EQ(scene.getSoundtrack()->getSampleCount(), c.step == Load ? 1500 : 1000);
    }
    // Saved and loaded, twice: every cell comes back, with the main level.
    for (int round = 0; round < 2; ++round) {
      const TFilePath path = dir + ("kept" + std::to_string(round) + ".kov");
      scene.save(path);
      TSceneModel loaded;
      loaded.load(path);
      EXPECT_EQ(cellsAndCast(loaded), c.after) << round;
      loaded.save(path);
      scene.load(path);
    }
  }
}

// A sound the user keeps in column 2 beside the soundtrack stays there when
// the scene is saved and loaded; the soundtrack keeps its own column.
TEST(TSceneModel, ASoundInColumnTwoStaysThereThroughSaveAndLoad) {
  const TFilePath dir = tempDir();
  writeSound(dir + "a.wav", 1500);
  writeSound(dir + "b.wav", 1000);
  TSceneModel scene;
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
  scene.setSoundtrack(0, 2, dir + "a.wav");
  TXshSoundColumn *second = new TXshSoundColumn();
  TXshColumnP held(second);
  second->loadSoundTrack(0, dir + "b.wav", 0.4);
  scene.getXsheet()->insertColumn(3, second);
  scene.save(dir + "sounds.kov");
  TSceneModel loaded;
  loaded.load(dir + "sounds.kov");
  TXsheet *sheet = loaded.getXsheet();
  ASSERT_EQ(sheet->getColumnCount(), 4);
  for (int c : {2, 3}) ASSERT_TRUE(sheet->getColumn(c)->getSoundColumn()) << c;
  EXPECT_EQ(sheet->getColumn(2)->getSoundColumn()->getSoundTrack()->getSampleCount(), 1500);
  EXPECT_EQ(sheet->getColumn(3)->getSoundColumn()->getSoundTrack()->getSampleCount(), 1000);
}

// A sound loaded over the soundtrack takes its column also where cells cut
// from that gave it a track of its own.
TEST(TSceneModel, ASoundReplacesASoundtrackWhoseColumnGotATrackOfItsOwn) {
  const TFilePath dir = tempDir();
  writeSound(dir + "a.wav", 1500);
  writeSound(dir + "b.wav", 1000);
  YesToAll yes;
  TSceneModel scene;
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
  scene.loadFile(0, 3, dir + "a.wav");
  TXshSoundColumn *first = scene.getXsheet()->getColumn(2)->getSoundColumn();
  ASSERT_TRUE(first);
  first->setSoundTrack(0, TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 1200), 0.4);
  scene.loadFile(0, 3, dir + "b.wav");
  EXPECT_EQ(cellsAndCast(scene), " | A1 A2 | sound / cast A / main A");
  ASSERT_TRUE(scene.getXsheet()->getColumn(2)->getSoundColumn());
  EXPECT_EQ(scene.getXsheet()->getColumn(2)->getSoundColumn()->getSoundTrack()->getSampleCount(), 1000);
}

// A soundtrack left without a column of its own (its column taken out)
// goes to column 2 when that holds no user's cells, else after the user's
// columns: theirs keep their places.
TEST(TSceneModel, ASoundtrackWithoutAColumnTakesNoPlaceOfTheUsersColumns) {
  const TFilePath dir = tempDir();
  writeSound(dir + "a.wav", 1500);
  struct Case {
    std::vector<int> userColumns;
    const char *columns;  // per column: the level shown, s a sound, . empty
  };
  const Case cases[] = {{{}, ".As"}, {{2}, ".ABs"}, {{2, 3}, ".ABBs"}, {{3}, ".AsB"}, {{2, 4}, ".AB.Bs"}};
  for (const Case &c : cases) {
    std::string name;
    for (int k : c.userColumns) name += " " + std::to_string(k);
    SCOPED_TRACE("user's columns" + name);
    TSceneModel scene;
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
    scene.setSoundtrack(0, 2, dir + "a.wav");
    TXsheet *sheet = scene.getXsheet();
    ASSERT_TRUE(sheet->getColumn(2)->getSoundColumn());
    sheet->removeColumn(2);
    TXshLevel *b = scene.getLevelSet()->createLevelNamed(L"B", makeVectorLevel(1));
    for (int k : c.userColumns) sheet->setCell(0, k, TXshCell(TXshLevelP(b), TFrameId(1)));
    scene.updateLayout();
    std::string columns;
    for (int k = 0; k < sheet->getColumnCount(); ++k) {
      TXshColumn *column = sheet->getColumn(k);
      columns += !column || column->isEmpty()  ? '.'
                 : column->getSoundColumn()    ? 's'
                                               : char(sheet->getCell(0, k).getLevel()->getName()[0]);
    }
    EXPECT_EQ(columns, c.columns);
    EXPECT_NE(scene.getSoundtrack(), nullptr);
  }
}

// A scene read keeps every level of its cast, those no cell shows too: one
// with the user's drawings and one of a single empty drawing.
TEST(TSceneModel, ASceneReadKeepsTheLevelsNoCellShows) {
  const TFilePath dir = tempDir();
  TSceneModel scene;
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
  scene.getLevelSet()->createLevelNamed(L"B", makeVectorLevel(2));
  TLevelP empty(new TLevel());
  empty->setFrame(TFrameId(1), TImageP(new TVectorImage()));
  scene.getLevelSet()->createLevelNamed(L"C", empty);
  scene.save(dir + "cast.kov");
  TSceneModel loaded;
  loaded.load(dir + "cast.kov");
  EXPECT_EQ(cellsAndCast(loaded), " | A1 A2 / cast A B C / main A");
}

// An empty column whose pegbar has keys keeps its place at a rebuild: a
// column moved after the user's columns, or a soundtrack without a column,
// goes past it, and the keys stay on that column's pegbar.
TEST(TSceneModel, ARebuildMovesNoColumnOntoAnEmptyKeyedColumn) {
  const TFilePath dir = tempDir();
  writeSound(dir + "a.wav", 1500);
  struct Case {
    const char *name;
    int keyed;
    bool sound;            // the soundtrack's column taken out, else B in the main column
    const char *columns;   // per column: the level shown, s a sound, . empty
  };
  const Case cases[] = {{"B moved out of the main column", 3, false, ".A..B"},
                        {"B moved, the keyed column further on", 5, false, ".A....B"},
                        {"a soundtrack without a column", 2, true, ".A.s"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSceneModel scene;
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
    TXsheet *sheet = scene.getXsheet();
    if (c.sound) {
      scene.setSoundtrack(0, 2, dir + "a.wav");
      ASSERT_TRUE(sheet->getColumn(2)->getSoundColumn());
      sheet->removeColumn(2);
    } else {
      TXshLevel *b = scene.getLevelSet()->createLevelNamed(L"B", makeVectorLevel(1));
      sheet->getColumn(1)->getLevelColumn()->clearCells(0, 2);
      sheet->setCell(0, 1, TXshCell(TXshLevelP(b), TFrameId(1)));
    }
    PegbarKeyframe key;
    key.m_values[PegbarKeyframe::X] = 7;
    sheet->getPegbar(TPegbarId::getColumnId(c.keyed))->setKeyframe(2, key);
    scene.updateLayout();
    std::string columns;
    for (int k = 0; k < sheet->getColumnCount(); ++k) {
      TXshColumn *column = sheet->getColumn(k);
      columns += !column || column->isEmpty()  ? '.'
                 : column->getSoundColumn()    ? 's'
                                               : char(sheet->getCell(0, k).getLevel()->getName()[0]);
    }
    EXPECT_EQ(columns, c.columns);
    TPegbar *pegbar = sheet->getPegbar(TPegbarId::getColumnId(c.keyed));
    ASSERT_TRUE(pegbar->isKeyframe(2));
    EXPECT_EQ(pegbar->getKeyframe(2).m_values[PegbarKeyframe::X], 7);
  }
}

// The main column cut or cleared beside a background (the main slot keeps a
// level no cell shows, in the cast or let go of by a recount), or a row of
// the background cut: saved and loaded, twice, the scene comes back as it
// was, its frame count, the background's rows and the slots.
TEST(TSceneModel, ASceneLoadsAsSavedWhateverItsSlotColumnsShow) {
  const TFilePath dir = tempDir();
  writePicture(dir + "paper.png", 8, 6);
  enum Step { CutMain, ClearMain, CutMainAndRecount, CutBackgroundRow, NewLevelAfterRecount };
  struct Case {
    const char *name;
    Step step;
    const char *after;
  };
  const Case cases[] = {
      {"main column cut", CutMain, "2 frames: pape1 pape1 / cast A pape / main A / background pape"},
      {"main column cleared", ClearMain, "2 frames: pape1 pape1 / cast A pape / main A / background pape"},
      {"main column cut, its level let go of", CutMainAndRecount,
       "2 frames: pape1 pape1 / cast pape / main A / background pape"},
      {"a background row cut", CutBackgroundRow, "2 frames: pape1 | A1 A2 / cast A pape / main A / background pape"},
      // The new level takes a name other than the let-go slot level's.
      {"a level made after the main level was let go of", NewLevelAfterRecount,
       "2 frames: pape1 pape1 | | | B1 / cast pape B / main A / background pape"},
  };
  // Empty columns after the last are left out.
  auto seen = [](TSceneModel &scene) {
    TXshLevel *background = scene.getBackgroundLevel();
    std::string cells = cellsAndCast(scene);
    for (size_t at; (at = cells.find(" | / cast")) != std::string::npos;) cells.erase(at, 2);
    return std::to_string(scene.getParentXsheet()->getFrameCount()) + " frames:" + cells + " / background " +
           (background ? toUtf8String(background->getName()) : "none");
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSceneModel scene;
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
    scene.loadBackgroundLevel(0, 0, dir + "paper.png");
    TXsheet *sheet = scene.getXsheet();
    if (c.step == CutMain || c.step == CutMainAndRecount || c.step == NewLevelAfterRecount) sheet->removeCells(0, 1, 2);
    if (c.step == ClearMain) sheet->clearCells(0, 1, 2);
    if (c.step == CutBackgroundRow) sheet->removeCells(1, 0, 1);
    sheet->updateFrameCount();
    if (c.step == CutMainAndRecount || c.step == NewLevelAfterRecount) scene.updateCountsAndLevels();
    if (c.step == NewLevelAfterRecount) {
      TXshLevel *made = scene.createLevel();
      made->getLevel()->setFrame(TFrameId(1), TImageP(new TVectorImage()));
      sheet->setCell(0, 3, TXshCell(TXshLevelP(made), TFrameId(1)));
    }
    ASSERT_EQ(seen(scene), c.after);
    for (int round = 0; round < 2; ++round) {
      const TFilePath path = dir + ("slots" + std::to_string(round) + ".kov");
      const std::string saved = seen(scene);
      scene.save(path);
      TSceneModel loaded;
      loaded.load(path);
      EXPECT_EQ(seen(loaded), saved) << round;
      // A rebuild of either lays the same scene out, saved again.
      scene.updateLayout();
      loaded.updateLayout();
      EXPECT_EQ(seen(loaded), seen(scene)) << round;
    }
  }
}

// Cells the user placed in the slot columns (a cut, a clear, a background
// row taken out) stay as placed through later rebuilds, saved and loaded
// too; unplaced, the rebuild lays the column out again from its slot, and a
// slot given another level lays its column out again.
TEST(TSceneModel, ARebuildKeepsTheSlotColumnsTheUserPlaced) {
  const TFilePath dir = tempDir();
  writePicture(dir + "paper.png", 8, 6);
  enum Step { CutMain, ClearMain, CutBackgroundRow };
  struct Case {
    const char *name;
    Step step;
    bool placed;
    const char *rebuilt;
  };
  const Case cases[] = {
      {"main column cut, placed", CutMain, true, " pape1 pape1 | A2 / cast A pape / main A"},
      {"main column cleared, placed", ClearMain, true, " pape1 pape1 / cast pape / main A"},
      {"a background row cut, placed", CutBackgroundRow, true, " pape1 | A1 A2 / cast A pape / main A"},
      {"main column cut, not placed", CutMain, false, " pape1 pape1 | A1 A2 / cast A pape / main A"},
      {"a background row cut, not placed", CutBackgroundRow, false, " pape1 pape1 | A1 A2 / cast A pape / main A"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSceneModel scene;
    scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
    scene.loadBackgroundLevel(0, 0, dir + "paper.png");
    TXsheet *sheet = scene.getXsheet();
    if (c.step == CutMain) sheet->removeCells(0, 1, 1);
    if (c.step == ClearMain) sheet->clearCells(0, 1, 2);
    if (c.step == CutBackgroundRow) sheet->removeCells(1, 0, 1);
    scene.setPlaced(c.step == CutBackgroundRow ? 0 : 1, c.placed);
    scene.updateLayout();
    EXPECT_EQ(cellsAndCast(scene), c.rebuilt);
    const TFilePath path = dir + "placed.kov";
    scene.save(path);
    TSceneModel loaded;
    loaded.load(path);
    loaded.updateLayout();
    EXPECT_EQ(cellsAndCast(loaded), c.rebuilt);
    EXPECT_EQ(loaded.isPlaced(0), scene.isPlaced(0));
    EXPECT_EQ(loaded.isPlaced(1), scene.isPlaced(1));
  }
  // Another main level: its column is the layout's again.
  TSceneModel scene;
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
  scene.getXsheet()->clearCells(0, 1, 2);
  scene.setPlaced(1, true);
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"B", makeVectorLevel(3)));
  EXPECT_FALSE(scene.isPlaced(1));
  EXPECT_EQ(cellsAndCast(scene), " | B1 B2 B3 / cast B / main B");
}

// An empty slot takes a level of its own column at a rebuild: cells of a
// level the user placed in another column stay the user's there, laid out
// nowhere else.
TEST(TSceneModel, AnEmptySlotTakesALevelOfItsOwnColumnOnly) {
  const TFilePath dir = tempDir();
  writePicture(dir + "paper.png", 8, 6);
  TSceneModel scene;
  scene.loadBackgroundLevel(0, 0, dir + "paper.png");
  const TXshLevelP paper(scene.getBackgroundLevel());
  ASSERT_TRUE(paper);
  TXshLevelP drawn(scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
  scene.removeSpecialLevel(paper.getPointer());
  ASSERT_FALSE(scene.getMainLevel());
  TXsheet *sheet = scene.getXsheet();
  sheet->setCell(0, 4, TXshCell(paper, TFrameId(1)));
  sheet->setCell(0, 5, TXshCell(drawn, TFrameId(1)));
  sheet->setCell(1, 5, TXshCell(drawn, TFrameId(2)));
  scene.updateLayout();
  EXPECT_EQ(cellsAndCast(scene), " | | | | pape1 | A1 A2 / cast pape A / main none");
  EXPECT_FALSE(scene.getBackgroundLevel());
  // A read takes them from the cells, as a file without slots did.
  scene.save(dir + "own.kov");
  TSceneModel loaded;
  loaded.load(dir + "own.kov");
  EXPECT_EQ(cellsAndCast(loaded), " | | | | pape1 | A1 A2 / cast pape A / main A");
}

// A file written before the slots were kept (no "slots") still loads: the
// slots come from the cells, the columns as they were saved.
TEST(TSceneModel, AFileWithoutSlotsTakesThemFromItsCells) {
  const TFilePath dir = tempDir();
  writePicture(dir + "paper.png", 8, 6);
  TSceneModel scene;
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"A", makeVectorLevel(2)));
  scene.loadBackgroundLevel(0, 0, dir + "paper.png");
  scene.save(dir + "old.kov");
  std::string text = readText(dir + "old.kov");
  const size_t from = text.find("<slots>"), to = text.find("</slots>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  text.erase(from, to + std::string("</slots>").size() - from);
  writeText(dir + "old.kov", text);
  TSceneModel loaded;
  loaded.load(dir + "old.kov");
  EXPECT_EQ(cellsAndCast(loaded), " pape1 pape1 | A1 A2 / cast A pape / main A");
  ASSERT_TRUE(loaded.getBackgroundLevel());
  EXPECT_EQ(toUtf8String(loaded.getBackgroundLevel()->getName()), "pape");
}

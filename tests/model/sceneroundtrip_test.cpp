// A scene saved, loaded in a fresh process and saved again gives the same
// files, and nothing the user made is lost on the way: frame letters,
// columns beyond the fixed three, status bits, the sound column's row and
// volume, and levels whose file names would collide.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "scenetestutil.h"
#include "testpaths.h"
#include "tfilestatus.h"
#include "timagereader.h"
#include "tsystem.h"

using namespace scenetest;

namespace {

// A file that can't be opened reads as an empty string, so a missing file and an empty one look
// the same here.
std::string readBytes(const TFilePath &path) {
  std::ifstream in(path.getString(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The scene file and every data file, by name.
std::map<std::string, std::string> savedFiles(const TFilePath &scenePath) {
  // Keys leave out the folder, so saves made in two different folders can be compared entry by
  // entry.
  std::map<std::string, std::string> files{{"scene", readBytes(scenePath)}};
  TFilePath data = scenePath.getParentDir() + (scenePath.getWideName() + L"_files");
  for (const TFilePath &file : TSystem::readDirectory(data))
    files[file.withoutParentDir().getString()] = readBytes(file);
  return files;
}

// Red rises and green falls with the shade, so pictures of different shades differ. The shade must
// stay within 0 to 255.
TImageP picture(int lx, int ly, int shade) {
  TRaster32P raster(lx, ly);
  raster->fill(TPixelRGBM32(shade, 255 - shade, 90, 255));
  return TImageP(new TRasterImage(raster));
}

// A raster level of `frames` flat pictures, stored as `type` files.
TXshLevel *rasterLevel(TSceneModel &scene, const std::wstring &name, int frames, const std::string &type,
                       int shade) {
  TLevelP level(new TLevel());
  for (int i = 1; i <= frames; ++i) level->setFrame(TFrameId(i), picture(6, 4, shade + 10 * i));
  TXshLevel *xl = scene.getLevelSet()->createLevelNamed(name, level);
  xl->setRaster(true);
  // The pictures exist only in memory, so the folder needn't exist. The path carries the file type
  // and, by its two dots, that a level of several frames is stored as one file per frame.
  xl->setPath(TFilePath("/nowhere") + ((frames > 1 ? "x.." : "x.") + type));
  return xl;
}

// A background, a main level, a soundtrack moved and turned down, status
// bits on the fixed columns, a child sheet and a level column beyond the
// fixed three with frame letters, and levels named "p", "p.0002" and "icon".
void buildScene(TSceneModel &scene, const TFilePath &dir) {
  writePicture(dir + "paper.png", 40, 30);
  scene.loadBackgroundLevel(0, 0, dir + "paper.png");
  TXshLevel *walk = scene.getLevelSet()->createLevelNamed(L"walk", makeVectorLevel(3));
  // Frame 2b is a frame of its own beside plain 2. A save that dropped letters would confuse the
  // two.
  walk->getLevel()->setFrame(TFrameId(2, 'b'), makeDrawing(4));
  walk->getLevel()->setPalette(scene.getPalette());  // as the scene's loaders do
  scene.setSpecialLevel(0, 1, walk);
  writeSound(dir + "drums.wav", 11025);
  scene.setSoundtrack(0, 2, dir + "drums.wav");
  TXsheet *sheet = scene.getXsheet();
  TXshSoundColumn *sound = sheet->getColumn(2)->getSoundColumn();
  sound->shiftFirstRow(3);
  sound->setVolume(0.75);
  sheet->setColumnStatus(0, TXshColumn::Off | TXshColumn::Locked);
  sheet->setColumnStatus(1, TXshColumn::FirstMark);

  // Until closeChild, getXsheet() gives the child sheet held by column 3. The pointer `sheet`
  // taken earlier still means the parent, which is filled further after the child is closed.
  scene.openChild(3);
  scene.getXsheet()->setCell(0, 0, TXshCell(TXshLevelP(walk), TFrameId(2, 'b')));
  scene.getXsheet()->setCell(1, 0, TXshCell(TXshLevelP(walk), TFrameId(3)));
  scene.closeChild();

  TXshLevelP p(rasterLevel(scene, L"p", 2, "png", 10));
  // Frame 2 of "p" and this level's only picture would both want the file p.0002.png, so the save
  // has to rename one of them.
  TXshLevelP p2(rasterLevel(scene, L"p.0002", 1, "png", 100));
  // As a bmp this level would be stored as icon.bmp, the name the scene's own icon takes in the
  // data folder.
  TXshLevelP icon(rasterLevel(scene, L"icon", 1, "bmp", 200));
  TXshLevelP letters(walk);
  const TXshCell cells[] = {{p, TFrameId(1)},      {p, TFrameId(2)},      {p2, TFrameId(1)},
                            {icon, TFrameId(1)},   {letters, TFrameId(1, 'a')},
                            {letters, TFrameId(2, 'b')}, {letters, TFrameId(2, 'b')}, {letters, TFrameId(2)}};
  // The cells fill rows 2 to 9, so cells[4], frame 1a, is at row 6, cells[6], frame 2b, at row 8
  // and cells[7], plain 2, at row 9. The checks in both tests rely on these rows.
  for (int r = 0; r < 8; ++r) sheet->setCell(r + 2, 4, cells[r]);
  sheet->setColumnStatus(4, TXshColumn::MaskMode);
}

}  // namespace

TEST(SceneRoundTrip, SaveLoadInAFreshProcessAndSaveAgainGiveTheSameFiles) {
  TFilePath dir(kovtest::makeTempDir("roundtrip"));
  TSceneModel scene;
  buildScene(scene, dir);
  // Both saves use the file name walk.kov in separate folders, so names derived from the scene's
  // name come out equal.
  TFilePath first = dir + "first" + "walk.kov";
  TSystem::mkDir(first.getParentDir());
  scene.save(first);

  // Colliding and reserved names were given names of their own.
  EXPECT_EQ(scene.getLevelByName(L"p.0002"), nullptr);
  EXPECT_NE(scene.getLevelByName(L"p_0002"), nullptr);
  EXPECT_NE(scene.getLevelByName(L"icon2"), nullptr);
  TRasterP icon;
  TImageReader::load(first.getParentDir() + "walk_files" + "icon.bmp", icon);
  ASSERT_TRUE(icon);
  // The level's own picture is 6 pixels wide, so a width of 128 shows that the scene's icon kept
  // this file name.
  EXPECT_EQ(icon->getLx(), 128);
  // Taken after the save, because saving renames the colliding levels and the loaded scene will
  // have the new names.
  std::string before = describe(scene);

  TFilePath second = dir + "second" + "walk.kov";
  TSystem::mkDir(second.getParentDir());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("KOV_ROUNDTRIP_FROM", first.getString().c_str(), 1);
    setenv("KOV_ROUNDTRIP_TO", second.getString().c_str(), 1);
    // Running the program anew drops all the memory copied by fork, so nothing cached by the first
    // save can help the second. The filter picks the one test that does the work, and the
    // environment carries its two paths.
    execl("/proc/self/exe", "test", "--gtest_filter=SceneRoundTrip.LoadsAndSavesForAnotherProcess", nullptr);
    // Reached only if execl fails. Leaving by _exit keeps the child from going on with the
    // parent's tests.
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The exit status means something only if the child ended by itself and not by a signal. A
  // failed test there gives a status other than 0.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  auto a = savedFiles(first), b = savedFiles(second);
  EXPECT_EQ(a["scene"], b["scene"]);
  // The count comes first because b[name] would add a missing name to the map, and the size check
  // after the loop would then count it.
  for (auto &[name, bytes] : a) EXPECT_TRUE(b.count(name) && b[name] == bytes) << name << " differs";
  EXPECT_EQ(a.size(), b.size());

  // What came back.
  TSceneModel loaded;
  loaded.load(first);
  TXsheet *sheet = loaded.getXsheet();
  EXPECT_EQ(sheet->getColumnStatus(0), TXshColumn::Off | TXshColumn::Locked);
  EXPECT_EQ(sheet->getColumnStatus(1), TXshColumn::FirstMark);
  ASSERT_TRUE(sheet->getColumn(2) && sheet->getColumn(2)->getSoundColumn());
  TXshSoundColumn *sound = sheet->getColumn(2)->getSoundColumn();
  EXPECT_EQ(sound->getFirstRow(), 3);
  EXPECT_EQ(sound->getVolume(), 0.75);
  EXPECT_EQ(toUtf8String(sound->getName()), "drums");
  ASSERT_TRUE(sheet->getColumn(3) && sheet->getColumn(3)->getChildColumn());
  EXPECT_EQ(sheet->getColumn(3)->getChildColumn()->getXsheet()->getCell(0, 0).getFrameId(), TFrameId(2, 'b'));
  ASSERT_TRUE(sheet->getColumn(4) && sheet->getColumn(4)->getLevelColumn());
  EXPECT_EQ(sheet->getColumnStatus(4), TXshColumn::MaskMode);
  EXPECT_EQ(sheet->getCell(6, 4).getFrameId(), TFrameId(1, 'a'));
  EXPECT_EQ(sheet->getCell(8, 4).getFrameId(), TFrameId(2, 'b'));
  EXPECT_EQ(sheet->getCell(9, 4).getFrameId(), TFrameId(2));
  // Each raster level kept its own pictures.
  for (const char *name : {"p", "p_0002", "icon2"}) {
    SCOPED_TRACE(name);
    // The renamed levels are looked up by their new names in both scenes, since the save changed
    // the names in memory too.
    TXshLevel *mine = scene.getLevelByName(toWideString(std::string(name)));
    TXshLevel *read = loaded.getLevelByName(toWideString(std::string(name)));
    ASSERT_TRUE(mine && read);
    std::ostringstream x, y;
    dumpLevel(x, mine);
    dumpLevel(y, read);
    EXPECT_EQ(x.str(), y.str());
  }
  EXPECT_EQ(describe(loaded), before);
}

// In an ordinary run the variables aren't set and the test skips itself. An exception from load or
// save fails it, which the parent sees in the exit status.
TEST(SceneRoundTrip, LoadsAndSavesForAnotherProcess) {
  const char *from = std::getenv("KOV_ROUNDTRIP_FROM");
  const char *to = std::getenv("KOV_ROUNDTRIP_TO");
  if (!from || !to) GTEST_SKIP() << "run by SaveLoadInAFreshProcessAndSaveAgainGiveTheSameFiles";
  TSceneModel scene;
  scene.load(TFilePath(from));
  scene.save(TFilePath(to));
}

TEST(SceneRoundTrip, RebuildingTheLayoutKeepsWhatTheUserMade) {
  TFilePath dir(kovtest::makeTempDir("layout"));
  TSceneModel scene;
  buildScene(scene, dir);
  TXsheet *sheet = scene.getXsheet();
  sheet->setColumnStatus(2, TXshColumn::Off);
  sheet->getColumn(1)->setName(L"hero");
  PegbarKeyframe key;
  key.m_values[PegbarKeyframe::X] = 4;
  // The key is on column 4, which the new main level doesn't touch, so X must still be 4 at row 2
  // after the rebuild.
  sheet->getPegbar(TPegbarId::getColumnId(4))->setKeyframe(2, key);
  // The child sheet is kept as text, so the comparison holds even if the rebuild were to make new
  // column objects.
  std::ostringstream extra;
  dumpSheet(extra, sheet->getColumn(3)->getChildColumn()->getXsheet(), 0);

  // A new main level rebuilds the layout.
  scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"run", makeVectorLevel(2)));
  // Column 4 is read below, so at least five columns must be left before going on.
  ASSERT_GE(sheet->getColumnCount(), 5);
  EXPECT_EQ(sheet->getColumnStatus(0), TXshColumn::Off | TXshColumn::Locked);
  EXPECT_EQ(sheet->getColumnStatus(2), TXshColumn::Off);
  // The column is fetched again from the sheet, so these checks see what the rebuilt layout holds.
  TXshSoundColumn *sound = sheet->getColumn(2)->getSoundColumn();
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->getFirstRow(), 3);
  EXPECT_EQ(sound->getVolume(), 0.75);
  // The replaced main column goes with its level; the others stay.
  EXPECT_EQ(toUtf8String(sheet->getCell(0, 1).getLevel()->getName()), "run");
  ASSERT_TRUE(sheet->getColumn(3)->getChildColumn());
  std::ostringstream again;
  dumpSheet(again, sheet->getColumn(3)->getChildColumn()->getXsheet(), 0);
  EXPECT_EQ(again.str(), extra.str());
  EXPECT_EQ(sheet->getCell(6, 4).getFrameId(), TFrameId(1, 'a'));
  EXPECT_EQ(sheet->getColumnStatus(4), TXshColumn::MaskMode);
  EXPECT_EQ(sheet->getPegbarValue(TPegbarId::getColumnId(4), PegbarKeyframe::X, 2), 4.0);
  EXPECT_NE(scene.getLevelByName(L"p"), nullptr);
}

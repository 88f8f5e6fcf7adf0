// Loading files into the open scene, per kind of file, and undoing it.
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>

#include "appquestions.h"
#include "apptest.h"
#include "iomanager.h"
#include "levelset.h"
#include "tapplication.h"
#include "timagewriter.h"
#include "tlevel.h"
#include "tmessage.h"
#include "tobserverregistry.h"
#include "tpegbarimp.h"
#include "traster.h"
#include "trasterimage.h"
#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "tsoundtrackwriter.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "txshsoundcolumn.h"
#include "../model/scenetestutil.h"
#include "../tools/undostate.h"

namespace {

int g_answer = TMessage::No;
std::vector<std::string> g_asked;

struct Files : ::testing::Test {
  TFilePath root, dir;
  void SetUp() override {
    root = apptest::makeRoot(false);
    dir = root + "work";
    AppQuestions::setAsker([](const std::string &key, const TMessage::ArgList &, bool) {
      g_asked.push_back(key);
      // Files dropped meanwhile are refused while the box is open.
      EXPECT_FALSE(IoManager::instance()->loadLevel(TFilePath("/x/y.pli")));
      return g_answer;
    });
    TSceneModel::setQuestion([](const std::string &key) {
      g_asked.push_back(key);
      return g_answer;
    });
    g_asked.clear();
    TApplication::instance()->resetScene();
    apptest::takeMessages();
  }
  void TearDown() override {
    AppQuestions::setAsker(nullptr);
    TSceneModel::setQuestion(nullptr);
  }
  TSceneModel &scene() { return TApplication::instance()->getScene(); }

  // A vector level file (saved with a scene).
  TFilePath vectorFile() {
    TSceneModel source;
    TLevelP level(new TLevel());
    TVectorImage *image = new TVectorImage();
    TStroke *stroke = new TStroke(std::vector<TThickPoint>{{0, 0, 1}, {5, 10, 2}, {10, 0, 1}});
    stroke->setStyle(22);
    image->addStroke(stroke, false);
    level->setFrame(TFrameId(1), TImageP(image));
    source.getLevelSet()->createLevelNamed(L"walk", level);
    source.save(dir + "src.kov");
    return dir + "src_files" + "walk.pli";
  }
  TFilePath rasterFile() {
    TRaster32P ras(8, 8);
    ras->fill(TPixelRGBM32(200, 30, 30, 255));
    TImageWriter::save(dir + "bg.png", TRasterP(ras));
    return dir + "bg.png";
  }
  TFilePath soundFile() {
    TSoundTrackP track = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 3000);
    TSoundTrackWriter::save(dir + "a.wav", track);
    return dir + "a.wav";
  }
};

TEST_F(Files, EachKindGoesToItsSlotAndUndoTakesOnlyItOut) {
  // The main level first, then a background raster: undoing the raster
  // leaves the main level in its column.
  TFilePath pli = vectorFile(), png = rasterFile(), wav = soundFile();
  ASSERT_TRUE(IoManager::instance()->loadLevel(pli));
  TXshLevel *main = scene().getMainLevel();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(TObserverRegistry::instance()->isSceneModified());
  g_answer = TMessage::No;
  ASSERT_TRUE(IoManager::instance()->loadLevel(png));
  EXPECT_EQ(g_asked, std::vector<std::string>{"Q_Vectorize_%1"});
  ASSERT_NE(scene().getBackgroundLevel(), nullptr);
  ASSERT_TRUE(IoManager::instance()->loadLevel(wav));
  ASSERT_NE(scene().getSoundtrack(), nullptr);

  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(scene().getSoundtrack(), nullptr);
  EXPECT_NE(scene().getBackgroundLevel(), nullptr);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(scene().getBackgroundLevel(), nullptr);
  EXPECT_EQ(scene().getMainLevel(), main);
  EXPECT_EQ(scene().getLevelSet()->getLevelCount(), 1);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_NE(scene().getBackgroundLevel(), nullptr);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(scene().getMainLevel(), nullptr);
  EXPECT_EQ(scene().getLevelSet()->getLevelCount(), 0);
}

// A sound dropped (on the viewer, the sheet or the cast: each loads it
// here) keeps the cells the user put into the fixed columns, and one undo
// gives the scene back as it was, column keys included, also after a
// rebuild of the layout (as a drawing's, whose undo leaves the rebuilt
// columns); its redo loads it again as before.
TEST_F(Files, ASoundLoadKeepsTheUsersCellsAndItsUndoGivesTheSceneBack) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> bCells;  // (row, column) of B1
    int copiedColumn;                         // A2 copied to row 0 there
    bool rebuilt;                             // the layout rebuilt after each load
  };
  const Case cases[] = {
      {"B in the main column", {{0, 1}}, 4, false},
      {"B in column 2", {{0, 2}, {1, 2}}, 5, false},
      {"B in the main column, rebuilt", {{0, 1}}, 4, true},
      {"B in column 2, rebuilt", {{0, 2}, {1, 2}}, 5, true},
      {"no user cell in the fixed columns, B kept in the cast", {}, 4, false},
  };
  const auto rebuild = [&](const Case &c) {
    if (!c.rebuilt) return;
    const std::string once = scenetest::describe(scene());
    scene().updateLayout();
    EXPECT_EQ(scenetest::describe(scene()), once);
  };
  TFilePath wav = soundFile();
  TSoundTrackWriter::save(dir + "b.wav", TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 2000));
  g_answer = TMessage::Yes;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TApplication::instance()->resetScene();
    TUndoManager::manager()->reset();
    scene().setSpecialLevel(0, 1, scene().getLevelSet()->createLevelNamed(L"A", scenetest::makeVectorLevel(2)));
    TXsheet *root = scene().getXsheet();
    TXshLevelP a(scene().getMainLevel()), b(scene().createLevel());
    b->getLevel()->setFrame(TFrameId(1), scenetest::makeDrawing(3));
    for (const auto &[row, col] : c.bCells) root->setCell(row, col, TXshCell(b, TFrameId(1)));
    root->setCell(0, c.copiedColumn, TXshCell(a, TFrameId(2)));
    root->getPegbar(TPegbarId::getColumnId(3))->setKeyframe(2, PegbarKeyframe{{1, 2, 3}});
    const std::string before = scenetest::describe(scene());

    ASSERT_TRUE(IoManager::instance()->loadLevel(wav));
    const std::string loaded = scenetest::describe(scene());
    rebuild(c);
    ASSERT_TRUE(IoManager::instance()->loadLevel(dir + "b.wav"));
    const std::string replaced = scenetest::describe(scene());
    rebuild(c);
    ASSERT_EQ(scene().getSoundtrack()->getSampleCount(), 2000);
    for (const auto &[row, col] : c.bCells) EXPECT_EQ(root->getCell(row, col).getLevel(), b.getPointer());
    EXPECT_EQ(root->getCell(0, c.copiedColumn).getLevel(), a.getPointer());
    EXPECT_EQ(root->getCell(1, 1).getLevel(), a.getPointer());

    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(scenetest::describe(scene()), loaded);
    rebuild(c);
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(scenetest::describe(scene()), before);
    EXPECT_EQ(scene().getSoundtrack(), nullptr);
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(scenetest::describe(scene()), loaded);
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(scenetest::describe(scene()), replaced);
  }
  g_answer = TMessage::No;
}

// A file loaded over the slot's level or the soundtrack (at the root, and
// into a child sheet beside the root's), the replace question answered yes,
// then undone: its redo loads it again without asking, whatever the answer
// would be, and leaves nothing more to redo.
TEST_F(Files, TheRedoOfALoadOverAnotherAsksNothing) {
  struct Case {
    const char *what;
    TFilePath first, second;
    bool inChild;
  };
  TFilePath pli = vectorFile(), png = rasterFile();
  soundFile();
  TSoundTrackWriter::save(dir + "b.wav", TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 2000));
  TSceneModel other;
  other.getLevelSet()->createLevelNamed(L"run", scenetest::makeVectorLevel(2));
  other.save(dir + "other.kov");
  scenetest::writePicture(dir + "bg2.png", 6, 6);
  const Case cases[] = {{"a main level over another", pli, dir + "other_files" + "run.pli", false},
                        {"a background over another", png, dir + "bg2.png", false},
                        {"a sound over the soundtrack", dir + "a.wav", dir + "b.wav", false},
                        {"a sound into a child sheet", dir + "a.wav", dir + "b.wav", true}};
  // The vectorize question is answered no: the pictures stay backgrounds.
  AppQuestions::setAsker([](const std::string &key, const TMessage::ArgList &, bool) {
    return key == "Q_Vectorize_%1" ? int(TMessage::No) : g_answer;
  });
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TApplication::instance()->resetScene();
    g_answer = TMessage::Yes;
    ASSERT_TRUE(IoManager::instance()->loadLevel(c.first));
    if (c.inChild) scene().openChild(3);
    TUndoManager::manager()->reset();
    g_asked.clear();
    ASSERT_TRUE(IoManager::instance()->loadLevel(c.second));
    ASSERT_EQ(g_asked.size(), 1u);
    const std::string loaded = scenetest::describe(scene());
    for (const int answer : {TMessage::No, TMessage::Yes}) {
      ASSERT_TRUE(TUndoManager::manager()->undo());
      ASSERT_NE(scenetest::describe(scene()), loaded);
      g_answer = answer;
      g_asked.clear();
      ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_EQ(g_asked, std::vector<std::string>{}) << "answered " << answer;
      EXPECT_EQ(scenetest::describe(scene()), loaded) << "answered " << answer;
      EXPECT_FALSE(TUndoManager::manager()->redo());
    }
  }
  TApplication::instance()->resetScene();
  TUndoManager::manager()->reset();
  g_answer = TMessage::No;
}

TEST_F(Files, CancelUnknownKindsAndDeclinedReplacesAddNoRecord) {
  TFilePath pli = vectorFile(), png = rasterFile();
  g_answer = TMessage::Cancel;
  EXPECT_FALSE(IoManager::instance()->loadLevel(png));
  apptest::writeText(dir + "notes.txt", "x");
  EXPECT_FALSE(IoManager::instance()->loadLevel(dir + "notes.txt"));
  ASSERT_TRUE(IoManager::instance()->loadLevel(pli));
  TUndoManager::manager()->reset();
  TObserverRegistry::instance()->setSceneModified(false);
  g_asked.clear();
  g_answer = TMessage::No;  // keep the main level
  EXPECT_FALSE(IoManager::instance()->loadLevel(pli));
  EXPECT_EQ(g_asked, std::vector<std::string>{"Q_ReplaceMainLevel"});
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_FALSE(TObserverRegistry::instance()->isSceneModified());
}

TEST_F(Files, AFailingLoadIsReportedWithoutARecord) {
  apptest::writeText(dir + "broken.wav", "RIFF");
  EXPECT_FALSE(IoManager::instance()->loadLevel(dir + "broken.wav"));
  EXPECT_EQ(apptest::takeMessageKeys(), std::vector<std::string>{"E_Loading_%1_%2"});
  EXPECT_FALSE(TUndoManager::manager()->undo());
}

// Damaged pictures as a cut download or a broken writer leave them: the
// bytes of a real picture cut or spoilt, or a header declaring a huge size.
std::uint32_t crc32(const std::string &bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void putBigEndian32(std::string &bytes, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(v >> (24 - 8 * i));
}

void putLittleEndian(std::string &bytes, size_t at, std::uint32_t v, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = char(v >> (8 * i));
}

// A noisy picture (it packs poorly: its files are several kilobytes) saved
// in the type's format; its bytes.
std::string noisePicture(const TFilePath &dir, const std::string &type) {
  TRaster32P ras(64, 64);
  std::uint32_t x = 99;
  for (int y = 0; y < 64; ++y)
    for (int i = 0; i < 64; ++i) {
      x = x * 1664525u + 1013904223u;
      ras->pixels(y)[i] = TPixelRGBM32(x >> 24, x >> 16, x >> 8, 255);
    }
  TFilePath path = dir + ("noise." + type);
  TImageWriter::save(path, TRasterP(ras));
  return apptest::readText(path);
}

// A sound file of 16-bit samples whose header reads: `channels` channels
// at `rate` samples a second.
std::string wav(int channels, std::uint32_t rate) {
  std::string data(size_t(channels) * 2 * 100, '\0');
  std::string b = "RIFF....WAVEfmt " + std::string(20, '\0') + "data....";
  putLittleEndian(b, 4, std::uint32_t(b.size() - 8 + data.size()), 4);
  putLittleEndian(b, 16, 16, 4);
  putLittleEndian(b, 20, 1, 2);  // PCM
  putLittleEndian(b, 22, std::uint32_t(channels), 2);
  putLittleEndian(b, 24, rate, 4);
  putLittleEndian(b, 28, rate * std::uint32_t(channels) * 2, 4);
  putLittleEndian(b, 32, std::uint32_t(channels) * 2, 2);
  putLittleEndian(b, 34, 16, 2);
  putLittleEndian(b, 40, std::uint32_t(data.size()), 4);
  return b + data;
}

// A file whose start its reader refuses is refused before any question, and
// so is one damaged past its header: its first frame is read first.
TEST_F(Files, ADamagedFileIsReportedWithoutARecordAndWithoutAQuestion) {
  TFilePath png = rasterFile();
  std::string bytes = apptest::readText(png);
  apptest::writeText(dir + "cut.png", bytes.substr(0, 45));  // its header and no pixels
  apptest::writeText(dir + "cut40.png", bytes.substr(0, 40));
  apptest::writeText(dir + "junk.png", bytes.substr(0, 33) + std::string(3000, 'x'));
  apptest::writeText(dir + "damaged.png", "not a picture");
  apptest::writeText(dir + "damaged.jpg", "not a picture either");
  apptest::writeText(dir + "damaged.wav", "RIFF....WAVEjunk");
  // A sound whose header reads in a format refused: asking to replace the
  // soundtrack first would be asking in vain.
  apptest::writeText(dir + "nine.wav", wav(9, 8000));
  std::string noisePng = noisePicture(dir, "png"), noiseTif = noisePicture(dir, "tif");
  ASSERT_GT(noisePng.size(), 6000u);
  apptest::writeText(dir + "download.png", noisePng.substr(0, 3000));
  apptest::writeText(dir + "half.png", noisePng.substr(0, noisePng.size() / 2));
  apptest::writeText(dir + "half.tif", noiseTif.substr(0, noiseTif.size() / 2));
  apptest::writeText(dir + "four.tif", noiseTif.substr(0, 4));
  // Headers declaring 60000 x 60000 pixels.
  std::string huge = noisePng;
  putBigEndian32(huge, 16, 60000), putBigEndian32(huge, 20, 60000);
  putBigEndian32(huge, 29, crc32(huge.substr(12, 17)));
  apptest::writeText(dir + "huge.png", huge);
  huge = noisePicture(dir, "bmp");
  putLittleEndian(huge, 18, 60000, 4), putLittleEndian(huge, 22, 60000, 4);
  apptest::writeText(dir + "huge.bmp", huge);
  huge = noisePicture(dir, "tga");
  putLittleEndian(huge, 12, 60000, 2), putLittleEndian(huge, 14, 60000, 2);
  apptest::writeText(dir + "huge.tga", huge);
  huge = noisePicture(dir, "jpg");
  size_t frame = huge.find("\xff\xc0");
  ASSERT_NE(frame, std::string::npos);
  huge[frame + 5] = huge[frame + 7] = char(0xea), huge[frame + 6] = huge[frame + 8] = char(0x60);
  apptest::writeText(dir + "huge.jpg", huge);

  scene().loadBackgroundLevel(0, 0, png);
  TLevelP level(new TLevel());
  level->setFrame(TFrameId(1), TImageP(new TVectorImage()));
  scene().setSpecialLevel(0, 1, scene().getLevelSet()->createLevelNamed(L"main", level));
  ASSERT_TRUE(IoManager::instance()->loadLevel(soundFile()));
  TUndoManager::manager()->reset();
  TXshLevel *background = scene().getBackgroundLevel();
  TXshLevel *main = scene().getMainLevel();
  TSoundTrack *sound = scene().getSoundtrack();
  ASSERT_NE(sound, nullptr);
  for (const char *name : {"damaged.png", "damaged.jpg", "damaged.wav", "nine.wav", "missing.png", "cut.png", "cut40.png",
                           "junk.png", "download.png", "half.png", "half.tif", "four.tif", "huge.png", "huge.bmp",
                           "huge.tga", "huge.jpg"}) {
    for (int answer : {TMessage::Yes, TMessage::No}) {
      SCOPED_TRACE(std::string(name) + (answer == TMessage::Yes ? " yes" : " no"));
      TObserverRegistry::instance()->setSceneModified(false);
      apptest::takeMessages();
      g_asked.clear();
      g_answer = answer;
      EXPECT_FALSE(IoManager::instance()->loadLevel(dir + name));
      EXPECT_EQ(g_asked, std::vector<std::string>{});
      std::vector<std::string> messages = apptest::takeMessages();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].rfind("E_Loading_%1_%2\t", 0), 0u) << messages[0];
      EXPECT_NE(messages[0].find(name), std::string::npos) << messages[0];
      EXPECT_FALSE(TUndoManager::manager()->undo());
      EXPECT_FALSE(TObserverRegistry::instance()->isSceneModified());
      EXPECT_EQ(scene().getBackgroundLevel(), background);
      EXPECT_EQ(scene().getMainLevel(), main);
      EXPECT_EQ(scene().getSoundtrack(), sound);
    }
  }
}

// A sound loaded over the soundtrack, and one loaded into a child sheet
// (in its empty column 3, and after its last column when that one holds
// cells): each undo gives back the sheet before it, the soundtrack replaced
// in the slot and its column; each redo loads the sound again.
TEST_F(Files, TheUndoOfASoundLoadedOverAnotherOrIntoAChildSheetGivesBackTheSheetBefore) {
  TFilePath first = soundFile();
  TSoundTrackP longer = TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 9000);
  TSoundTrackWriter::save(dir + "b.wav", longer);
  // The sound columns of the current sheet: index and sample count.
  auto sounds = [&] {
    std::string out;
    TXsheet *sheet = scene().getXsheet();
    for (int c = 0; c < sheet->getColumnCount(); ++c)
      if (TXshSoundColumn *sound = sheet->getColumn(c) ? sheet->getColumn(c)->getSoundColumn() : nullptr)
        out += " " + std::to_string(c) + ":" + std::to_string(sound->getSoundTrack()->getSampleCount());
    return out;
  };
  g_answer = TMessage::Yes;
  struct Case {
    const char *what;
    int childColumns;  // -1: at the root, over the soundtrack
  };
  for (const Case &c : {Case{"over the soundtrack", -1}, Case{"into a child sheet", 0},
                        Case{"after a child sheet's cells", 3}}) {
    SCOPED_TRACE(c.what);
    TApplication::instance()->resetScene();
    if (c.childColumns < 0) {
      ASSERT_TRUE(IoManager::instance()->loadLevel(first));
    } else {
      scene().openChild(3);
      TLevelP level(new TLevel());
      level->setFrame(TFrameId(1), TImageP(new TVectorImage()));
      TXshLevel *cells = scene().getLevelSet()->createLevelNamed(L"cel", level);
      for (int k = 0; k < c.childColumns; ++k) scene().getXsheet()->setCell(0, k, TXshCell(cells, TFrameId(1)));
    }
    TUndoManager::manager()->reset();
    TSoundTrack *slot = scene().getSoundtrack();
    const std::string before = sounds();
    ASSERT_TRUE(IoManager::instance()->loadLevel(dir + "b.wav"));
    const std::string after = sounds();
    ASSERT_NE(after, before);
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(TUndoManager::manager()->undo());
      EXPECT_EQ(sounds(), before);
      EXPECT_EQ(scene().getSoundtrack(), slot);
      ASSERT_TRUE(TUndoManager::manager()->redo());
      EXPECT_EQ(sounds(), after);
    }
  }
  TApplication::instance()->resetScene();
  TUndoManager::manager()->reset();
}

// A sound loaded into a child sheet: into its empty column 2 (the columns
// change alone, which makes a record all the same), after its cells with
// a key on an empty column past them, and so again where empty columns
// came after the cells before the redo. It takes one place, the same at
// its redo, and no key moves through the load, its undo and its redo.
TEST_F(Files, ASoundLoadedIntoAChildSheetTakesOnePlaceAndMovesNoKey) {
  soundFile();
  struct Case {
    const char *what;
    int cellColumns, emptyColumns;  // columns 0.. with a cell, then empty ones
    bool emptiedBeforeTheRedo;      // three empty columns after the cells
    const char *sounds;
  };
  const Case cases[] = {{"into its empty column 2", 0, 3, false, " 2"},
                        {"after its cells", 3, 0, false, " 3"},
                        {"after its cells, empty columns after them at the redo", 3, 0, true, " 3"}};
  g_answer = TMessage::Yes;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TApplication::instance()->resetScene();
    scene().openChild(3);
    TXsheet *sheet = scene().getXsheet();
    TLevelP level(new TLevel());
    level->setFrame(TFrameId(1), TImageP(new TVectorImage()));
    TXshLevelP cel(scene().getLevelSet()->createLevelNamed(L"cel", level));
    // Empty columns as the sheet leaves them: a cell set and cleared.
    auto empty = [&](int from, int to) {
      for (int k = from; k < to; ++k) {
        sheet->setCell(0, k, TXshCell(cel, TFrameId(1)));
        sheet->clearCells(0, k, 1);
      }
    };
    for (int k = 0; k < c.cellColumns; ++k) sheet->setCell(0, k, TXshCell(cel, TFrameId(1)));
    empty(c.cellColumns, c.cellColumns + c.emptyColumns);
    sheet->getPegbar(TPegbarId::getColumnId(5))->setKeyframe(2, PegbarKeyframe{{1, 2, 3}});
    // The sound columns and the keyed column pegbars of the sheet.
    auto state = [&] {
      std::string out;
      for (int k = 0; k < sheet->getColumnCount(); ++k)
        if (sheet->getColumn(k) && sheet->getColumn(k)->getSoundColumn()) out += " " + std::to_string(k);
      out += " keys";
      for (int k = 0; k < 9; ++k)
        if (TPegbarImp *pegbar = sheet->findPegbar(TPegbarId::getColumnId(k)))
          if (pegbar->isKeyframe(2)) out += " " + std::to_string(k);
      return out;
    };
    TUndoManager::manager()->reset();
    const std::string before = state();
    ASSERT_EQ(before, " keys 5");
    ASSERT_TRUE(IoManager::instance()->loadLevel(dir + "a.wav"));
    const std::string after = state();
    EXPECT_EQ(after, std::string(c.sounds) + " keys 5");
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(state(), before);
    if (c.emptiedBeforeTheRedo) empty(c.cellColumns, c.cellColumns + 3);
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(state(), after);
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(state(), before);
  }
  TApplication::instance()->resetScene();
  TUndoManager::manager()->reset();
  g_answer = TMessage::No;
}

// The undo of a sound load gives back the scene before it: a level the
// cast got after the load (as the undo of a stroke in an empty column keeps
// its level, of one empty drawing, for the stroke's redo) goes with its
// cell, at the root and in a child sheet; the redo gives back the load's
// own result.
TEST_F(Files, TheUndoOfASoundLoadGivesBackTheSceneBeforeItWithItsSheets) {
  TFilePath wav = soundFile();
  for (const bool inChild : {false, true}) {
    SCOPED_TRACE(inChild ? "in a child sheet" : "at the root");
    TApplication::instance()->resetScene();
    if (inChild) scene().openChild(3);
    TUndoManager::manager()->reset();
    const std::string before = scenetest::describe(scene());
    ASSERT_TRUE(IoManager::instance()->loadLevel(wav));
    const std::string loaded = scenetest::describe(scene());
    TLevelP level(new TLevel());
    level->setFrame(TFrameId(1), TImageP(new TVectorImage()));
    TXshLevel *kept = scene().getLevelSet()->createLevelNamed(L"A", level);
    scene().getXsheet()->setCell(1, 1, TXshCell(TXshLevelP(kept), TFrameId(1)));
    ASSERT_TRUE(TUndoManager::manager()->undo());
    EXPECT_EQ(scenetest::describe(scene()), before);
    EXPECT_EQ(scene().getSoundtrack(), nullptr);
    ASSERT_TRUE(TUndoManager::manager()->redo());
    EXPECT_EQ(scenetest::describe(scene()), loaded);
  }
  TApplication::instance()->resetScene();
  TUndoManager::manager()->reset();
}

// A sound, a level file and a scene file loaded (at the root, in a child
// sheet) and undone, then the file replaced by another of its kind or
// removed: the redo gives back what the load gave, reading nothing and
// saying nothing.
TEST_F(Files, TheRedoOfALoadGivesBackWhatItLoadedWhateverBecameOfItsFile) {
  // The file of a kind, its content by `frames`.
  const auto sound = [&](int frames) {
    scenetest::writeSound(dir + "beat.wav", 1000 * frames);
    return dir + "beat.wav";
  };
  const auto level = [&](int frames) {
    TSceneModel source;
    source.getLevelSet()->createLevelNamed(L"walk", scenetest::makeVectorLevel(frames));
    source.save(dir + "walk.kov");
    return dir + "walk_files" + "walk.pli";
  };
  const auto sceneFile = [&](int frames) {
    level(frames);
    return dir + "walk.kov";
  };
  const std::pair<const char *, std::function<TFilePath(int)>> kinds[] = {
      {"a sound", sound}, {"a level file", level}, {"a scene file", sceneFile}};
  g_answer = TMessage::Yes;
  for (const auto &[kind, write] : kinds)
    for (const bool inChild : {false, true})
      for (const bool removed : {false, true}) {
        SCOPED_TRACE(std::string(kind) + (inChild ? " in a child sheet" : " at the root") +
                     (removed ? ", the file removed" : ", the file replaced"));
        TApplication::instance()->resetScene();
        if (inChild) scene().openChild(3);
        TUndoManager::manager()->reset();
        const TFilePath path = write(2);
        ASSERT_TRUE(IoManager::instance()->loadLevel(path));
        const std::string loaded = scenetest::describe(scene());
        ASSERT_TRUE(TUndoManager::manager()->undo());
        if (removed)
          std::filesystem::remove(std::filesystem::path(path.getWideString()));
        else
          write(3);
        apptest::takeMessages();
        ASSERT_TRUE(TUndoManager::manager()->redo());
        EXPECT_EQ(scenetest::describe(scene()), loaded);
        EXPECT_EQ(apptest::takeMessages(), std::vector<std::string>{});
        ASSERT_TRUE(TUndoManager::manager()->undo());
        ASSERT_TRUE(TUndoManager::manager()->redo());
        EXPECT_EQ(scenetest::describe(scene()), loaded);
      }
  TApplication::instance()->resetScene();
  TUndoManager::manager()->reset();
  g_answer = TMessage::No;
}

// A sound loaded over another, both undone, the first redone and rows cut
// from its column in place: the second's redo and undo give back what the
// loads gave, the first's column as it loaded it (the records keep copies).
TEST_F(Files, TheUndoOfASoundLoadedOverAnotherGivesBackTheFirstAsItLoaded) {
  soundFile();
  TSoundTrackWriter::save(dir + "b.wav", TSoundTrack::create(TXshSoundColumn::getSoundFormat(), 9000));
  g_answer = TMessage::Yes;
  TUndoManager::manager()->reset();
  ASSERT_TRUE(IoManager::instance()->loadLevel(dir + "a.wav"));
  const std::string first = scenetest::describe(scene());
  ASSERT_TRUE(IoManager::instance()->loadLevel(dir + "b.wav"));
  const std::string second = scenetest::describe(scene());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->undo());
  ASSERT_TRUE(TUndoManager::manager()->redo());
  TXsheet *sheet = scene().getXsheet();
  ASSERT_TRUE(sheet->getColumn(2) && sheet->getColumn(2)->getSoundColumn());
  const int rows = sheet->getColumn(2)->getSoundColumn()->getRowCount();
  ASSERT_GT(rows, 2);
  sheet->getColumn(2)->getSoundColumn()->cutSoundTrack(1, 1);
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(scenetest::describe(scene()), second);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(scenetest::describe(scene()), first);
  EXPECT_EQ(sheet->getColumn(2)->getSoundColumn()->getRowCount(), rows);
  TApplication::instance()->resetScene();
  TUndoManager::manager()->reset();
  g_answer = TMessage::No;
}

// A level file (the main level), a picture (the background) and a sound
// loaded while a sub-sheet is open, into an empty scene and into one whose
// root shows a main level A in rows 1 and 2 and whose sub-sheet shows A2:
// the load leaves the sub-sheet open with its cells and lays the root out
// at once, as the same load at the root does (a sound goes into the
// sub-sheet); nothing is left for a later rebuild of the root, and every
// sheet's frame count is a recount. A level loaded so is said to have gone
// into the top sheet. Undo and redo give back each side exactly.
TEST_F(Files, ALoadWithASubSheetOpenLaysTheRootOutAtOnceAsAtTheRoot) {
  TSceneModel source;
  source.getLevelSet()->createLevelNamed(L"fish", scenetest::makeVectorLevel(3));
  source.save(dir + "fish.kov");
  struct Case {
    const char *what;
    TFilePath file;
    const char *told;  // the message of a load in the sub-sheet, "" none
    bool asAtTheRoot;  // the scene after it is the one a load at the root leaves
  };
  const Case cases[] = {{"a level file", dir + "fish_files" + "fish.pli", "I_MainLevelInTopSheet_%1\tfish", true},
                        {"a picture", rasterFile(), "I_BackgroundInTopSheet_%1\tbg", true},
                        {"a sound", soundFile(), "", false}};
  AppQuestions::setAsker([](const std::string &key, const TMessage::ArgList &, bool) {
    return key == "Q_Vectorize_%1" ? int(TMessage::No) : int(TMessage::Yes);
  });
  g_answer = TMessage::Yes;
  auto state = [&] { return scenetest::describe(scene()) + undotest::sceneState(); };
  // The scene to start from, the sub-sheet of column 4 open.
  auto start = [&](bool withA) {
    TApplication::instance()->resetScene();
    TUndoManager::manager()->reset();
    TXshLevelP a;
    if (withA) {
      scene().setSpecialLevel(0, 1, scene().getLevelSet()->createLevelNamed(L"A", scenetest::makeVectorLevel(2)));
      a = scene().getMainLevel();
    }
    scene().openChild(3);
    if (a) scene().getXsheet()->setCell(0, 1, TXshCell(a, TFrameId(2)));
    scene().updateFrameCounts();
    apptest::takeMessages();
  };
  for (const Case &c : cases)
    for (const bool withA : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (withA ? " over A" : " into an empty scene"));
      start(withA);
      scene().closeChild();
      ASSERT_TRUE(IoManager::instance()->loadLevel(c.file));
      EXPECT_EQ(apptest::takeMessages(), std::vector<std::string>{}) << "at the root";
      const std::string atTheRoot = scenetest::describe(scene());

      start(withA);
      const std::string before = state();
      ASSERT_TRUE(IoManager::instance()->loadLevel(c.file));
      EXPECT_EQ(scene().getChildDepth(), 1);
      EXPECT_EQ(apptest::takeMessages(), *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
      const std::string loaded = state();
      EXPECT_EQ(scenetest::leftForARebuild(scene()), "");
      for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(TUndoManager::manager()->undo());
        EXPECT_TRUE(state() == before) << "undo " << round << ": " << undotest::firstDifference(before, state());
        EXPECT_EQ(scenetest::staleFrameCount(scene()), "") << "undo " << round;
        ASSERT_TRUE(TUndoManager::manager()->redo());
        EXPECT_TRUE(state() == loaded) << "redo " << round << ": " << undotest::firstDifference(loaded, state());
        EXPECT_EQ(scenetest::leftForARebuild(scene()), "") << "redo " << round;
      }
      EXPECT_EQ(apptest::takeMessages(), std::vector<std::string>{}) << "undone and redone";
      scene().closeChild();
      if (c.asAtTheRoot) EXPECT_EQ(scenetest::describe(scene()), atTheRoot);
    }
  TApplication::instance()->resetScene();
  TUndoManager::manager()->reset();
  g_answer = TMessage::No;
}

TEST_F(Files, ExposingALevelByNameFillsRowsAndUndoRemovesThem) {
  TLevelP level(new TLevel());
  for (int i = 1; i <= 12; ++i) level->setFrame(TFrameId(i), TImageP(new TVectorImage()));
  scene().getLevelSet()->createLevelNamed(L"run", level);
  IoManager::instance()->loadLevelByName(5, 4, L"run");
  TXsheet *sheet = scene().getXsheet();
  EXPECT_EQ(sheet->getCell(5, 4).getFrameId(), TFrameId(1));
  EXPECT_EQ(sheet->getCell(16, 4).getFrameId(), TFrameId(12));
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_TRUE(sheet->getCell(5, 4).isEmpty());
  IoManager::instance()->loadLevelByName(0, 4, L"nobody");
  EXPECT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(sheet->getCell(16, 4).getFrameId(), TFrameId(12));
}

}  // namespace

// A level file loaded over the scenes a user has (none, a main level timed
// with holds and numbered with gaps, a background, a level of the cast in
// another column) as a drop loads it: its undo gives the whole scene back
// (cells, cast, palette with the styles a level's drawings added, slots,
// the main level without the drawings the layout added for a longer
// background) and its redo the load's own result, the level under the
// same name.
TEST_F(Files, TheUndoOfALevelLoadGivesTheSceneBackAndItsRedoTheLoadsResult) {
  TFilePath pli = vectorFile(), png = rasterFile();
  TSceneModel other;
  other.getLevelSet()->createLevelNamed(L"run", scenetest::makeVectorLevel(2));
  other.save(dir + "other.kov");
  const TFilePath run = dir + "other_files" + "run.pli";
  // A background of nine pictures: the layout gives a shorter main level
  // empty drawings up to its length.
  for (int f = 1; f <= 9; ++f) scenetest::writePicture(dir + ("seq.000" + std::to_string(f) + ".png"), 6, 6);
  const TFilePath seq = dir + "seq..png";
  // A level saved with its palette: the load adds the styles its drawings
  // use to the page "colors".
  TSceneModel painter;
  TLevelP painted = scenetest::makeVectorLevel(2);
  painted->setPalette(painter.getPalette());
  painter.getLevelSet()->createLevelNamed(L"paint", painted);
  painter.save(dir + "painter.kov");
  const TFilePath paint = dir + "painter_files" + "paint.pli";
  enum Start { Empty, Timed, WithBackground, CastInColumn3 };
  AppQuestions::setAsker([](const std::string &, const TMessage::ArgList &, bool) { return int(TMessage::No); });
  g_answer = TMessage::Yes;
  // The scene with the palette by its pages (an undone style leaves its
  // page, its id stays taken).
  auto slots = [&] {
    TXshLevel *bg = scene().getBackgroundLevel(), *main = scene().getMainLevel();
    std::string state = "slots " + (bg ? toUtf8String(bg->getName()) : std::string("-")) + " " +
                        (main ? toUtf8String(main->getName()) : std::string("-")) + "\n";
    TVectorPalette *palette = scene().getPalette();
    for (int p = 0; p < palette->getPageCount(); ++p) {
      state += palette->getPageName(p) + ":";
      for (int i = 0; i < palette->getPageStyleCount(p); ++i) {
        const int id = palette->getStyleId(p, i);
        const TPixelRGBM32 c = palette->getStyle(id)->getMainColor();
        state += " " + std::to_string(id) + "/" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                 std::to_string(c.b);
      }
      state += "\n";
    }
    std::string described = scenetest::describe(scene());
    const size_t line = described.find("\npalette ") + 1;
    described.erase(line, described.find('\n', line) + 1 - line);
    return state + described;
  };
  for (const Start start : {Empty, Timed, WithBackground, CastInColumn3})
    for (const TFilePath &file : {pli, run, png, seq, paint}) {
      SCOPED_TRACE("start " + std::to_string(start) + ", " + file.getName());
      TApplication::instance()->resetScene();
      if (start != Empty) {
        // A main level of drawings 1, 3, 5 and 7 shown with holds.
        TXshLevel *main = scene().createLevel();
        TLevelP frames = main->getLevel();
        for (const int f : {1, 3, 5, 7}) frames->setFrame(TFrameId(f), scenetest::makeDrawing(f % 3 + 1));
        const int timing[] = {1, 1, 3, 5, 5, 5, 7};
        for (int r = 0; r < 7; ++r) scene().getXsheet()->setCell(r, 1, TXshCell(TXshLevelP(main), TFrameId(timing[r])));
        if (start == CastInColumn3) {
          TXshLevel *walk = scene().getLevelSet()->createLevelNamed(L"walk", scenetest::makeVectorLevel(3));
          scene().getXsheet()->setCell(2, 3, TXshCell(TXshLevelP(walk), TFrameId(2)));
        }
        scene().updateLayout();
      }
      if (start == WithBackground) ASSERT_TRUE(IoManager::instance()->loadLevel(dir + "bg.png"));
      TUndoManager::manager()->reset();
      const std::string before = slots();
      const int colors = scene().getPalette()->getStyleCount("colors");
      ASSERT_TRUE(IoManager::instance()->loadLevel(file));
      const std::string loaded = slots();
      ASSERT_NE(loaded, before);
      if (file == paint) ASSERT_GT(scene().getPalette()->getStyleCount("colors"), colors);
      for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(TUndoManager::manager()->undo());
        EXPECT_EQ(slots(), before) << "undo " << round;
        ASSERT_TRUE(TUndoManager::manager()->redo());
        EXPECT_EQ(slots(), loaded) << "redo " << round;
      }
    }
  TApplication::instance()->resetScene();
  TUndoManager::manager()->reset();
  g_answer = TMessage::No;
}

// A load's record counts what it keeps by value (the sound it loaded among
// it), so the undo memory limit lets old loads go as their sounds pile up.
TEST_F(Files, ALoadsRecordCountsTheSoundItKeeps) {
  const int samples = 11025 * 20;  // 20 s, some 430 KB kept
  TSoundTrackWriter::save(dir + "long.wav", TSoundTrack::create(TXshSoundColumn::getSoundFormat(), samples));
  g_answer = TMessage::Yes;
  TUndoManager *manager = TUndoManager::manager();
  manager->reset();
  manager->setMemoryLimit(1 << 20);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(IoManager::instance()->loadLevel(dir + "long.wav"));
  int undone = 0;
  while (manager->undo()) ++undone;
  manager->setMemoryLimit(256ll << 20);
  manager->reset();
  EXPECT_LT(undone, 3);
  EXPECT_GE(undone, 1);
}

namespace {

// A step of one byte: kept before another while both fit the undo limit.
struct OneByte final : TUndo {
  void undo() const override {}
  void redo() const override {}
  int getSize() const override { return 1; }
};

// A vector level of `drawings` drawings of `strokes` strokes each, side by
// side, of 21 control points.
TLevelP largeLevel(int drawings, int strokes) {
  TLevelP level(new TLevel());
  for (int d = 0; d < drawings; ++d) {
    auto *image = new TVectorImage();
    for (int s = 0; s < strokes; ++s) {
      std::vector<TThickPoint> points;
      for (int k = 0; k < 21; ++k) points.emplace_back(4.0 * s + 0.1 * k, 10.0 * k + d, 1);
      auto *stroke = new TStroke(points);
      stroke->setStyle(1);
      image->addStroke(stroke, false);
    }
    level->setFrame(TFrameId(d + 1), TImageP(image));
  }
  return level;
}

// The same, saved as a level file.
TFilePath largeLevelFile(const TFilePath &dir, const std::string &name, int drawings, int strokes) {
  TSceneModel source;
  source.getLevelSet()->createLevelNamed(toWideString(name), largeLevel(drawings, strokes));
  source.save(dir + (name + "src.kov"));
  return dir + (name + "src_files") + (name + ".pli");
}

// The bytes of the level's strokes' control points: less than what its
// drawings hold.
long long pointBytes(const TXshLevel *level) {
  long long bytes = 0;
  for (const auto &frame : *level->getLevel())
    if (TVectorImageP image = frame.second)
      for (int i = 0; i < image->getStrokeCount(); ++i)
        bytes += image->getStroke(i)->getControlPointCount() * (long long)sizeof(TThickPoint);
  return bytes;
}

}  // namespace

// A load's step counts the level and the drawings it alone keeps: the main
// level it replaced, which the scene let go of, and not the level it
// loaded, which the scene keeps. The undo limit tells: a step of one byte
// before the load is let go once the two pass it.
TEST_F(Files, ALoadsStepCountsTheMainLevelItReplacedNotTheOneItLoaded) {
  const TFilePath large = largeLevelFile(dir, "large", 3, 200), small = largeLevelFile(dir, "small", 1, 1);
  struct Case {
    TFilePath first, second;
    bool counted;  // the large level is the one replaced
  };
  const Case cases[] = {{large, small, true}, {small, large, false}};
  g_answer = TMessage::Yes;
  TUndoManager *manager = TUndoManager::manager();
  for (const Case &c : cases) {
    TApplication::instance()->resetScene();
    manager->reset();
    ASSERT_TRUE(IoManager::instance()->loadLevel(c.first));
    const TXshLevelP first(scene().getMainLevel());
    manager->reset();
    manager->add(new OneByte());
    ASSERT_TRUE(IoManager::instance()->loadLevel(c.second));
    ASSERT_NE(scene().getMainLevel(), first.getPointer());
    const long long bytes = pointBytes(c.counted ? first.getPointer() : scene().getMainLevel());
    ASSERT_GT(bytes, 250000);
    manager->setMemoryLimit(bytes);
    ASSERT_TRUE(manager->undo());
    EXPECT_EQ(scene().getMainLevel(), first.getPointer());
    EXPECT_EQ(manager->undo(), !c.counted) << c.first.getName();
    manager->setMemoryLimit(256ll << 20);
  }
  manager->reset();
  g_answer = TMessage::No;
}

// A large level loaded over the main level again and again: the undo list
// keeps no more loads than its limit holds of the levels they replaced, and
// each one kept gives back the level before it.
TEST_F(Files, LoadsOverTheMainLevelKeepNoMoreThanTheUndoLimitHolds) {
  const TFilePath large = largeLevelFile(dir, "large", 3, 200);
  g_answer = TMessage::Yes;
  TUndoManager *manager = TUndoManager::manager();
  manager->reset();
  ASSERT_TRUE(IoManager::instance()->loadLevel(large));
  const long long bytes = pointBytes(scene().getMainLevel());
  manager->setMemoryLimit(3 * bytes);
  std::vector<TXshLevelP> mains{TXshLevelP(scene().getMainLevel())};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(IoManager::instance()->loadLevel(large));
    mains.emplace_back(scene().getMainLevel());
  }
  int undone = 0;
  while (manager->undo()) {
    const TXshLevelP before = ++undone < int(mains.size()) ? mains[mains.size() - 1 - undone] : TXshLevelP();
    EXPECT_EQ(scene().getMainLevel(), before.getPointer()) << undone;
  }
  manager->setMemoryLimit(256ll << 20);
  manager->reset();
  g_answer = TMessage::No;
  EXPECT_GE(undone, 1);
  EXPECT_LE(undone, 3);
}

// A load's step counts what the scene let go of through it, wherever the
// scene held it: a level of the cast no sheet shows (the load drops it), a
// background it replaced, the soundtrack it replaced and the sound the
// soundtrack's column got from an edit. The undo limit tells, as above: the step of one byte before
// the load is let go once the load's step counts what it keeps.
TEST_F(Files, ALoadsStepCountsWhatTheSceneLetGoOfBesidesTheMainLevel) {
  const TFilePath small = vectorFile(), picture = rasterFile();
  // Three pictures of 400 x 400: a background of some 1.9 MB.
  for (int f = 1; f <= 3; ++f) {
    TRaster32P ras(400, 400);
    ras->fill(TPixelRGBM32(20, 30, 200, 255));
    TImageWriter::save(dir + ("large.000" + std::to_string(f) + ".png"), TRasterP(ras));
  }
  const int samples = 11025 * 20;  // 20 s, some 880 KB
  TSoundTrackWriter::save(dir + "long.wav", TSoundTrack::create(TXshSoundColumn::getSoundFormat(), samples));
  const TFilePath shortSound = soundFile();
  struct Case {
    const char *what;
    std::function<long long()> before;  // sets the scene up; the bytes let go of
    TFilePath loaded;
  };
  const Case cases[] = {
      {"a level of the cast no sheet shows",
       [&] { return pointBytes(scene().getLevelSet()->createLevelNamed(L"extra", largeLevel(3, 200))); },
       small},
      {"a background it replaced",
       [&] {
         EXPECT_TRUE(IoManager::instance()->loadLevel(dir + "large..png"));
         // The pixels its pictures hold.
         long long bytes = 0;
         for (const auto &frame : *scene().getBackgroundLevel()->getLevel())
           if (TRasterImageP image = frame.second) bytes += image->getRaster()->getLx() * image->getRaster()->getLy() * 4ll;
         return bytes;
       },
       picture},
      {"a sound column's sound other than the soundtrack",
       [&] {
         EXPECT_TRUE(IoManager::instance()->loadLevel(dir + "long.wav"));
         // An edit of the soundtrack column's rows gives it a sound of its
         // own.
         TXsheet *sheet = scene().getXsheet();
         for (int c = 0; c < sheet->getColumnCount(); ++c)
           if (TXshSoundColumn *sound = sheet->getColumn(c) ? sheet->getColumn(c)->getSoundColumn() : nullptr)
             sound->setSoundTrack(0, TSoundTrack::create(TXshSoundColumn::getSoundFormat(), samples), 0.4);
         return 2ll * samples * TXshSoundColumn::getSoundFormat().m_channelCount * 4;
       },
       shortSound},
  };
  // Pictures are loaded as they are, not vectorized; a replace is taken.
  AppQuestions::setAsker([](const std::string &key, const TMessage::ArgList &, bool) {
    return int(key == "Q_Vectorize_%1" ? TMessage::No : TMessage::Yes);
  });
  g_answer = TMessage::Yes;
  TUndoManager *manager = TUndoManager::manager();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TApplication::instance()->resetScene();
    manager->reset();
    const long long bytes = c.before();
    ASSERT_GT(bytes, 250000);
    manager->reset();
    manager->add(new OneByte());
    ASSERT_TRUE(IoManager::instance()->loadLevel(c.loaded));
    manager->setMemoryLimit(bytes);
    ASSERT_TRUE(manager->undo());
    EXPECT_FALSE(manager->undo()) << "the step before the load is kept";
    manager->setMemoryLimit(256ll << 20);
  }
  TApplication::instance()->resetScene();
  manager->reset();
  g_answer = TMessage::No;
}

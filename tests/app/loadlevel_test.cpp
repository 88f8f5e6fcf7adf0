// Loading files into the open scene, per kind of file, and undoing it.
#include <gtest/gtest.h>

#include "appquestions.h"
#include "apptest.h"
#include "iomanager.h"
#include "levelset.h"
#include "tapplication.h"
#include "timagewriter.h"
#include "tlevel.h"
#include "tobserverregistry.h"
#include "traster.h"
#include "tscenemodel.h"
#include "tsoundtrack.h"
#include "tsoundtrackwriter.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "txshsoundcolumn.h"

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

// A file whose start its reader refuses is refused before any question; one
// damaged past its header only once it is read.
TEST_F(Files, ADamagedFileIsReportedWithoutARecordAndAskedAboutOnlyWhenItsStartReads) {
  TFilePath png = rasterFile();
  std::string bytes = apptest::readText(png);
  apptest::writeText(dir + "cut.png", bytes.substr(0, 45));  // its header and no pixels
  apptest::writeText(dir + "damaged.png", "not a picture");
  apptest::writeText(dir + "damaged.jpg", "not a picture either");
  apptest::writeText(dir + "damaged.wav", "RIFF....WAVEjunk");
  scene().loadBackgroundLevel(0, 0, png);
  TLevelP level(new TLevel());
  level->setFrame(TFrameId(1), TImageP(new TVectorImage()));
  scene().setSpecialLevel(0, 1, scene().getLevelSet()->createLevelNamed(L"main", level));
  ASSERT_TRUE(IoManager::instance()->loadLevel(soundFile()));
  TUndoManager::manager()->reset();
  const struct {
    const char *name;
    std::vector<std::string> asked;
  } cases[] = {
      {"damaged.png", {}},
      {"damaged.jpg", {}},
      {"damaged.wav", {}},
      {"missing.png", {}},
      {"cut.png", {"Q_Vectorize_%1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TObserverRegistry::instance()->setSceneModified(false);
    apptest::takeMessages();
    g_asked.clear();
    g_answer = TMessage::Yes;
    EXPECT_FALSE(IoManager::instance()->loadLevel(dir + c.name));
    EXPECT_EQ(g_asked, c.asked);
    std::vector<std::string> messages = apptest::takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("E_Loading_%1_%2\t", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(c.name), std::string::npos) << messages[0];
    EXPECT_FALSE(TUndoManager::manager()->undo());
    EXPECT_FALSE(TObserverRegistry::instance()->isSceneModified());
  }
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

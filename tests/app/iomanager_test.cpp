// The scene commands with scripted answers: which questions they ask, what
// they save, load and reset, and what a failure leaves.
#include <gtest/gtest.h>

#include <deque>

#include "appquestions.h"
#include "apptest.h"
#include "iomanager.h"
#include "levelset.h"
#include "sceneproperties.h"
#include "scenehistory.h"
#include "tapplication.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tlevel.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tundo.h"
#include "txshcell.h"
#include "txsheet.h"
#include "tvectorimage.h"

namespace {

// Each question asked, as its key, "?2" or "?3" for the number of ways to answer, then its
// arguments, so one comparison checks wording, order and count.
std::vector<std::string> g_asked;
// Taken from the front, one per question. Once empty the asker answers Cancel, so an unplanned
// question stops the command instead of letting it through.
std::deque<int> g_answers;
int g_closed = 0;

struct Io : ::testing::Test {
  TFilePath root;
  void SetUp() override {
    root = apptest::makeRoot(false);
    SceneHistory::instance().load();
    AppQuestions::setAsker([](const std::string &key, const TMessage::ArgList &args, bool threeWay) {
      std::string entry = key + (threeWay ? "?3" : "?2");
      for (int i = 0; i < args.getCount(); ++i) entry += " " + toUtf8String(args.getString(i));
      g_asked.push_back(entry);
      // A scene command given while the box is open does nothing.
      IoManager::instance()->newScene();
      // Were the newScene above let through, it would ask its own question, enter this asker again
      // and add an entry, so the exact comparisons of g_asked would fail too.
      EXPECT_FALSE(IoManager::instance()->saveScene(TFilePath("/nowhere/x.kov"), false));
      int answer = g_answers.empty() ? TMessage::Cancel : g_answers.front();
      if (!g_answers.empty()) g_answers.pop_front();
      return answer;
    });
    // Counts the closes instead of ending the test process.
    IoManager::setCloser([] { ++g_closed; });
    g_asked.clear();
    g_answers.clear();
    g_closed = 0;
    TApplication::instance()->resetScene();
    // Drops whatever the setup reported, so a test reads only the messages of its own commands.
    apptest::takeMessages();
  }
  void TearDown() override {
    AppQuestions::setAsker(nullptr);
    IoManager::setCloser(nullptr);
  }
  // Puts a level of one empty drawing at row 0, column 1, giving a scene of one frame. A failed
  // ASSERT leaves only this function; the calling test runs on.
  static void modify() {
    TApplication *app = TApplication::instance();
    TLevelP level(new TLevel());
    level->setFrame(TFrameId(1), TImageP(new TVectorImage()));
    TXshLevel *xl = app->getScene().getLevelSet()->createLevelNamed(L"a", level);
    app->getXsheet()->setCell(0, 1, TXshCell(TXshLevelP(xl), TFrameId(1)));
    ASSERT_TRUE(TObserverRegistry::instance()->isSceneModified());
  }
  std::string work(const std::string &name) { return (root + "work" + name).getString(); }
};

using apptest::takeMessageKeys;

TEST_F(Io, QuitAsksAndClosesOnlyWhenAllowed) {
  g_answers = {TMessage::No};
  IoManager::instance()->quit();
  EXPECT_EQ(g_asked, std::vector<std::string>{"Q_AreYouSure?2"});
  EXPECT_EQ(g_closed, 0);
  g_answers = {TMessage::Yes};
  IoManager::instance()->quit();
  EXPECT_EQ(g_closed, 1);

  modify();
  g_asked.clear();
  // On a modified scene No means quit without saving: g_closed goes from 1 to 2 and no file
  // appears.
  g_answers = {TMessage::No};
  IoManager::instance()->quit();
  EXPECT_EQ(g_asked, std::vector<std::string>{"Q_SaveBeforeQuit_%1?3 " + work("noname.kov")});
  EXPECT_EQ(g_closed, 2);
  EXPECT_FALSE(TFileStatus(root + "work" + "noname.kov").doesExist());
  // No second modify() is needed: the closer only counts, so the scene is still there and still
  // modified.
  g_answers = {TMessage::Cancel};
  IoManager::instance()->quit();
  EXPECT_EQ(g_closed, 2);
}

TEST_F(Io, QuitWithAFailedSaveStaysOpen) {
  modify();
  std::filesystem::remove_all((root + "work").getString());
  // With a plain file at the folder's path nothing can be written below it, so the save that Yes
  // asks for must fail.
  apptest::writeText(root + "work", "a file where the folder should be");
  g_answers = {TMessage::Yes};
  IoManager::instance()->quit();
  EXPECT_EQ(g_closed, 0);
  EXPECT_EQ(takeMessageKeys(), std::vector<std::string>{"E_SavingScene_%1_%2"});
  EXPECT_TRUE(TObserverRegistry::instance()->isSceneModified());
}

TEST_F(Io, SaveTakesTheNextFreeNameInWorkAndEmptiesTheUndoList) {
  apptest::writeText(root + "work" + "noname.kov", "x");
  // With noname.kov and noname2.kov taken, the first free name is noname3.kov.
  apptest::writeText(root + "work" + "noname2.kov", "x");
  modify();
  struct Step final : TUndo {
    int getSize() const override { return 1; }
    void undo() const override {}
    void redo() const override {}
  };
  // Gives the undo list something to lose: undo() returning false after the save then shows that
  // the list was emptied.
  TUndoManager::manager()->add(new Step());
  EXPECT_TRUE(IoManager::instance()->saveCurrentScene());
  EXPECT_TRUE(g_asked.empty());
  EXPECT_TRUE(TFileStatus(root + "work" + "noname3.kov").doesExist());
  EXPECT_FALSE(TObserverRegistry::instance()->isSceneModified());
  EXPECT_FALSE(TUndoManager::manager()->undo());
  EXPECT_NE(apptest::readText(SceneHistory::getHistoryFile()).find("noname3.kov"), std::string::npos);
  // The saved scene goes back to its own path.
  modify();
  // The scene now has a path, so the second save neither moves on to noname4.kov nor asks about
  // overwriting its own file.
  EXPECT_EQ(IoManager::instance()->getDefaultScenePath().getString(), work("noname3.kov"));
  EXPECT_TRUE(IoManager::instance()->saveCurrentScene());
  EXPECT_TRUE(g_asked.empty());
}

TEST_F(Io, SaveAsAddsTheExtensionAndAsksBeforeReplacing) {
  EXPECT_TRUE(IoManager::instance()->saveScene(root + "work" + "walk", true));
  EXPECT_TRUE(TFileStatus(root + "work" + "walk.kov").doesExist());
  std::string before = apptest::readText(root + "work" + "walk.kov");
  // Makes the scene differ from the file, so a write despite the No would show in the bytes
  // compared below.
  modify();
  g_answers = {TMessage::No};
  EXPECT_FALSE(IoManager::instance()->saveScene(root + "work" + "walk.kov", true));
  EXPECT_EQ(g_asked, std::vector<std::string>{"Q_Overwrite_%1?2 " + work("walk.kov")});
  EXPECT_EQ(apptest::readText(root + "work" + "walk.kov"), before);
}

TEST_F(Io, NewSceneAsksAndResets) {
  modify();
  g_answers = {TMessage::Cancel};
  IoManager::instance()->newScene();
  EXPECT_TRUE(TObserverRegistry::instance()->isSceneModified());
  // This No answers the three-way question and discards the changes; the No further down answers
  // the two-way confirmation, which even an unmodified scene gets.
  g_answers = {TMessage::No};
  IoManager::instance()->newScene();
  EXPECT_FALSE(TObserverRegistry::instance()->isSceneModified());
  EXPECT_EQ(TApplication::instance()->getScene().getFrameCount(), 0);
  g_asked.clear();
  g_answers = {TMessage::No};
  IoManager::instance()->newScene();
  EXPECT_EQ(g_asked, std::vector<std::string>{"Q_NewConfirm?2"});
}

TEST_F(Io, LoadReadsTheSceneAndAFailedLoadLeavesANewScene) {
  modify();
  ASSERT_TRUE(IoManager::instance()->saveScene(root + "work" + "a.kov", false));
  // Empties the scene, so the frame counted after the load can only come from the file.
  TApplication::instance()->resetScene();
  EXPECT_TRUE(IoManager::instance()->loadScene(root + "work" + "a.kov"));
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(TApplication::instance()->getScene().getFrameCount(), 1);
  EXPECT_EQ(TApplication::instance()->getCurrentRow(), 0);
  EXPECT_EQ(TApplication::instance()->getCurrentColumn(), 1);
  EXPECT_FALSE(TObserverRegistry::instance()->isSceneModified());

  modify();
  // The tags are never closed, so reading fails partway.
  apptest::writeText(root + "work" + "broken.kov", "<kov><xsheet><levelColumn>");
  g_answers = {TMessage::No};
  EXPECT_FALSE(IoManager::instance()->loadScene(root + "work" + "broken.kov"));
  EXPECT_EQ(g_asked, std::vector<std::string>{"Q_SaveBeforeLoad_%1?3 " + work("a.kov")});
  EXPECT_EQ(takeMessageKeys(), std::vector<std::string>{"E_LoadingScene_%1_%2"});
  // The old scene was given up with the No, and nothing of a.kov or the broken file remains: the
  // result is empty and unmodified.
  EXPECT_EQ(TApplication::instance()->getScene().getFrameCount(), 0);
  EXPECT_FALSE(TObserverRegistry::instance()->isSceneModified());
}

}  // namespace

// Playback on a fake timer: which rows it shows, where it stops, and the
// playing flag.
#include <gtest/gtest.h>

#include "levelset.h"
#include "playback.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "tvectorimage.h"

namespace {

struct FakeTimer final : Playback::Timer {
  int period = 0;
  void startTimer(int ms) override { period = ms; }
  void stopTimer() override { period = 0; }
};

int g_pausedCalls = 0;

// A scene of `frames` rows of one level.
void makeScene(int frames) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  if (frames == 0) return;
  TLevelP level(new TLevel());
  level->setFrame(TFrameId(1), TImageP(new TVectorImage()));
  TXshLevel *xl = app->getScene().getLevelSet()->createLevelNamed(L"a", level);
  for (int r = 0; r < frames; ++r) app->getXsheet()->setCell(r, 1, TXshCell(TXshLevelP(xl), TFrameId(1)));
  app->getXsheet()->updateFrameCount();
}

std::vector<int> run(Playback &p, FakeTimer &timer, int ticks) {
  std::vector<int> rows;
  for (int i = 0; i < ticks && timer.period; ++i) {
    p.step();
    rows.push_back(TApplication::instance()->getCurrentRow());
  }
  return rows;
}

TEST(Playback, PlaysOnceToTheEndOfTheRangeAndGoesBackToItsStart) {
  Playback::setVcrPausedHook([] { ++g_pausedCalls; });
  TApplication *app = TApplication::instance();
  makeScene(10);
  app->getScene().getProperties()->setPlayRange(3, 5);
  app->getScene().getProperties()->setPlayRangeFlag(true);
  app->setCurrentRow(4);
  FakeTimer timer;
  Playback p(&timer);
  g_pausedCalls = 0;
  p.play();
  EXPECT_EQ(timer.period, 83);
  EXPECT_TRUE(app->isPlaying());
  EXPECT_EQ(run(p, timer, 20), (std::vector<int>{5, 3}));
  EXPECT_FALSE(p.isPlaying());
  EXPECT_FALSE(app->isPlaying());
  EXPECT_EQ(timer.period, 0);
  EXPECT_EQ(g_pausedCalls, 1);
}

TEST(Playback, LoopsOverTheWholeSceneWithoutAPlayRange) {
  TApplication *app = TApplication::instance();
  makeScene(10);
  app->setCurrentRow(7);
  FakeTimer timer;
  Playback p(&timer);
  p.playLoop();
  EXPECT_EQ(run(p, timer, 5), (std::vector<int>{8, 9, 0, 1, 2}));
  EXPECT_TRUE(p.isPlaying());
  // Play while playing only switches to once.
  p.play();
  EXPECT_FALSE(p.isLooping());
  EXPECT_EQ(run(p, timer, 20).back(), 0);
  EXPECT_FALSE(p.isPlaying());
}

// Level-frame steps: the last frame is shown before playing once stops, and
// a loop comes back to frame 1, not 2.
TEST(Playback, LevelFrameStepsShowTheLastFrameAndLoopBackToFrameOne) {
  struct Case {
    TFrameId current;
    int count;
    bool loop;
    TFrameId next;
  };
  const Case cases[] = {
      {TFrameId(1), 4, false, TFrameId(2)},  {TFrameId(3), 4, false, TFrameId(4)},
      {TFrameId(3, 'b'), 4, false, TFrameId(4)}, {TFrameId(4), 4, false, TFrameId(0)},
      {TFrameId(4), 4, true, TFrameId(1)},   {TFrameId(9), 4, true, TFrameId(1)},
      {TFrameId(1), 1, true, TFrameId(1)},   {TFrameId(7), -1, false, TFrameId(8)},
  };
  for (const Case &c : cases) {
    TFrameId next = Playback::nextLevelFrame(c.current, c.count, c.loop);
    EXPECT_EQ(next.getNumber(), c.next.getNumber()) << c.current.getNumber() << " of " << c.count;
    EXPECT_EQ(next.getLetter(), 0);
  }
  // Looping through four frames from frame 4 goes on with 1, 2, 3, 4, 1.
  std::vector<int> shown;
  TFrameId frame(4);
  for (int i = 0; i < 5; ++i) shown.push_back((frame = Playback::nextLevelFrame(frame, 4, true)).getNumber());
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 1}));
}

TEST(Playback, AnEmptySceneDoesNotPlayAndStopWhileIdleTouchesNothing) {
  TApplication *app = TApplication::instance();
  makeScene(0);
  FakeTimer timer;
  Playback p(&timer);
  p.playLoop();
  EXPECT_TRUE(p.isLooping());
  EXPECT_FALSE(p.isPlaying());
  EXPECT_EQ(timer.period, 0);
  app->setPlaying(true);
  p.stop();
  EXPECT_TRUE(app->isPlaying());
  app->setPlaying(false);
}

}  // namespace

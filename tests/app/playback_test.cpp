// Playback on a fake timer: which rows it shows, where it stops, and the
// playing flag.
#include <gtest/gtest.h>

#include "levelset.h"
#include "playback.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tobserverregistry.h"
#include "tlevel.h"
#include "tscenemodel.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevel.h"
#include "tvectorimage.h"

namespace {

// Ticks when asked, on a clock of its own.
struct FakeTimer final : Playback::Timer {
  int period = 0;
  double now = 1000;
  void startTimer(int ms) override { period = ms; }
  void stopTimer() override { period = 0; }
  double nowMs() const override { return now; }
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
    timer.now += timer.period;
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

// The steps follow the scene's frame rate, when playing starts and when the
// rate changes while it plays, and the rows go on from where they were.
TEST(Playback, StepsAtTheScenesFrameRateAndFollowsAChangeWhilePlaying) {
  const std::pair<int, int> periods[] = {{12, 83}, {15, 67}, {24, 42}, {25, 40}, {30, 33}, {1, 1000}, {255, 4}};
  for (auto [fps, ms] : periods) EXPECT_EQ(Playback::periodMs(fps), ms) << fps << " fps";

  TApplication *app = TApplication::instance();
  makeScene(10);
  SceneProperties *props = app->getScene().getProperties();
  props->setFps(15);
  app->setCurrentRow(0);
  FakeTimer timer;
  Playback p(&timer);
  const double start = timer.now;
  p.playLoop();
  EXPECT_EQ(timer.period, 67);
  EXPECT_EQ(run(p, timer, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(timer.now - start, 200) << "three steps of 66.7 ms";
  props->setFps(24);
  EXPECT_EQ(run(p, timer, 1), (std::vector<int>{4}));
  EXPECT_EQ(timer.period, 42);
  const double at24 = timer.now;
  EXPECT_EQ(run(p, timer, 6), (std::vector<int>{5, 6, 7, 8, 9, 0}));
  EXPECT_EQ(timer.now - at24, 250) << "six steps of 41.7 ms";
  props->setFps(12);
  EXPECT_EQ(run(p, timer, 1), (std::vector<int>{1}));
  EXPECT_EQ(timer.period, 83);
  p.stop();
  // Playing again starts at the rate of the moment.
  props->setFps(30);
  p.play();
  EXPECT_EQ(timer.period, 33);
  p.stop();
  props->setFps(12);
}

// A late tick makes the next wait shorter, so that the steps keep to the
// rate's clock; one more than a step late starts the clock from there.
TEST(Playback, KeepsToTheClockOfTheRateWhenTicksComeLate) {
  TApplication *app = TApplication::instance();
  makeScene(10);
  app->setCurrentRow(0);
  FakeTimer timer;
  Playback p(&timer);
  const double start = timer.now;
  p.playLoop();
  run(p, timer, 3);
  EXPECT_EQ(timer.now - start, 250);
  timer.now += 10;
  run(p, timer, 1);
  EXPECT_EQ(timer.period, 74) << "the fourth step came 9.7 ms late";
  run(p, timer, 1);
  EXPECT_EQ(timer.now - start, 417) << "back on the clock after a late tick";
  timer.now += 120;
  run(p, timer, 1);
  EXPECT_EQ(timer.period, 83) << "a tick more than a step late is not made up";
  p.stop();
}

// Watching changes nothing that needs saving, though the current level
// changes as the rows go from one level's cells to another's (and from the
// empty rows above them); an edit made while playing still counts.
TEST(Playback, PlayingLeavesTheSceneUnchangedButKeepsAnEditMadeMeanwhile) {
  TApplication *app = TApplication::instance();
  app->resetScene();
  TXsheet *sheet = app->getXsheet();
  for (const wchar_t *name : {L"a", L"b"}) {
    TLevelP level(new TLevel());
    level->setFrame(TFrameId(1), TImageP(new TVectorImage()));
    TXshLevelP xl(app->getScene().getLevelSet()->createLevelNamed(name, level));
    const int first = name[0] == L'a' ? 2 : 4;
    for (int r = first; r < first + 2; ++r) sheet->setCell(r, 1, TXshCell(xl, TFrameId(1)));
  }
  sheet->updateFrameCount();
  app->setCurrentRow(0);
  TObserverRegistry *registry = TObserverRegistry::instance();
  FakeTimer timer;
  Playback p(&timer);
  for (bool loop : {false, true}) {
    registry->setSceneModified(false);
    loop ? p.playLoop() : p.play();
    run(p, timer, 9);
    p.stop();
    EXPECT_FALSE(registry->isSceneModified()) << (loop ? "loop" : "once");
  }
  // A cell set between two steps.
  p.playLoop();
  run(p, timer, 2);
  sheet->setCell(7, 1, sheet->getCell(2, 1));
  run(p, timer, 5);
  p.stop();
  EXPECT_TRUE(registry->isSceneModified());
  registry->setSceneModified(false);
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

// The scene history file on a fake clock.
#include <gtest/gtest.h>

#include "apptest.h"
#include "scenehistory.h"
#include "tsystem.h"

namespace {

// The fake present time. The clock function reads it at every call, so a test moves to another day
// by assigning it.
TTime g_now;

struct History : ::testing::Test {
  TFilePath file;
  // SceneHistory is one instance shared by the tests, so it is loaded again once the fresh root
  // and the fake clock are in place.
  void SetUp() override {
    apptest::makeRoot(false);
    SceneHistory::setClock([] { return g_now; });
    file = SceneHistory::getHistoryFile();
    SceneHistory::instance().load();
  }
  void TearDown() override { SceneHistory::setClock(nullptr); }
  std::string text() { return apptest::readText(file); }
};

// Eight days from 1 to 8 March are added and seven are kept, so the first line left is that of 2
// March. Adding a.kov twice on one day writes one line.
TEST_F(History, OneLinePerDayAndSceneAndAtMostSevenDays) {
  SceneHistory &h = SceneHistory::instance();
  g_now = TTime(2026, 3, 1, 10);
  h.addScene(TFilePath("/w/a.kov"));
  h.addScene(TFilePath("/w/a.kov"));
  EXPECT_EQ(text(), "1 3 2026 /w/a.kov\n");
  for (int d = 2; d <= 8; ++d) {
    g_now = TTime(2026, 3, d, 9);
    h.addScene(TFilePath("/w/d" + std::to_string(d) + ".kov"));
  }
  EXPECT_EQ(h.getDayCount(), 7);
  EXPECT_EQ(text().substr(0, 19), "2 3 2026 /w/d2.kov\n");
  // Loading again shows that the file holds the same seven days, with the newest, 8 March, at
  // index 6.
  h.load();
  EXPECT_EQ(h.getDayCount(), 7);
  EXPECT_EQ(h.getItem(6)->scenes.count(TFilePath("/w/d8.kov")), 1u);
}

TEST_F(History, HandWrittenFilesAreReadInDateOrderSkippingBadLines) {
  std::string lines;
  for (int d = 1; d <= 10; ++d) lines += std::to_string(d) + " 2 2025 /w/s" + std::to_string(d) + ".kov\n";
  lines += "5 1 2026 /w/jan.kov  \r\n";
  lines += "5 11 2025 /w/nov.kov\t\n";
  lines += "garbage line\n";
  lines += "3 4\n";
  lines += "40 13 2025 /w/bad.kov\n";
  lines += "1 1 2026 " + std::string(5000, 'x') + "\n";
  // The longest path that is read, beside one a character too long.
  const std::string longest = "/w/" + std::string(2040, 'y') + ".kov";
  lines += "2 1 2026 " + longest + " \r\n";
  lines += "2 1 2026 /w/" + std::string(2041, 'z') + ".kov\n";
  apptest::writeText(file, lines);
  SceneHistory &h = SceneHistory::instance();
  h.load();
  // Ten days of February 2025, then 5 November, 2 January and 5 January make 13. Loading does not
  // cut the list to seven.
  ASSERT_EQ(h.getDayCount(), 13);
  ASSERT_EQ(longest.size(), 2047u);
  EXPECT_EQ(*h.getItem(10)->scenes.begin(), TFilePath("/w/nov.kov"));
  // Only the path of 2047 characters was taken for 2 January; the one of 2048 was skipped whole,
  // not shortened.
  ASSERT_EQ(h.getItem(11)->scenes.size(), 1u);
  EXPECT_EQ(h.getItem(11)->scenes.begin()->getString(), longest);
  EXPECT_EQ(*h.getItem(12)->scenes.begin(), TFilePath("/w/jan.kov"));
  // A new day drops only the first day.
  g_now = TTime(2026, 6, 1, 12);
  h.addScene(TFilePath("/w/new.kov"));
  // 13 days plus one less one: the limit of seven is not enforced on a longer file.
  EXPECT_EQ(h.getDayCount(), 13);
  EXPECT_EQ(*h.getItem(0)->scenes.begin(), TFilePath("/w/s2.kov"));
}

// Labels go by calendar day, not by elapsed hours: 23:00 on 9 March is only 16 hours before the
// fake now, yet it is "yesterday".
TEST_F(History, DayLabels) {
  g_now = TTime(2026, 3, 10, 15);
  EXPECT_EQ(SceneHistory::getDayLabel(TTime(2026, 3, 10)), "today");
  EXPECT_EQ(SceneHistory::getDayLabel(TTime(2026, 3, 9, 23)), "yesterday");
  EXPECT_EQ(SceneHistory::getDayLabel(TTime(2026, 3, 1)), "Mar 01");
}

}  // namespace

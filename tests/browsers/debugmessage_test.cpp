/*
 * Writes typed messages through the debug stream and reads back from the shared manager the lines
 * that a pane of a given height would show. The manager is shared by the tests, so those that
 * count or place lines clear it first. The colour table is checked apart from it.
 */
#include "debugmessageviewer.h"

#include <gtest/gtest.h>

#include <thread>

#include "qkconsts.h"
#include "tthread.h"

namespace {
void say(const std::string &text, int type) {
  TDebugMessage::getStream() << text;
  TDebugMessage::flush(type);
}
}  // namespace

TEST(DebugMessages, APaneShowsTheNewestThatFitFromTheBottomUp) {
  DebugMessageMgr *m = getDebugMessageMgr();
  m->clear();
  for (int i = 0; i < 100; ++i) say("message " + std::to_string(i), i % 9);
  // Lines start at y 10 and go up by 15 while y stays below the height. For 200 the last is 10 +
  // 15 * 12 = 190, as 205 is past the end, which makes 13.
  auto lines = m->getVisibleLines(200);
  ASSERT_EQ(lines.size(), 13u);
  for (int k = 0; k < 13; ++k) {
    EXPECT_EQ(lines[size_t(k)].y, 10 + 15 * k);
    EXPECT_EQ(lines[size_t(k)].text, "message " + std::to_string(99 - k));
  }
  EXPECT_TRUE(m->getVisibleLines(10).empty());
  EXPECT_EQ(m->getVisibleLines(11).size(), 1u);

  // Empty messages keep their lines.
  TDebugMessage::flush(0);
  TDebugMessage::flush(0);
  // The two empty messages use up y 10 and 25 but are not returned, so the newest text now stands
  // at 40.
  lines = m->getVisibleLines(200);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].y, 40);
  EXPECT_EQ(lines[0].text, "message 99");
}

TEST(DebugMessages, ColoursByType) {
  struct Case {
    int type;
    TGuiColor colour;
  } cases[] = {{0, TWidget::Black},   {1, QkConsts::Red},    {3, QkConsts::Blue},
               {7, TWidget::White},   {8, QkConsts::Gray180}, {12, TWidget::Black}, {-3, TWidget::Black}};
  for (const Case &c : cases)
    EXPECT_EQ(TDebugMessageViewer::getTypeColor(c.type).getColor(), c.colour.getColor()) << c.type;
}

TEST(DebugMessages, ThreadsWriteWholeMessagesAndTheQueueKeepsTheNewest) {
  DebugMessageMgr *m = getDebugMessageMgr();
  m->clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) say("thread " + std::to_string(t) + " line " + std::to_string(i), 1);
    });
  for (std::thread &t : threads) t.join();
  // Needed before counting: the workers' 4 * 500 messages reach the manager through this thread's
  // queue.
  TThread::deliverQueuedMessages();
  EXPECT_EQ(m->getMessageCount(), 2000u);
  for (const auto &line : m->getVisibleLines(100000)) EXPECT_EQ(line.text.rfind("thread ", 0), 0u) << line.text;

  for (size_t i = 0; i < DebugMessageMgr::MaxMessages + 5; ++i) TDebugMessage::flush(2);
  EXPECT_EQ(m->getMessageCount(), DebugMessageMgr::MaxMessages);
  m->clear();
}

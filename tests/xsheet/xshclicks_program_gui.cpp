// Clicks on the sheet's cells given at a hand's pace while the program is
// busy (it shares one processor with spinning processes): each click moves
// the selection before the next key is handled, so the key acts where the
// user clicked last.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

// One processor of those this process may use, shared by the processes
// started while it is held and `hogs` spinning processes; each hog ends
// with the holder, and by itself after three minutes at the latest.
class BusyProcessor {
public:
  explicit BusyProcessor(int hogs) {
    sched_getaffinity(0, sizeof m_all, &m_all);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &m_all)) m_cpu = c;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(m_cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    for (int i = 0; i < hogs; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        alarm(180);
        for (volatile unsigned long n = 0;; n = n + 1) {
        }
      }
      if (pid > 0) m_hogs.push_back(pid);
    }
  }
  // This process runs on all its processors again; what it started stays
  // on the one.
  void leave() { sched_setaffinity(0, sizeof m_all, &m_all); }
  ~BusyProcessor() {
    leave();
    for (pid_t pid : m_hogs) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

private:
  cpu_set_t m_all;
  int m_cpu = 0;
  std::vector<pid_t> m_hogs;
};

class ClickProgram : public Program {
public:
  ClickProgram() : Program("xshclicks") {}

  Window main = 0, rows = 0, cells = 0;

  static int cellX(int col) { return 30 + 60 * col + 40; }
  static int rowY(int row) { return 12 * row + 3; }

  // Draws a stroke on frames 1 to 4 and shows the sheet room.
  bool open() {
    main = startAndDraw(4, [&](Window w, int) { drag(w, {{300, 250}, {340, 270}, {380, 250}, {420, 270}}); });
    if (!main) return false;
    rows = sheetRows();
    cells = rows ? sheetCells(rows) : 0;
    return cells != 0;
  }

  // When the server took the last press or key given by pace().
  double lastInput = 0;
  // Waits until `ms` after the last input was taken, whatever the program
  // is doing, as a hand does.
  void pace(double ms) {
    double wait = lastInput + ms - nowMs();
    if (wait > 0) sleepMs(int(wait));
  }
  void taken() {
    XSync(d, False);
    lastInput = nowMs();
  }
  // A press held 100 ms at a cell, `ms` after the last input.
  void heldPress(int row, int col, double ms) {
    moveTo(cells, cellX(col), rowY(row));
    pace(ms);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    taken();
    sleepMs(100);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
  }
  // A key with modifiers, `ms` after the last input.
  void pacedKey(KeySym sym, std::vector<KeySym> modifiers, double ms) {
    pace(ms);
    key(sym, modifiers);
    taken();
  }
  // Whether the cell shows a drawing: green, lighter when selected.
  bool filled(int row, int col) {
    uint32_t c = pixel(cells, cellX(col), rowY(row) + 4);
    return (c >> 8 & 0xff) == 0xff && (c & 0xff) < 0xe0;
  }
};

TEST(SheetClicksProgram, EachClickMovesTheSelectionBeforeTheNextKeyOnABusyProgram) {
  ClickProgram p;
  ASSERT_NE(p.d, nullptr);
  BusyProcessor busy(2);
  bool opened = p.open();
  busy.leave();
  ASSERT_TRUE(opened) << "no sheet";
  ASSERT_TRUE(p.waitUntil([&] { return p.filled(3, 1) && !p.filled(4, 1); })) << "the drawings are not in column 2";
  p.waitStill(p.main, 0, 0, 1000, 700);

  // Each trial at a hand's pace: Ctrl+Z (the first trial a click on the
  // main column instead), 0.3 s later a click on the empty column 5, 0.3 s
  // later one on row r of the main column, then Insert: the main column's
  // cells move down one row from r. The undo and the repaints it makes keep
  // the program busy while the clicks come.
  const int trials = 12;
  int lost = 0;
  for (int t = 0; t < trials && !lost; ++t) {
    const int r = t % 4;
    if (t == 0)
      p.heldPress(3, 1, 0);
    else
      p.pacedKey(XK_z, {XK_Control_L}, 0);
    p.heldPress(0, 4, 300);
    p.heldPress(r, 1, 300);
    p.pacedKey(XK_Insert, {}, 250);
    if (!p.waitUntil([&] { return p.filled(4, 1) && !p.filled(5, 1) && !p.filled(r, 1); }, 15000)) {
      ++lost;
      ADD_FAILURE() << "trial " << t << ": Insert did not reach row " << r + 1 << " of column 2";
      p.screenshot("clicks-lost");
    } else if (t == 1) {
      p.screenshot("clicks-inserted");
    }
  }
  p.key(XK_z, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return p.filled(3, 1) && !p.filled(4, 1); }, 15000));
  std::printf("clicks lost: %d of %d trials\n", lost, trials);
  EXPECT_TRUE(p.messageKeys().empty()) << p.lastMessage();
}

}  // namespace

// The cast pane and the debug message pane in windows of the toolkit,
// beside the exposure sheet: a level dragged from the cast onto a cell, a
// red message written by a worker thread. Synthetic input, pixels and the
// scene checked.
#include <gtest/gtest.h>

#include <thread>

#include "browserstest.h"
#include "castbrowser.h"
#include "debugmessageviewer.h"
#include "tapplication.h"
#include "thumbnail.h"
#include "tscenemodel.h"
#include "txshcell.h"
#include "txsheet.h"
#include "xshcellarea.h"
#include "xshcellviewer.h"
#include "xshviewer.h"
// Last: the X headers define None.
#include "../toolkit/core/toolkitrun.h"

using namespace toolkitrun;

namespace {

// Steps that press at a point, move away by 15 pixels, go to another point
// (in another widget) and release there.
void appendDrag(std::vector<Step> &steps, std::function<TWidget *()> from, std::function<TPoint()> start,
                std::function<TWidget *()> to, std::function<TPoint()> end) {
  // Steps run long after this function has returned, so each copies its functions and calls them
  // only then. The widgets and points can therefore depend on panes that do not exist while the
  // list is being built.
  steps.push_back([from, start] {
    TPoint p = start();
    moveTo(from(), p.x, p.y);
    press(1, true);
    return true;
  });
  steps.push_back(wait(60));
  steps.push_back([from, start] {
    TPoint p = start();
    moveTo(from(), p.x + 15, p.y - 5);
    return true;
  });
  steps.push_back(wait(60));
  steps.push_back([to, end] {
    TPoint p = end();
    // Stopping 5 pixels short gives the target widget a move of its own before the one that
    // reaches the drop point.
    moveTo(to(), p.x - 5, p.y);
    return true;
  });
  steps.push_back(wait(60));
  steps.push_back([to, end] {
    TPoint p = end();
    moveTo(to(), p.x, p.y);
    return true;
  });
  steps.push_back(wait(60));
  // The release names no position: it lands where the last move left the pointer.
  steps.push_back([] {
    press(1, false);
    return true;
  });
  steps.push_back(wait(200));
}

}  // namespace

// The child process runs the windows and records values as strings; the parent reads them back by
// key, and a key never recorded reads "(none)".
TEST(CastPaneGui, ALevelDraggedFromTheCastFillsACell) {
  ChildRun run = runChild([] {
    // Static, so that the callbacks, which capture nothing, can reach them.
    static StepShell shell;
    static TCastBrowser *castPane = nullptr;
    static TXshViewer *sheet = nullptr;
    shell.onInit = [](StepShell &s) {
      ws::setMessageBoxHook([](const std::wstring &, const std::wstring &text) {
        record("messageBox", std::string(text.begin(), text.end()));
      });
      TFilePath dir(kovtest::makeTempDir("castdrag"));
      browserstest::writePli(dir + "walk.pli", 2);
      // The two drawings fill rows 0 and 1 of column 1, leaving row 4, where the drag ends, empty
      // beforehand.
      TApplication::instance()->getScene().loadMainLevel(0, 1, dir + "walk.pli");
      castPane = new TCastBrowser(&s, "P_CastBrowser", 0);
      castPane->setPlacement(TRect(10, 10, 309, 409));
      sheet = new TXshViewer(&s, "P_XshView", 0);
      sheet->setPlacement(TRect(320, 10, 919, 509));
    };
    std::vector<Step> steps = {
        [] { return ws::isVisible(windowOf(&shell)); },
        [] {
          // The casts give both panes one type, which a braced list in a range-for needs.
          for (TFrame *pane : {static_cast<TFrame *>(castPane), static_cast<TFrame *>(sheet)}) {
            pane->configureNotify(pane->getSize());
            pane->activate();
          }
          return true;
        },
        wait(300),
        [] { return castPane->getCast()->getThumbnailCount() == 1; },
    };
    // From the first cell's icon to row 5 of column 1.
    appendDrag(
        steps, [] { return static_cast<TWidget *>(castPane->getCast()); },
        [] {
          // The cell's origin does not include the scrolling, so the scroll position is added to
          // keep the press on the icon.
          Cast *cast = castPane->getCast();
          TPoint o = cast->getCellOrigin(0);
          return TPoint(o.x + 40, o.y + 50 + cast->getScrollPosition().y);
        },
        [] { return static_cast<TWidget *>(sheet->getCellArea()); },
        [] {
          // Rows are 12 pixels high and y runs up, so row 4, counted from 0, lies 48 to 60 pixels
          // below the top; 54 is its middle.
          TWidget *cells = sheet->getCellArea();
          return TPoint(TXshCellViewer::columnX(1) + 30, cells->getLy() - 12 * 4 - 6);
        });
    steps.push_back([] {
      TXshLevel *level = getCurrentXsheet()->getCell(4, 1).getLevel();
      record("cell", level ? toUtf8String(level->getName()) : std::string("(empty)"));
      record("castName", toUtf8String(castPane->getCast()->getThumbnail(0)->getName()));
      record("current", castPane->getCast()->getCurrentIndex());
      // One character a row, shown when the check fails: "xx......" means that the drop added
      // nothing.
      std::string cells;
      for (int r = 0; r < 8; ++r) cells += getCurrentXsheet()->getCell(r, 1).getLevel() ? "x" : ".";
      record("cells", cells);
      return true;
    });
    shell.steps = steps;
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  // Without these two checks a child that recorded nothing could pass the name comparison, both
  // names reading "(none)".
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["messageBox"], "(none)");
  EXPECT_EQ(run["cell"], run["castName"]) << run["current"] << " " << run["cells"];
  EXPECT_NE(run["cell"], "(empty)");
}

TEST(DebugPaneGui, ARedMessageFromAWorkerThreadShows) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static TDebugMessageViewer *pane = nullptr;
    // Started in one step and joined in a later one, so it must outlive both; destroying a thread
    // that is still joinable would end the process.
    static std::thread worker;
    shell.onInit = [](StepShell &s) {
      pane = new TDebugMessageViewer(&s, "DebugMessageViewer", TFrame::TitleText);
      pane->setPlacement(TRect(10, 10, 409, 209));
    };
    auto redPixels = [] {
      int count = 0;
      for (int y = 8; y < 24; ++y)
        for (int x = 10; x < 200; x += 1) {
          uint32_t c = pixel(pane, x, y);
          // Strong red with little green and blue: 0xFF0000 counts, while white fails on its
          // green.
          if ((c >> 16) > 200 && ((c >> 8) & 0xff) < 80 && (c & 0xff) < 80) ++count;
        }
      return count;
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(&shell)); },
        [] {
          pane->activate();
          TDebugMessage::message("from the GUI thread", 0);
          return true;
        },
        wait(200),
        [redPixels] {
          // Counted before the worker starts, so that red found later can only come from its
          // message.
          record("redBefore", redPixels());
          worker = std::thread([] { TDebugMessage::message("a worker failed", 1); });
          return true;
        },
        [redPixels] { return redPixels() > 0; },
        [redPixels] {
          // Joined only once red shows, so the GUI thread is never blocked while the message is on
          // its way.
          worker.join();
          record("redAfter", redPixels());
          record("count", getDebugMessageMgr()->getMessageCount());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["redBefore"], "0");
  EXPECT_NE(run["redAfter"], "0");
  // One message from each thread.
  EXPECT_EQ(run["count"], "2");
}

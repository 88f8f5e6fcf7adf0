// Files dropped on the level viewer from another program (XDND): loaded
// one a tick in drop order; a damaged one is reported and the next still
// loads; a second drag keeps what the first queued.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "iomanager.h"
#include "tapplication.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "txsheet.h"
#include "wsmessagebox.h"
// Last: the X headers define None.
#include "../toolkit/core/toolkitrun.h"
#include "xdndsource.h"

namespace {

using namespace toolkitrun;

// Counts the loads: each ends with a global refresh.
struct LoadCounter final : TChangeObserver, TChangeObserverT<TGlobalChange> {
  std::vector<int> ticks;
  int *tick = nullptr;
  void onChange(const TGlobalChange &c) override {
    if (!c.m_sceneChanged && tick) ticks.push_back(*tick);
  }
};

std::string readAll(const std::string &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ViewerDrop, LoadsDroppedFilesOneATickAndReportsADamagedOne) {
  const std::string dir = kovtest::makeTempDir("viewerdrop");
  std::ofstream(dir + "/damaged.kov") << "not a scene";
  const std::string log = dir + "/messages.log";
  ChildRun run = runChild([&] {
    {
      TSceneModel scene;
      scene.save(TFilePath(dir + "/first.kov"));
      scene.save(TFilePath(dir + "/second.kov"));
    }
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static LoadCounter counter;
    static int tick = 0;
    setenv("KOVSTUDIO_MESSAGE_LOG", log.c_str(), 1);
    ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
    shell.onInit = [](StepShell &s) {
      viewer = new TViewer(&s);
      viewer->setPlacement(TRect(10, 10, 309, 209));
      counter.tick = &tick;
      TObserverRegistry::instance()->attach(&counter);
    };
    auto drop = [](const std::string &uris) -> Step {
      auto thread = std::make_shared<std::thread>();
      auto result = std::make_shared<kovtest::XdndSourceRun>();
      auto started = std::make_shared<bool>(false);
      return [=] {
        if (!*started) {
          *started = true;
          int sx = 150, sy = 100;
          ws::clientToScreen(windowOf(viewer), sx, sy);
          *thread = std::thread([=] { *result = kovtest::runXdndSource(uris, "", sx, sy, false); });
          return false;
        }
        if (thread->joinable() && (result->finished || shell.ticks > 200)) {
          thread->join();
          record("accepted" + std::to_string(uris.size()), result->finishedAccepted);
          return true;
        }
        return !thread->joinable();
      };
    };
    const std::string base = "file://" + dir;
    shell.steps = {
        [] { return ws::isVisible(windowOf(viewer)); },
        // A question box of the scene commands is open: the loads wait.
        [] {
          IoManager::setQuestionOpen(true);
          return true;
        },
        drop(base + "/damaged.kov\r\n" + base + "/first.kov\r\n"),
        wait(100),
        [] {
          record("queuedAfterFirstDrag", viewer->getPendingFiles().size());
          return true;
        },
        drop(base + "/second.kov\r\n"),
        wait(100),
        [] {
          record("queuedAfterSecondDrag", viewer->getPendingFiles().size());
          IoManager::setQuestionOpen(false);
          return true;
        },
        [] {
          // Let the loads run, counting the viewer's timer ticks meanwhile.
          ++tick;
          return viewer->getPendingFiles().empty() && tick > 20;
        },
        [] {
          record("loads", counter.ticks.size());
          record("columns", TApplication::instance()->getXsheet()->getColumnCount());
          TObserverRegistry::instance()->detach(&counter);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["queuedAfterFirstDrag"], "2");
  EXPECT_EQ(run["queuedAfterSecondDrag"], "3");
  // The second drag kept the first's files; both good scenes loaded.
  EXPECT_EQ(run["loads"], "2");
  const std::string messages = readAll(log);
  EXPECT_NE(messages.find("E_Loading_%1_%2\t" + dir + "/damaged.kov"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("first.kov"), std::string::npos) << messages;
}

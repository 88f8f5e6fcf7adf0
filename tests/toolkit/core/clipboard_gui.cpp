// Text on the program's clipboard is offered to other programs.
#include "tclipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "toolkitrun.h"
#include "xselectionclient.h"

namespace {

using namespace toolkitrun;

// Copies text, then a payload that has none, and asks for CLIPBOARD as UTF8_STRING after each. The
// shell's steps run one after another inside the child's main loop, and the steps returning done
// hold up the next until the reader has finished. The reader has its own thread so that the loop
// stays free to answer its request.
TEST(Clipboard, AnotherProgramReadsTheCopiedTextAsUtf8) {
  ChildRun run = runChild([] {
    static StepShell shell;
    std::atomic<bool> done{false};
    std::string text;
    std::unique_ptr<std::thread> reader;
    auto readClipboard = [&] {
      reader = std::make_unique<std::thread>([&] {
        kovtest::SelectionClient client;
        Atom type = None;
        client.request(client.atom("CLIPBOARD"), client.atom("UTF8_STRING"), text, type);
        done = true;
      });
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          TClipboard::instance()->setData(TDataP(new TTextData(L"Gr\u00fc\u00dfe \u2713")));
          readClipboard();
          return true;
        },
        [&] { return done.load(); },
        [&] {
          // Join before text is read and before readClipboard replaces the thread: destroying a
          // joinable std::thread ends the program.
          reader->join();
          record("text", text);
          // A payload that is no text takes the text off the X clipboard.
          class Cells final : public TData {
            TData *clone() const override { return new Cells; }
          };
          TClipboard::instance()->setData(TDataP(new Cells));
          done = false;
          // A marker that survives only if the second request writes nothing to text.
          text = "(unread)";
          readClipboard();
          return true;
        },
        [&] { return done.load(); },
        [&] {
          reader->join();
          record("afterCells", text);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  // The literal is split after \x9F because the hex escape would otherwise take the e as another
  // digit.
  EXPECT_EQ(run["text"], "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93");
  EXPECT_EQ(run["afterCells"], "(unread)");
}

}  // namespace

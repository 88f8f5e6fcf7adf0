// The selection service against a second X client: serving CLIPBOARD and
// PRIMARY (targets, conversions, INCR, requestors that vanish or stop
// reading), reading another program's selection, and the hand-over to a
// clipboard manager.
#include "wsselection.h"
#include "wswindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "xselectionclient.h"

namespace {

using kovtest::SelectionClient;

// Runs the layer's event pump until `done` or 10 s.
void pumpUntil(const std::function<bool()> &done) {
  // The deadline only ends the pumping. Nothing is reported when it passes, so callers check their
  // own results.
  auto due = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < due) {
    ws::Message m;
    // Messages taken here are dropped, not dispatched: the tests need the pumping itself, not the
    // window messages.
    ws::peekMessage(m, 0, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs `body` on a thread with its own X client while the layer pumps.
void withClient(const std::function<void(SelectionClient &)> &body) {
  // The thread uses `done` and `body` by reference, which holds because it is joined before this
  // returns. A body that never ends would block at the join even after the pump has given up, so
  // requests inside it need their own timeouts.
  std::atomic<bool> done{false};
  std::thread thread([&] {
    SelectionClient client;
    body(client);
    done = true;
  });
  pumpUntil([&] { return done.load(); });
  thread.join();
}

class Selections : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(ws::open()); }
};

TEST_F(Selections, OwnerAnswersTargetsTextAndRefusesOtherTargets) {
  // The literal is split because a hex escape takes as many hex digits as follow: the "e" after
  // \x9F would otherwise become part of the escape.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93";  // "Grüße ✓"
  ASSERT_TRUE(ws::setSelectionText(ws::Selection::Clipboard, text));
  ASSERT_TRUE(ws::setSelectionText(ws::Selection::Primary, "primary"));
  EXPECT_TRUE(ws::ownsSelection(ws::Selection::Clipboard));
  std::string utf8, latin1, primary, png;
  Atom utf8Type = None, latin1Type = None, type = None;
  bool pngAnswered = true;
  std::vector<std::string> names;
  // The requests come from a second thread since this one has to pump to answer them. Results go
  // into locals that are checked after the join.
  withClient([&](SelectionClient &c) {
    for (Atom a : c.targets(c.atom("CLIPBOARD"))) {
      char *name = XGetAtomName(c.d, a);
      names.push_back(name);
      XFree(name);
    }
    c.request(c.atom("CLIPBOARD"), c.atom("UTF8_STRING"), utf8, utf8Type);
    c.request(c.atom("CLIPBOARD"), XA_STRING, latin1, latin1Type);
    c.request(XA_PRIMARY, c.atom("UTF8_STRING"), primary, type);
    pngAnswered = c.request(c.atom("CLIPBOARD"), c.atom("image/png"), png, type);
    // The atom is looked up while the client exists and reduced to 1 or 0, so the check after the
    // join needs no connection.
    utf8Type = utf8Type == c.atom("UTF8_STRING") ? 1 : 0;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"TARGETS", "TIMESTAMP", "UTF8_STRING", "STRING"}));
  EXPECT_EQ(utf8, text);
  EXPECT_EQ(utf8Type, 1u);
  EXPECT_EQ(latin1Type, XA_STRING);
  EXPECT_EQ(latin1, "Gr\xFC\xDF" "e ?") << "Latin-1, other characters as '?'";
  EXPECT_EQ(primary, "primary");
  EXPECT_FALSE(pngAnswered) << "an unknown target is refused";
  ws::clearSelection(ws::Selection::Primary);
  EXPECT_FALSE(ws::ownsSelection(ws::Selection::Primary));
}

TEST_F(Selections, LargeTextsGoInIncrChunksAndDeadRequestorsAreDropped) {
  // 3 MB of 'x' with a changing letter at each 997th byte (offset 0 holds 'a', offset 997 holds
  // 'j', as 997 % 26 is 9), so that pieces lost or swapped show up in the comparison and not just
  // in the length.
  std::string big(3 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 997) big[i] = char('a' + i % 26);
  ASSERT_TRUE(ws::setSelectionText(ws::Selection::Clipboard, big));
  std::string stalled, read;
  Atom stalledType = None, type = None;
  bool vanished = false;
  withClient([&](SelectionClient &c) {
    // One requestor starts an INCR transfer and never reads; another starts
    // one and goes away; a third still gets the whole text.
    c.request(c.atom("CLIPBOARD"), c.atom("UTF8_STRING"), stalled, stalledType, 3000, true);
    stalledType = stalledType == c.atom("INCR") ? 1 : 0;
    {
      // The inner block ends this client with its transfer begun but unread, before the reader
      // below asks.
      SelectionClient gone;
      std::string data;
      Atom t = None;
      vanished = gone.request(gone.atom("CLIPBOARD"), gone.atom("UTF8_STRING"), data, t, 3000, true);
    }
    // The stalled client `c` is still alive here, so this transfer has to get on beside one that
    // makes no progress.
    SelectionClient reader;
    reader.request(reader.atom("CLIPBOARD"), reader.atom("UTF8_STRING"), read, type, 5000);
  });
  EXPECT_EQ(stalledType, 1u) << "announced as INCR";
  EXPECT_TRUE(vanished);
  EXPECT_EQ(read.size(), big.size());
  EXPECT_TRUE(read == big);
}

TEST_F(Selections, ReadsAnotherProgramsTextAlsoInIncrChunksWithinTheTimeout) {
  // Ownership left from an earlier test is given up first, so the reads below concern the other
  // client's text.
  ws::clearSelection(ws::Selection::Clipboard);
  const std::string text = "from another program \xE2\x9C\x93";
  std::string big(700000, 'q');
  big[12345] = 'Z';
  struct Case {
    std::string text;
    size_t chunk;
  };
  // The first case passes a chunk size of 0, the second 65536, into which 700,000 bytes do not
  // divide evenly: ten full chunks leave 44,640 bytes for a last, shorter one.
  for (const Case &c : {Case{text, 0}, Case{big, 65536}}) {
    std::atomic<bool> stop{false}, owning{false};
    // The owner needs a thread of its own because readSelectionText blocks this one while it waits
    // for the answer. The thread refers to `c`, `stop` and `owning`, so it is joined before the
    // loop moves on.
    std::thread owner([&] {
      SelectionClient client;
      client.serve(client.atom("CLIPBOARD"), c.text, stop, owning, c.chunk);
    });
    while (!owning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string got;
    EXPECT_TRUE(ws::readSelectionText(ws::Selection::Clipboard, got, 3000));
    EXPECT_TRUE(got == c.text) << got.size() << " bytes";
    stop = true;
    owner.join();
  }

  // An owner that never answers: the read gives up.
  std::atomic<bool> stop{false}, owning{false};
  std::thread silent([&] {
    SelectionClient client;
    client.serve(client.atom("CLIPBOARD"), "never", stop, owning, 0, true);
  });
  while (!owning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string got;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ws::readSelectionText(ws::Selection::Clipboard, got, 300));
  // The limit is far above the 300 ms asked for, so a slow machine does not fail the test while a
  // real hang does.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no hang";
  stop = true;
  silent.join();
}

TEST_F(Selections, ClipboardIsHandedToAClipboardManagerAtExit) {
  // The three calls go from nothing owned, to text owned without a manager, to both present; only
  // the last may succeed.
  EXPECT_FALSE(ws::handOverClipboard(100)) << "nothing owned";
  ASSERT_TRUE(ws::setSelectionText(ws::Selection::Clipboard, "keep me"));
  EXPECT_FALSE(ws::handOverClipboard(100)) << "no manager runs";
  std::atomic<bool> stop{false}, owning{false};
  std::string saved;
  std::thread manager([&] {
    SelectionClient client;
    client.manage(saved, stop, owning);
  });
  while (!owning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(ws::handOverClipboard(3000));
  stop = true;
  manager.join();
  // `saved` is written by the manager's thread, so it is read only after the join.
  EXPECT_EQ(saved, "keep me");
}

}  // namespace

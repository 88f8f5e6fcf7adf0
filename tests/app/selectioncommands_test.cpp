// Copy, cut, paste and delete on a fake selection of a list of words.
#include <gtest/gtest.h>

#include "apptest.h"
#include "selectioncommands.h"
#include "tguicommand.h"
#include "tselection.h"
#include "tundo.h"

namespace {

struct Words final : TData {
  std::vector<std::string> words;
  explicit Words(std::vector<std::string> w) : words(std::move(w)) {}
  TData *clone() const override { return new Words(words); }
};

std::vector<std::string> g_list;  // the document

// Selects the index range [from, to).
class RangeSelection final : public TSelection {
public:
  RangeSelection(int from, int to) : m_from(from), m_to(to) {}
  TSelection *clone() const override { return new RangeSelection(m_from, m_to); }
  void selectNone() override { m_from = m_to = 0; }
  // An empty range answers empty data, and cut and deleteContent pass that on, which is how the
  // commands learn that nothing was taken. The range 1 to 3 of a, b, c, d gives b, c.
  TDataP copy() override {
    if (m_from == m_to) return TDataP();
    return TDataP(new Words({g_list.begin() + m_from, g_list.begin() + m_to}));
  }
  // The words must be copied before the erase, since the answer is what an undo puts back. The
  // range itself is left as it was, so m_from still marks the place to insert at.
  TDataP cut() override {
    TDataP d = copy();
    g_list.erase(g_list.begin() + m_from, g_list.begin() + m_to);
    return d;
  }
  // Deleting blanks the words but keeps their places, so the list stays as long as before. This is
  // what sets it apart from cut.
  TDataP deleteContent() override {
    TDataP d = copy();
    for (int i = m_from; i < m_to; ++i) g_list[size_t(i)] = "";
    return d;
  }
  TDataP paste(const TDataP &data) override {
    // The cast gives null for empty data as well as for data of another kind, and then the list is
    // left alone.
    auto *w = dynamic_cast<Words *>(data.getPointer());
    if (!w) return TDataP();
    g_list.insert(g_list.begin() + m_from, w->words.begin(), w->words.end());
    // The selection now covers just the pasted words: two words pasted at 1 make the range 1 to 3.
    m_to = m_from + int(w->words.size());
    return TDataP();
  }
  // The two ways match the two removals: inserting undoes a cut, which closed the gap, and
  // overwriting undoes a delete, which left blank places. Overwriting needs the list to be long
  // enough still to hold the words from m_from on.
  void restoreContent(const TDataP &data, bool insert) override {
    auto *w = dynamic_cast<Words *>(data.getPointer());
    if (!w) return;
    if (insert)
      g_list.insert(g_list.begin() + m_from, w->words.begin(), w->words.end());
    else
      for (size_t i = 0; i < w->words.size(); ++i) g_list[size_t(m_from) + i] = w->words[i];
  }
  int m_from, m_to;
};

struct Owner final : TSelectionOwner {
  bool refuse = false;
  int changes = 0;
  RangeSelection current{0, 0};
  void onSelectionChanged() override { ++changes; }
  // The saved selection is only read: its range is copied into the owner's own selection, which
  // then becomes current. With refuse set, nothing changes and the caller is told so by false. The
  // cast expects a RangeSelection, the one kind used here.
  bool restoreSelection(TSelection *saved) override {
    if (refuse) return false;
    auto *r = static_cast<RangeSelection *>(saved);
    current.m_from = r->m_from, current.m_to = r->m_to;
    TSelection::makeCurrent(&current);
    return true;
  }
};

struct Commands : ::testing::Test {
  Owner owner;
  SelectionCommandList list;
  void SetUp() override {
    apptest::makeRoot(false);
    list.add(new CopyCommand());
    list.add(new CutCommand());
    list.add(new PasteCommand());
    list.add(new DeleteCommand());
    // Binding the selection to the list is what makes the four commands available while it is
    // current.
    owner.current.init(&owner, &list);
    TUndoManager::manager()->reset();
    // The clipboard and the undo history are shared by the whole program, so both are emptied
    // before each test.
    setClipboardData(TDataP());
    g_list = {"a", "b", "c", "d"};
    apptest::takeMessages();
  }
  void TearDown() override {
    // The selection is dropped before its commands are deleted, and before the owner that holds it
    // goes away with the fixture.
    TSelection::makeCurrent(nullptr);
    list.deleteAll();
  }
  // Equal bounds select nothing but still give a position, as the paste test uses.
  void select(int from, int to) {
    owner.current.m_from = from, owner.current.m_to = to;
    TSelection::makeCurrent(&owner.current);
  }
  std::vector<std::string> clip() {
    auto *w = dynamic_cast<Words *>(getClipboardData().getPointer());
    return w ? w->words : std::vector<std::string>{"<none>"};
  }
};

using V = std::vector<std::string>;

TEST_F(Commands, TheyActOnlyWhileASelectionIsCurrent) {
  EXPECT_FALSE(TGuiCommand("MI_Copy").hasAction());
  select(0, 1);
  EXPECT_TRUE(TGuiCommand("MI_Copy").hasAction());
  TSelection::makeCurrent(nullptr);
  TGuiCommand::execute("MI_Clear");
  EXPECT_EQ(g_list, (V{"a", "b", "c", "d"}));
}

// A copy leaves the list alone, so its undo step is about the clipboard only: undo brings back
// "old" and redo brings back b, c.
TEST_F(Commands, CopyAndItsUndoSwapTheClipboard) {
  setClipboardData(TDataP(new Words({"old"})));
  select(1, 3);
  TGuiCommand::execute("MI_Copy");
  EXPECT_EQ(clip(), (V{"b", "c"}));
  TUndoManager::manager()->undo();
  EXPECT_EQ(clip(), V{"old"});
  TUndoManager::manager()->redo();
  EXPECT_EQ(clip(), (V{"b", "c"}));
  // A copy of nothing empties the clipboard.
  select(2, 2);
  TGuiCommand::execute("MI_Copy");
  EXPECT_EQ(clip(), V{"<none>"});
}

TEST_F(Commands, CutUndoPutsBackWhatWasCutWhateverTheClipboardHoldsNow) {
  setClipboardData(TDataP(new Words({"old"})));
  select(1, 3);
  TGuiCommand::execute("MI_Cut");
  EXPECT_EQ(g_list, (V{"a", "d"}));
  // A third content separates the step's own records from the present clipboard: undo must return
  // b, c to the list and "old" to the clipboard, with "other" used for neither.
  setClipboardData(TDataP(new Words({"other"})));
  TUndoManager::manager()->undo();
  EXPECT_EQ(g_list, (V{"a", "b", "c", "d"}));
  EXPECT_EQ(clip(), V{"old"});
  TUndoManager::manager()->redo();
  EXPECT_EQ(g_list, (V{"a", "d"}));
  EXPECT_EQ(clip(), (V{"b", "c"}));
}

TEST_F(Commands, ACutOrDeleteThatAnswersNothingKeepsTheClipboardAndAddsNoStep) {
  for (const char *command : {"MI_Cut", "MI_Clear"}) {
    // The reset in each round makes the failing undo below speak for that command alone.
    TUndoManager::manager()->reset();
    setClipboardData(TDataP(new Words({"old"})));
    select(2, 2);
    TGuiCommand::execute(command);
    EXPECT_EQ(clip(), V{"old"}) << command;
    EXPECT_FALSE(TUndoManager::manager()->undo()) << command;
    EXPECT_EQ(g_list, (V{"a", "b", "c", "d"})) << command;
  }
}

TEST_F(Commands, PasteIsOneRecordAndRedoPastesTheSamePayload) {
  select(1, 1);
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(apptest::takeMessages(), V{"E_CanNotPaste_%1\tNothing to paste"});
  // A paste with an empty clipboard is reported and leaves no step to undo.
  EXPECT_FALSE(TUndoManager::manager()->undo());
  setClipboardData(TDataP(new Words({"x", "y"})));
  TGuiCommand::execute("MI_Paste");
  EXPECT_EQ(g_list, (V{"a", "x", "y", "b", "c", "d"}));
  TUndoManager::manager()->undo();
  EXPECT_EQ(g_list, (V{"a", "b", "c", "d"}));
  // Changing the clipboard before the redo shows that the step keeps its own x, y and does not
  // read the clipboard again.
  setClipboardData(TDataP(new Words({"z"})));
  TUndoManager::manager()->redo();
  EXPECT_EQ(g_list, (V{"a", "x", "y", "b", "c", "d"}));
}

TEST_F(Commands, DeleteUndoWritesTheContentBackUnlessTheOwnerRefuses) {
  select(0, 2);
  TGuiCommand::execute("MI_Clear");
  EXPECT_EQ(g_list, (V{"", "", "c", "d"}));
  TUndoManager::manager()->undo();
  EXPECT_EQ(g_list, (V{"a", "b", "c", "d"}));
  // The redo has to restore the selection through the owner first. When that is refused, it must
  // not blank a and b again.
  owner.refuse = true;
  TUndoManager::manager()->redo();
  EXPECT_EQ(g_list, (V{"a", "b", "c", "d"}));
}

}  // namespace

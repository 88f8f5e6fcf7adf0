// An error box opened by a press held as a hand holds it, in the running
// program's browser room: a folder of the tree that cannot be read. The box
// takes the pointer and the keys, closes by OK, Return or Escape, the main
// window's shortcuts wait meanwhile, and the program takes input again.
#include <gtest/gtest.h>

#include <pwd.h>

// Last: the X headers define None.
#include "programtest.h"

namespace {

using programtest::Program;
namespace fs = std::filesystem;

// The tree's Documents, History and Work nodes in the browser room (y down).
constexpr int kNodeX = 77, kDocumentsY = 90, kHistoryY = 115, kWorkY = 165;
// The selected node's label colour.
constexpr uint32_t kSelected = 0xffbd81;

void shot(Program &p, const std::string &name) {
  if (const char *dir = std::getenv("KOV_SHOTS")) {
    std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
  (void)p;
}

TEST(HeldPress, AnErrorBoxFromATreePressClosesByOKReturnOrEscape) {
  Program p{"heldpress"};
  ASSERT_NE(p.d, nullptr);
  std::string home = kovtest::makeTempDir("heldpress-home");
  fs::create_directories(home + "/Documents");
  fs::create_directories(home + "/.config");
  std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
  p.environment = {{"HOME", home}};
  const passwd *user = getpwuid(geteuid());
  std::ofstream(p.root + "/layouts/" + (user && user->pw_name ? user->pw_name : "user") + ".txt")
      << "browser.layout\n";
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  auto selected = [](const std::vector<uint32_t> &label) {
    return std::count(label.begin(), label.end(), kSelected) > 20;
  };
  // The tree shows, with Work selected.
  ASSERT_TRUE(selected(p.waitPixels(w, kNodeX - 27, kWorkY - 8, 40, 16, selected, 8000)));
  // The folder cannot be read any more, as one on a removed disk (even by
  // root): a link to itself takes its place.
  fs::remove(home + "/Documents");
  fs::create_directory_symlink(home + "/Documents", home + "/Documents");

  for (const char *close : {"OK", "Return", "Escape"}) {
    SCOPED_TRACE(close);
    size_t shown = p.messageKeys().size();
    p.moveTo(w, kNodeX, kDocumentsY);
    p.button(1, true);
    // The box opens while the button is held.
    Window box = p.waitFor("Error", 8000);
    ASSERT_NE(box, 0u);
    programtest::sleepMs(100);
    p.button(1, false);
    ASSERT_TRUE(p.waitUntil([&] { return programtest::boxDrawn(p.d, box); }));
    EXPECT_EQ(p.messageKeys().size(), shown + 1);
    // "Cannot read the folder", from the tree or from the grid it fills.
    EXPECT_TRUE(p.lastMessage() == "E_CanNotReadDirectory_%1" || p.lastMessage().rfind("E_ReadingFolder", 0) == 0)
        << p.lastMessage();
    shot(p, std::string("heldpress_") + close);
    // The main window's Ctrl+L does not open the Load Scene popup over it.
    p.key(XK_l, {XK_Control_L});
    EXPECT_EQ(p.waitFor("Load Scene", 600), 0u);
    if (std::string(close) == "OK") {
      XWindowAttributes a;
      XGetWindowAttributes(p.d, box, &a);
      p.moveTo(box, a.width / 2, a.height - 22);
      p.button(1, true);
      programtest::sleepMs(100);
      p.button(1, false);
    } else {
      p.key(std::string(close) == "Return" ? XK_Return : XK_Escape);
    }
    ASSERT_TRUE(p.waitGone("Error")) << "the box stays open";
    // The main window takes clicks again: History gets selected, and back.
    p.click(w, kNodeX - 10, kHistoryY);
    EXPECT_TRUE(selected(p.waitPixels(w, kNodeX - 27, kHistoryY - 8, 40, 16, selected)));
    EXPECT_EQ(p.waitFor("Load Scene", 300), 0u);
  }
  // Its keys too.
  p.focus(w);
  p.key(XK_l, {XK_Control_L});
  EXPECT_NE(p.waitFor("Load Scene", 8000), 0u);
}

}  // namespace

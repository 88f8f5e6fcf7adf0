// The program as a user meets it: kovstudio started on a copy of the bundled
// root folder under the test's X server, driven with synthetic keys and
// clicks, checked by its pixels, its files and its message boxes.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <pwd.h>

#include "programtest.h"

namespace {

using namespace programtest;

constexpr uint32_t kToggleOn = 0xffd65c, kToggleOff = 0xabd3e5;

int toggleX(int width, int n, int i) { return width - 1 - 45 * (n - i); }

TEST(Program, StartsInTheStoredRoomWithItsStripAndRoomBar) {
  Program p;
  ASSERT_NE(p.d, nullptr);
  p.start();
  Window w = p.main();
  ASSERT_NE(w, 0u) << "no main window";
  XWindowAttributes a;
  XGetWindowAttributes(p.d, w, &a);
  EXPECT_EQ(p.waitPixel(w, 323, 10, kTitleColour), kTitleColour);
  EXPECT_EQ(p.waitPixel(w, a.width - 2, 0, kTitleColour), kTitleColour);
  // The menu bar over x 0 to 299, the slanted joint after it.
  EXPECT_EQ(p.waitPixel(w, 299, 20, kMenubar), kMenubar);
  EXPECT_EQ(p.waitPixel(w, 300, 0, kMenubar), kMenubar);
  EXPECT_EQ(p.waitPixel(w, 322, 20, kTitleColour), kTitleColour);
  // Four rooms: browser, compositing, drawing, xsheet; xsheet is current.
  for (int i = 0; i < 4; ++i) {
    uint32_t lit = i == 3 ? kToggleOn : kToggleOff;
    EXPECT_EQ(p.waitPixel(w, toggleX(a.width, 4, i) + 3, 10, lit), lit) << "toggle " << i;
  }
  EXPECT_EQ(p.waitPixel(w, toggleX(a.width, 4, 0) - 2, 10, kTitleColour), kTitleColour);
  EXPECT_TRUE(p.messageKeys().empty());

  // Key 2: the compositing room; undo and redo follow.
  p.key(XK_2, {}, w);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, toggleX(a.width, 4, 1) + 3, 10) == kToggleOn; }));
  EXPECT_EQ(p.waitPixel(w, toggleX(a.width, 4, 3) + 3, 10, kToggleOff), kToggleOff);
  p.key(XK_z, {XK_Control_L}, w);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, toggleX(a.width, 4, 3) + 3, 10) == kToggleOn; }));
  p.key(XK_y, {XK_Control_L}, w);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, toggleX(a.width, 4, 1) + 3, 10) == kToggleOn; }));
  // A click on the first toggle.
  p.click(w, toggleX(a.width, 4, 0) + 20, 10);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, toggleX(a.width, 4, 0) + 3, 10) == kToggleOn; }));
  EXPECT_EQ(p.quit(w), 0);

  // The next start opens in the browser room.
  p.start();
  w = p.main();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(p.waitUntil([&] { return p.pixel(w, toggleX(a.width, 4, 0) + 3, 10) == kToggleOn; }));
  EXPECT_EQ(p.quit(w), 0);
}

// What a window manager shows of the program (its class and icon), and
// what the start-up leaves for later: the GL driver and the movie libraries
// are loaded by the first view or movie that needs them. The program starts
// in the browser room alone, which holds no OpenGL view (the viewer of the
// other rooms is one).
TEST(Program, MainWindowHasTheProgramIconAndStartsWithoutGLOrMovieLibraries) {
  Program p;
  const passwd *user = getpwuid(geteuid());
  std::ofstream(p.root + "/layouts/" + (user && user->pw_name ? user->pw_name : "user") + ".txt")
      << "browser.layout\n";
  p.start();
  Window w = p.main();
  ASSERT_NE(w, 0u);
  XClassHint hint = {};
  ASSERT_TRUE(XGetClassHint(p.d, w, &hint));
  EXPECT_STREQ(hint.res_name, "kovstudio");
  EXPECT_STREQ(hint.res_class, "Kovstudio");
  XFree(hint.res_name);
  XFree(hint.res_class);

  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  ASSERT_EQ(XGetWindowProperty(p.d, w, XInternAtom(p.d, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data),
            Success);
  std::vector<long> icon;
  if (data && format == 32) icon.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
  if (data) XFree(data);
  // Width, height, then ARGB pixels, for each size.
  std::vector<std::string> sizes;
  size_t at = 0;
  while (at + 2 <= icon.size()) {
    long lx = icon[at], ly = icon[at + 1];
    ASSERT_TRUE(lx > 0 && ly > 0 && at + 2 + size_t(lx * ly) <= icon.size()) << "a damaged icon entry";
    long opaque = 0, transparent = 0;
    for (long k = 0; k < lx * ly; ++k) {
      uint32_t alpha = uint32_t(icon[at + 2 + size_t(k)]) >> 24;
      opaque += alpha == 255, transparent += alpha == 0;
    }
    EXPECT_GT(opaque, lx * ly / 4) << lx << "x" << ly;
    EXPECT_LT(opaque + transparent, lx * ly * 2) << lx << "x" << ly;
    sizes.push_back(std::to_string(lx) + "x" + std::to_string(ly));
    at += 2 + size_t(lx * ly);
  }
  EXPECT_EQ(at, icon.size());
  EXPECT_EQ(sizes, (std::vector<std::string>{"16x16", "32x32", "48x48"}));

  std::string maps = readFile("/proc/" + std::to_string(p.pid) + "/maps");
  ASSERT_FALSE(maps.empty());
  for (const char *library : {"_dri.so", "libLLVM", "libavcodec", "libavformat", "libkovmovie"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " loaded at start-up";
  EXPECT_EQ(p.quit(w), 0);
}

TEST(Program, SavesWithCtrlSAndQuitsAfterAskingWithTheOutputInTheTrash) {
  Program p;
  p.start();
  Window w = p.main();
  ASSERT_NE(w, 0u);
  std::ofstream(p.root + "/output/movie.avi") << "frames";
  p.key(XK_s, {XK_Control_L}, w);
  EXPECT_TRUE(p.waitUntil([&] { return fs::exists(p.root + "/work/noname.kov"); }));
  // The history is written just after the scene.
  EXPECT_TRUE(p.waitUntil([&] {
    bool historyWritten = false;
    for (auto &e : fs::directory_iterator(p.root + "/env"))
      if (e.path().filename().string().find("_history.txt") != std::string::npos)
        historyWritten = readFile(e.path().string()).find("/work/noname.kov") != std::string::npos;
    return historyWritten;
  }));
  // The undo list is empty after a save: one message, however often asked.
  p.key(XK_z, {XK_Control_L}, w);
  EXPECT_TRUE(p.waitFor("Error", 5000));
  p.key(XK_z, {XK_Control_L}, w);
  EXPECT_TRUE(p.answer("Error", 0));
  EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"E_WhatIsDoneIsDone"});

  // Alt+F4: no keeps the program; closing the window and yes ends it.
  p.key(XK_F4, {XK_Alt_L}, w);
  EXPECT_TRUE(p.answer("Question", 1));
  EXPECT_EQ(p.waitExit(500), -1);
  EXPECT_EQ(p.quit(w), 0);
  EXPECT_EQ(p.messageKeys(), (std::vector<std::string>{"E_WhatIsDoneIsDone", "Q_AreYouSure", "Q_AreYouSure"}));
  EXPECT_FALSE(fs::exists(p.root + "/output/movie.avi"));
  EXPECT_TRUE(fs::exists(p.data + "/Trash/files/movie.avi"));
}

TEST(Program, HelpOpensTheManualAndContextHelpThePageOfTheClickedControl) {
  Program p;
  p.start();
  Window w = p.main();
  ASSERT_NE(w, 0u);
  XWindowAttributes a;
  XGetWindowAttributes(p.d, w, &a);
  p.key(XK_F1, {}, w);
  EXPECT_TRUE(p.waitUntil([&] { return readFile(p.opened).find("/doc/index.html") != std::string::npos; }));
  // Help > Manual in the menu bar.
  std::remove(p.opened.c_str());
  p.click(w, 87, 10);
  p.click(w, 100, 40);
  EXPECT_TRUE(p.waitUntil([&] { return readFile(p.opened).find("/doc/index.html") != std::string::npos; }));
  p.key(XK_F1, {XK_Shift_L}, w);
  p.click(w, toggleX(a.width, 4, 2) + 20, 10);
  EXPECT_TRUE(p.waitUntil([&] { return readFile(p.opened).find("/doc/W_Drawing_Room.html") != std::string::npos; }))
      << readFile(p.opened);
  EXPECT_EQ(p.quit(w), 0);
}

// Context help on the panes of the browser room opens their pages, and
// Help > Update hands the update page's address on as it is.
TEST(Program, ContextHelpOnTheBrowserPanesAndTheUpdatePage) {
  Program p;
  p.start();
  Window w = p.main();
  ASSERT_NE(w, 0u);
  XWindowAttributes a;
  XGetWindowAttributes(p.d, w, &a);
  ASSERT_TRUE(p.showRoom(w, 0));
  // The scene pane: around its 116 x 108 view, under the pane's title.
  Window view = 0;
  ASSERT_TRUE(p.waitUntil([&] {
    view = p.findWindow(w, [](const XWindowAttributes &v) { return v.width == 116 && v.height == 108; });
    return view != 0;
  }, 8000));
  Window rootWindow, pane, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(p.d, view, &rootWindow, &pane, &children, &count));
  if (children) XFree(children);
  XWindowAttributes v;
  XGetWindowAttributes(p.d, view, &v);
  p.key(XK_F1, {XK_Shift_L}, w);
  p.click(pane, v.x + v.width + 3, v.y + v.height / 2);
  EXPECT_TRUE(p.waitUntil([&] { return readFile(p.opened).find("/doc/W_CurrentScene_Pane.html") != std::string::npos; }))
      << readFile(p.opened) << readFile(p.log);
  EXPECT_TRUE(p.messageKeys().empty()) << readFile(p.log);

  // Help > Update, the third entry of the last menu.
  p.click(w, 87, 10);
  p.click(w, 100, 80);
  EXPECT_TRUE(p.waitUntil([&] {
    return readFile(p.opened).find("\nhttps://kovstudio.example.org/update?vn=2.2\n") != std::string::npos;
  })) << readFile(p.opened);
  EXPECT_EQ(p.quit(w), 0);
}

TEST(Program, StartsWithoutLayoutsWithABrokenLayoutAndWithoutCursors) {
  {
    Program p;
    fs::remove_all(p.root + "/layouts");
    p.start();
    EXPECT_TRUE(p.answer("Error", 0));  // the layouts folder cannot be read
    EXPECT_TRUE(p.answer("Error", 0));  // the root folder needs its layouts
    Window w = p.waitFor(kTitle);
    ASSERT_NE(w, 0u);
    std::vector<std::string> keys = p.messageKeys();
    ASSERT_EQ(keys.size(), 2u) << readFile(p.log);
    EXPECT_EQ(keys[0], "E_CanNotReadLayoutDir_%1");
    EXPECT_EQ(keys[1].rfind("The KOV to run needs the '", 0), 0u);
    EXPECT_EQ(p.quit(w), 0);
  }
  {
    Program p;
    std::ofstream(p.root + "/layouts/drawing.layout") << "<layout><panels><grid/></panels></layout>";
    p.start();
    EXPECT_TRUE(p.answer("Error", 0));
    Window w = p.main();
    ASSERT_NE(w, 0u);
    XWindowAttributes a;
    XGetWindowAttributes(p.d, w, &a);
    EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"E_LoadingLayout_%1_%2"});
    // Three rooms are left.
    EXPECT_EQ(p.waitPixel(w, toggleX(a.width, 3, 2) + 3, 10, kToggleOn), kToggleOn);
    EXPECT_EQ(p.waitPixel(w, toggleX(a.width, 4, 0) + 3, 10, kTitleColour), kTitleColour);
    EXPECT_EQ(p.quit(w), 0);
  }
  {
    Program p;
    fs::create_directories(p.config + "/elsewhere");
    std::string copy = p.config + "/elsewhere/kovstudio";
    fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "kovstudio", copy);
    fs::permissions(copy, fs::perms::owner_all);
    p.start(copy);
    EXPECT_TRUE(p.answer("Error", 0));
    Window w = p.main();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(p.messageKeys(), std::vector<std::string>{"E_FileNotFound_%1"});
    EXPECT_EQ(p.quit(w), 0);
  }
}

}  // namespace

namespace {

// Ctrl and a letter pressed and released at once, as fast typists and
// macro keys do.
void tapCtrl(Program &p, KeySym sym) {
  p.keyDown(XK_Control_L, true);
  p.keyDown(sym, true);
  p.keyDown(sym, false);
  p.keyDown(XK_Control_L, false);
}

TEST(Program, CtrlKeysPressedAndReleasedAtOnceAreEachTaken) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  XWindowAttributes a;
  XGetWindowAttributes(p.d, w, &a);
  auto roomShown = [&](int i) { return p.pixel(w, toggleX(a.width, 4, i) + 3, 10) == kToggleOn; };
  // Twenty room switches, each an undo step: the first room, the second,
  // and so on; the sheet room the program starts in is not among them.
  for (int i = 0; i < 20; ++i) {
    p.keyDown(i % 2 ? XK_2 : XK_1, true);
    p.keyDown(i % 2 ? XK_2 : XK_1, false);
    ASSERT_TRUE(p.waitUntil([&] { return roomShown(i % 2); })) << i;
  }
  // Twenty undos bring the sheet room back, no fewer; twenty redos the
  // second room.
  for (int i = 0; i < 20; ++i) tapCtrl(p, XK_z);
  EXPECT_TRUE(p.waitUntil([&] { return roomShown(3); }, 10000));
  for (int i = 0; i < 20; ++i) tapCtrl(p, XK_y);
  EXPECT_TRUE(p.waitUntil([&] { return roomShown(1) && !roomShown(3); }, 10000));
  // None more than twenty either: no "nothing to undo" box.
  EXPECT_TRUE(p.messageKeys().empty()) << p.lastMessage();
  EXPECT_EQ(p.quit(w), 0);
}

// A new scene saved while "noname" is taken becomes "noname2": the title of
// the sheet room's viewer names it at once, and again after a room switch.
TEST(Program, PaneTitlesNameTheSceneOnceSaved) {
  Program p;
  fs::create_directories(p.root + "/work");
  std::ofstream(p.root + "/work/noname.kov") << "taken";
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  // The viewer's title, left of its title buttons.
  auto title = [&] { return p.pixels(w, 105, 27, 250, 12); };
  const std::vector<uint32_t> unsaved = title();
  p.key(XK_s, {XK_Control_L});
  ASSERT_TRUE(p.waitUntil([&] { return fs::exists(p.root + "/work/noname2.kov"); }));
  EXPECT_TRUE(p.waitUntil([&] { return title() != unsaved; })) << "the viewer still names the scene noname";
  const std::vector<uint32_t> saved = title();
  p.key(XK_3);
  p.key(XK_4);
  EXPECT_TRUE(p.waitUntil([&] { return title() == saved; }));
  EXPECT_EQ(p.quit(w), 0);
}

}  // namespace

// Where the keys go in the running program: a click anywhere in a text
// field's box gives it the keys, with Home, End and Ctrl+A; the program's
// Ctrl shortcuts keep working from a field; Enter gives the keys back to the
// room; the room's Up and Down work from the start and after a scene load.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sceneproperties.h"
#include "tfilepath.h"
#include "tscenemodel.h"
// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

// A click as a hand makes it: the button held 100 ms.
void handClick(Program &p, Window w, int x, int y) {
  p.moveTo(w, x, y);
  p.button(1, true);
  sleepMs(100);
  p.button(1, false);
}

// The same, with the press coming as the pointer arrives: before the
// program has handled the move, as when it is busy.
void clickOnArrival(Program &p, Window w, int x, int y) {
  int sx = 0, sy = 0;
  Window child;
  XTranslateCoordinates(p.d, w, DefaultRootWindow(p.d), x, y, &sx, &sy, &child);
  XTestFakeMotionEvent(p.d, -1, sx, sy, CurrentTime);
  p.button(1, true);
  sleepMs(100);
  p.button(1, false);
}

// A key as a hand types it: held 100 ms, with the modifiers around it.
void handKey(Program &p, KeySym sym, std::vector<KeySym> modifiers = {}) {
  for (KeySym m : modifiers) p.keyDown(m, true);
  p.keyDown(sym, true);
  sleepMs(100);
  p.keyDown(sym, false);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) p.keyDown(*it, false);
  sleepMs(50);
}

// Lower-case letters, digits and slashes typed by hand.
void handType(Program &p, const std::string &text) {
  for (char c : text) handKey(p, c == '/' ? KeySym(XK_slash) : KeySym(c));
}

// Where a top-level window lies on the screen.
PlacedWindow placed(Program &p, Window w) {
  XWindowAttributes a = {};
  XGetWindowAttributes(p.d, w, &a);
  PlacedWindow out{w, 0, 0, a.width, a.height};
  Window child;
  XTranslateCoordinates(p.d, w, DefaultRootWindow(p.d), 0, 0, &out.x, &out.y, &child);
  return out;
}

// The last message box's line in the log: its key and arguments.
std::string lastMessageLine(Program &p) {
  std::string text = readFile(p.log), line;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) line = l;
  return line;
}

// A hover tooltip on the screen.
bool tooltipShown(Program &p) {
  return p.findWindow(DefaultRootWindow(p.d), [](const XWindowAttributes &a) {
    return a.override_redirect && a.width > 10 && a.width < 300 && a.height > 10 && a.height < 30;
  }) != 0;
}

// "width x height @ fps" of a saved scene, "" when it does not load.
std::string savedCamera(Program &p, const std::string &path) {
  return inChild([&] {
    setenv("KOVSTUDIO_ROOT", p.root.c_str(), 1);
    TSceneModel scene;
    try {
      scene.load(TFilePath(path));
    } catch (...) {
      return std::string();
    }
    TDimensionT<int> size = scene.getProperties()->getCameraSize();
    return std::to_string(size.lx) + "x" + std::to_string(size.ly) + "@" +
           std::to_string(scene.getProperties()->getFps());
  });
}

TEST(ProgramKeys, FieldsTakeTheKeysWhereClickedKeepCtrlShortcutsAndGiveThemBackOnEnter) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  const std::vector<PlacedWindow> fields = p.scenePaneFields(w);
  ASSERT_EQ(fields.size(), 3u);
  const PlacedWindow width = fields[0], fps = fields[2];
  ASSERT_LT(width.y, fps.y);
  const std::string scene = p.root + "/work/noname.kov";

  // The pointer rests on the width field's top edge until its tooltip
  // shows: the tooltip lies over the right part of the frame-rate field,
  // where the next click goes.
  handClick(p, width.window, width.lx / 2, 1);
  ASSERT_TRUE(p.waitUntil([&] { return tooltipShown(p); }, 3000)) << "no tooltip";
  clickOnArrival(p, fps.window, fps.lx - 2, fps.ly / 2);
  // 12 becomes 212 at Home, 215 at End.
  p.type({XK_Home, XK_2, XK_End, XK_BackSpace, XK_5});
  // Ctrl+S saves from the field.
  p.key(XK_s, {XK_Control_L});
  EXPECT_TRUE(p.waitUntil([&] { return savedCamera(p, scene) == "640x480@215"; }, 8000)) << savedCamera(p, scene);
  EXPECT_TRUE(p.roomShown(w, 0)) << "a typed digit switched rooms";

  // Near the width field's right edge; Ctrl+A selects the whole number.
  handClick(p, width.window, width.lx - 2, width.ly / 2);
  p.key(XK_a, {XK_Control_L});
  p.type({XK_3, XK_2, XK_0, XK_Return});
  // Enter gave the keys back: the digit switches rooms, Ctrl+S saves.
  EXPECT_TRUE(p.showRoom(w, 2)) << "the keys stayed with the field";
  EXPECT_TRUE(p.save([&] { return savedCamera(p, scene) == "320x480@215"; })) << savedCamera(p, scene);
  std::vector<std::string> keys = p.messageKeys();
  EXPECT_TRUE(keys.empty()) << keys.front();
  EXPECT_EQ(p.quit(w), 0);
}

// Up and Down step the frame the viewer's title names, from the start and
// after a scene loaded from the load popup, without a click on the viewer.
TEST(ProgramKeys, UpAndDownStepFramesFromTheStartAndAfterALoad) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  // The sheet room's viewer title: "Scene: noname :: Frame: 1".
  auto title = [&] { return p.pixels(w, 105, 27, 250, 12); };
  auto upAndDown = [&](const std::string &when) {
    const std::vector<uint32_t> first = title();
    p.key(XK_Down);
    EXPECT_TRUE(p.waitUntil([&] { return title() != first; })) << "Down did nothing " << when;
    p.key(XK_Up);
    EXPECT_TRUE(p.waitUntil([&] { return title() == first; })) << "Up did nothing " << when;
  };
  upAndDown("at the start");

  const std::string scene = p.root + "/work/noname.kov";
  ASSERT_TRUE(p.save([&] { return fs::exists(scene); }));
  p.key(XK_l, {XK_Control_L});
  Window popup = p.waitFor("Load Scene", 8000);
  ASSERT_NE(popup, 0u);
  // The popup's browser (its largest window) shows the work folder with the
  // scene; the Load button is the first window right of the name field.
  std::vector<PlacedWindow> inPopup;
  PlacedWindow browser, name, load;
  ASSERT_TRUE(p.waitUntil([&] {
    inPopup = viewableWindows(p.d, popup);
    std::stable_sort(inPopup.begin(), inPopup.end(),
                     [](const PlacedWindow &a, const PlacedWindow &b) { return a.lx * a.ly > b.lx * b.ly; });
    auto field = std::find_if(inPopup.begin(), inPopup.end(), [](const PlacedWindow &v) { return v.lx == 177; });
    if (inPopup.empty() || field == inPopup.end()) return false;
    browser = inPopup.front();
    name = *field;
    load = PlacedWindow();
    for (const PlacedWindow &v : inPopup)
      if (v.x > name.x + name.lx && v.y < name.y + name.ly && v.y + v.ly > name.y && (!load.window || v.x < load.x))
        load = v;
    return load.window != 0;
  }));
  p.click(browser.window, 50, 45);
  EXPECT_TRUE(p.waitUntil([&] {
    std::vector<uint32_t> text = p.pixels(name.window, 0, 0, name.lx, name.ly);
    return std::count(text.begin(), text.end(), 0u) > 0;
  })) << "the scene was not chosen";
  p.click(load.window, load.lx / 2, load.ly / 2);
  ASSERT_TRUE(p.waitGone("Load Scene"));
  upAndDown("after the load");
  std::vector<std::string> keys = p.messageKeys();
  EXPECT_TRUE(keys.empty()) << keys.front();
  EXPECT_EQ(p.quit(w), 0);
}

// A click in the browser room's folder tree, then the sheet room by its
// digit key: Up and Down step the frames there without a click on the
// viewer.
TEST(ProgramKeys, UpAndDownStepFramesAfterAClickInTheFolderTreeAndARoomSwitch) {
  Program p;
  // A home with a Documents folder: the tree's roots are Documents,
  // Computer, History, Library and Work.
  std::string home = kovtest::makeTempDir("keys-home");
  fs::create_directories(home + "/Documents");
  fs::create_directories(home + "/.config");
  std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
  p.environment = {{"HOME", home}};
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  auto title = [&] { return p.pixels(w, 105, 27, 250, 12); };
  ASSERT_TRUE(p.waitStill(w, 105, 27, 250, 12));
  const std::vector<uint32_t> first = title();

  ASSERT_TRUE(p.showRoom(w, 0));
  // The Work node, selected by a hand's click.
  constexpr uint32_t kSelected = 0xffbd81;
  auto selected = [&](const std::vector<uint32_t> &label) {
    return std::count(label.begin(), label.end(), kSelected) > 20;
  };
  ASSERT_TRUE(selected(p.waitPixels(w, 50, 157, 40, 16, selected, 8000)));
  handClick(p, w, 77, 165);
  ASSERT_TRUE(p.waitStill(w, 0, 40, 400, 300));

  ASSERT_TRUE(p.showRoom(w, 3));
  p.type({XK_Home, XK_Down, XK_Down});
  EXPECT_TRUE(p.waitUntil([&] { return title() != first; })) << "Down did nothing after the room switch";
  p.type({XK_Up, XK_Up});
  EXPECT_TRUE(p.waitUntil([&] { return title() == first; })) << "Up did nothing after the room switch";
  std::vector<std::string> keys = p.messageKeys();
  EXPECT_TRUE(keys.empty()) << keys.front();
  EXPECT_EQ(p.quit(w), 0);
}

// A box over the save popup takes every key, wherever the pointer is: over
// the popup's name field, Return and Escape close the box, letters and
// editing keys leave the name alone, and the box stands centred on the
// program's window. The same for the question asked before a scene is
// written over.
TEST(ProgramKeys, ABoxOverTheSavePopupTakesEveryKeyWhereverThePointerIs) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  const std::string shot = p.root + "/work/shot.kov";
  // The popup opened by its keys, the name typed into its field by hand.
  auto openPopupAndType = [&](const std::string &name) {
    handKey(p, XK_s, {XK_Control_L, XK_Shift_L});
    Window popup = p.waitFor("Save Scene As");
    if (!popup || !p.waitUntil([&] { return boxDrawn(p.d, popup); })) return Window(0);
    handClick(p, popup, 400, 400 - 23);  // the name field
    handType(p, name);
    return popup;
  };
  // The pointer on the name field, which the box does not cover.
  auto pointerOnField = [&](Window popup, Window box) {
    PlacedWindow b = placed(p, box), f = placed(p, popup);
    int x = f.x + 400, y = f.y + 400 - 23;
    EXPECT_FALSE(x >= b.x && x < b.x + b.lx && y >= b.y && y < b.y + b.ly) << "the box covers the field";
    p.moveTo(popup, 400, 400 - 23);
  };

  Window popup = openPopupAndType("bad/4");
  ASSERT_NE(popup, 0u);
  handKey(p, XK_Return);
  ASSERT_TRUE(p.waitUntil([&] { return p.messageKeys().size() == 1; })) << "no error";
  Window box = p.waitFor("Error");
  ASSERT_NE(box, 0u);
  PlacedWindow b = placed(p, box), main = placed(p, w);
  EXPECT_LE(std::abs(2 * b.x + b.lx - (2 * main.x + main.lx)), 2) << "not centred on the window: " << b.x;
  EXPECT_LE(std::abs(2 * b.y + b.ly - (2 * main.y + main.ly)), 2) << "not centred on the window: " << b.y;
  pointerOnField(popup, box);
  for (KeySym k : {KeySym(XK_End), KeySym(XK_BackSpace), KeySym(XK_y)}) handKey(p, k);
  handKey(p, XK_Return);
  EXPECT_TRUE(p.waitGone("Error")) << "Return did not close the box";
  ASSERT_EQ(p.messageKeys().size(), 1u) << "Return saved again: " << lastMessageLine(p);
  // Return in the field asks again about the name as typed.
  handKey(p, XK_Return);
  ASSERT_TRUE(p.waitUntil([&] { return p.messageKeys().size() == 2; }));
  EXPECT_EQ(lastMessageLine(p), "E_CanNotSaveSceneAs_%1\tbad/4");
  box = p.waitFor("Error");
  ASSERT_NE(box, 0u);
  pointerOnField(popup, box);
  handKey(p, XK_Escape);
  EXPECT_TRUE(p.waitGone("Error")) << "Escape did not close the box";
  EXPECT_EQ(p.find("Save Scene As"), popup) << "Escape went on to the popup";
  handKey(p, XK_Escape);
  ASSERT_TRUE(p.waitGone("Save Scene As"));

  // A scene saved as "shot", then saved again under that name: the question.
  ASSERT_NE(popup = openPopupAndType("shot"), 0u);
  handKey(p, XK_Return);
  ASSERT_TRUE(p.waitUntil([&] { return fs::exists(shot); }));
  ASSERT_TRUE(p.waitGone("Save Scene As"));
  auto written = fs::last_write_time(shot);
  ASSERT_NE(popup = openPopupAndType("shot"), 0u);
  handKey(p, XK_Return);
  ASSERT_TRUE(p.waitUntil([&] { return p.lastMessage() == "Q_Overwrite_%1"; }));
  box = p.waitFor("Question");
  ASSERT_NE(box, 0u);
  pointerOnField(popup, box);
  handType(p, "zz");
  handKey(p, XK_Escape);
  EXPECT_TRUE(p.waitGone("Question")) << "Escape did not answer the question";
  EXPECT_EQ(fs::last_write_time(shot), written) << "Escape answered yes";
  EXPECT_EQ(p.find("Save Scene As"), popup);
  // Asked again about "shot"; Return answers yes and writes it.
  size_t asked = p.messageKeys().size();
  handKey(p, XK_Return);
  ASSERT_TRUE(p.waitUntil([&] { return p.messageKeys().size() == asked + 1; }));
  EXPECT_EQ(lastMessageLine(p), "Q_Overwrite_%1\t" + shot);
  box = p.waitFor("Question");
  ASSERT_NE(box, 0u);
  pointerOnField(popup, box);
  handKey(p, XK_Return);
  EXPECT_TRUE(p.waitUntil([&] { return fs::last_write_time(shot) != written; })) << "Return did not answer yes";
  EXPECT_TRUE(p.waitGone("Save Scene As"));
  EXPECT_FALSE(fs::exists(p.root + "/work/shotzz.kov"));
  EXPECT_EQ(p.quit(w), 0);
}

// The save popup waits under the box its Save button opened: a click on
// that button while the box is up neither saves again nor opens a second
// box, and the box's OK leaves the popup as it was.
TEST(ProgramKeys, TheSavePopupUnderItsBoxTakesNoClick) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  handKey(p, XK_s, {XK_Control_L, XK_Shift_L});
  Window popup = p.waitFor("Save Scene As");
  ASSERT_NE(popup, 0u);
  ASSERT_TRUE(p.waitUntil([&] { return boxDrawn(p.d, popup); }));
  handClick(p, popup, 400, 400 - 23);  // the name field
  handType(p, "bad/4");
  handClick(p, popup, 482, 400 - 24);  // Save
  ASSERT_TRUE(p.waitUntil([&] { return p.messageKeys().size() == 1; })) << "no error";
  Window box = p.waitFor("Error");
  ASSERT_NE(box, 0u);
  ASSERT_TRUE(p.waitUntil([&] { return boxDrawn(p.d, box); }));
  PlacedWindow b = placed(p, box), f = placed(p, popup);
  int x = f.x + 482, y = f.y + 400 - 24;
  ASSERT_FALSE(x >= b.x && x < b.x + b.lx && y >= b.y && y < b.y + b.ly) << "the box covers Save";
  handClick(p, popup, 482, 400 - 24);
  EXPECT_FALSE(p.waitUntil([&] { return p.messageKeys().size() > 1; }, 3000))
      << "Save under the box saved again: " << lastMessageLine(p);
  ASSERT_TRUE(p.answer("Error", 0));
  EXPECT_FALSE(p.waitUntil([&] { return p.find("Error") != 0; }, 1000)) << "a second box";
  EXPECT_EQ(p.find("Save Scene As"), popup);
  handKey(p, XK_Escape);
  ASSERT_TRUE(p.waitGone("Save Scene As"));
  EXPECT_EQ(p.messageKeys().size(), 1u);
  EXPECT_EQ(p.quit(w), 0);
}

// A click on a list, a column header or a button that takes no keys leaves
// Up and Down to the room: they step the frame its viewer names. So after
// a box that the click opened is closed by its OK button.
TEST(ProgramKeys, UpAndDownStepFramesAfterAClickOnAWidgetThatTakesNoKeys) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  struct Case {
    const char *what;
    int room;             // 1 compositing, 3 sheet
    int titleX, titleY;   // the viewer's title, "Scene: noname :: Frame: n"
    int clickX, clickY;   // in the main window (y down)
  };
  const Case cases[] = {
      {"the export pane's empty clip list", 1, 10, 27, 900, 260},
      {"the sheet's camera column header", 3, 105, 27, 660, 100},
      {"the sheet's first column header", 3, 105, 27, 692, 75},
  };
  const int viewerX = 300, viewerY = 313;
  auto upAndDown = [&](int x, int y, const std::string &when) {
    auto title = [&] { return p.pixels(w, x, y, 250, 12); };
    const std::vector<uint32_t> first = title();
    p.moveTo(w, viewerX, viewerY);
    handKey(p, XK_Down);
    EXPECT_TRUE(p.waitUntil([&] { return title() != first; })) << "Down did nothing after a click on " << when;
    handKey(p, XK_Up);
    EXPECT_TRUE(p.waitUntil([&] { return title() == first; })) << "Up did nothing after a click on " << when;
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(p.showRoom(w, c.room)) << c.what;
    ASSERT_TRUE(p.waitStill(w, c.titleX, c.titleY, 250, 12));
    handClick(p, w, c.clickX, c.clickY);
    upAndDown(c.titleX, c.titleY, c.what);
  }

  // The export to an output folder that is a plain file fails: its box,
  // closed by its OK button.
  fs::remove_all(p.root + "/output");
  std::ofstream(p.root + "/output") << "not a folder";
  ASSERT_TRUE(p.showRoom(w, 1));
  handClick(p, w, 843, 430);  // the export button
  Window options = 0;
  ASSERT_TRUE(p.waitUntil([&] {
    std::vector<PlacedWindow> found = windowsOfSize(p.d, DefaultRootWindow(p.d), 260, 254);
    options = found.empty() ? 0 : found.front().window;
    return options != 0 && boxDrawn(p.d, options);
  })) << "no options popup";
  handClick(p, options, 52, 254 - 25);  // its Export
  ASSERT_TRUE(p.waitUntil([&] { return p.messageKeys().size() == 1; }, 20000)) << "no error";
  Window box = p.waitFor("Error");
  ASSERT_NE(box, 0u);
  ASSERT_TRUE(p.waitUntil([&] { return boxDrawn(p.d, box); }));
  PlacedWindow b = placed(p, box);
  handClick(p, box, b.lx / 2, b.ly - 22);  // OK
  ASSERT_TRUE(p.waitGone("Error"));
  upAndDown(10, 27, "the OK button of the export's box");
  EXPECT_EQ(p.quit(w), 0);
}

// Escape closes the load popup and the export's options popup as their
// Cancel does, also from a text field: nothing is loaded or exported.
TEST(ProgramKeys, EscapeClosesTheLoadPopupAndTheExportOptionsPopup) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  handKey(p, XK_l, {XK_Control_L});
  Window popup = p.waitFor("Load Scene");
  ASSERT_NE(popup, 0u);
  ASSERT_TRUE(p.waitUntil([&] { return boxDrawn(p.d, popup); }));
  handClick(p, popup, 400, 400 - 23);  // the name field
  handKey(p, XK_Escape);
  EXPECT_TRUE(p.waitGone("Load Scene")) << "Escape left the load popup open";

  ASSERT_TRUE(p.showRoom(w, 1));
  handKey(p, XK_e, {XK_Control_L});
  Window options = 0;
  ASSERT_TRUE(p.waitUntil([&] {
    std::vector<PlacedWindow> found = windowsOfSize(p.d, DefaultRootWindow(p.d), 260, 254);
    options = found.empty() ? 0 : found.front().window;
    return options != 0 && boxDrawn(p.d, options);
  })) << "no options popup";
  handClick(p, options, 150, 162);  // the URL field
  handKey(p, XK_Escape);
  EXPECT_TRUE(p.waitUntil([&] { return !p.viewable(options); })) << "Escape left the options popup open";
  EXPECT_TRUE(p.showRoom(w, 3)) << "the keys did not come back to the program";
  std::vector<std::string> keys = p.messageKeys();
  EXPECT_TRUE(keys.empty()) << keys.front();
  EXPECT_FALSE(fs::exists(p.root + "/output/noname.swf"));
  EXPECT_EQ(p.quit(w), 0);
}

// The tooltip of a room toggle goes once the main window is sized (as a
// window manager sizes it) and the toggle with its right edge: it does not
// stay behind over whatever lies there then.
TEST(ProgramKeys, ARoomTogglesTooltipGoesWhenTheWindowIsSized) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  XWindowAttributes a = {};
  XGetWindowAttributes(p.d, w, &a);
  p.moveTo(w, a.width - 27, 10);  // the sheet room's toggle
  ASSERT_TRUE(p.waitUntil([&] { return tooltipShown(p); }, 3000)) << "no tooltip";
  XResizeWindow(p.d, w, unsigned(a.width - 120), unsigned(a.height - 80));
  XFlush(p.d);
  EXPECT_TRUE(p.waitUntil([&] { return !tooltipShown(p); })) << "the tooltip stayed";
  EXPECT_EQ(p.quit(w), 0);
}

// The tooltip of a room toggle goes with any move of the pointer made at a
// hand's speed, also one that leaves the toggle in a single step: onto the
// pane below, onto the next toggle, out of the program's window.
TEST(ProgramKeys, ARoomTogglesTooltipGoesWithAnyMoveOfThePointer) {
  Program p;
  Window w = p.startFocused();
  ASSERT_NE(w, 0u);
  XWindowAttributes a = {};
  XGetWindowAttributes(p.d, w, &a);
  const int x = a.width - 27, y = 10;  // the sheet room's toggle
  struct Move {
    const char *where;
    int dx, dy;
  };
  for (Move move : {Move{"onto the pane below", 0, 40}, Move{"onto the next toggle", -45, 0},
                    Move{"out of the window", 40, 0}}) {
    p.moveTo(w, x, y);
    ASSERT_TRUE(p.waitUntil([&] { return tooltipShown(p); }, 3000)) << "no tooltip before moving " << move.where;
    for (int step = 1; step <= 3; ++step) {
      sleepMs(kMoveMergeMs);
      p.moveTo(w, x + step * move.dx, y + step * move.dy);
    }
    EXPECT_TRUE(p.waitUntil([&] { return !tooltipShown(p); })) << "the tooltip stayed after a move " << move.where;
  }
  EXPECT_EQ(p.quit(w), 0);
}

}  // namespace

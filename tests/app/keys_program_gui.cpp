// Where the keys go in the running program: a click anywhere in a text
// field's box gives it the keys, with Home, End and Ctrl+A; the program's
// Ctrl shortcuts keep working from a field; Enter gives the keys back to the
// room; the room's Up and Down work from the start and after a scene load.
#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace

// The current-scene and cast panes in the running program's browser room:
// found among its native windows, driven as a user would (XTest clicks,
// typing, file drops from another X client), checked by their pixels, the
// message log and the scene files saved.
#include <gtest/gtest.h>

#include <atomic>

#include "../../bench/benchdrawings.h"
#include "sceneproperties.h"
#include "tenv.h"
#include "timagewriter.h"
#include "tlevelwriter.h"
#include "trasterimage.h"
#include "tscenemodel.h"
// Last: the X headers define None.
#include "programtest.h"

namespace {

using namespace programtest;

struct Placed {
  Window window = 0;
  int x = 0, y = 0, lx = 0, ly = 0;  // root coordinates
};

// Every viewable window under w with its place on the screen.
void collect(Display *d, Window w, std::vector<Placed> &out) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    Placed p;
    p.window = children[i];
    Window child;
    XTranslateCoordinates(d, children[i], root, 0, 0, &p.x, &p.y, &child);
    p.lx = a.width;
    p.ly = a.height;
    out.push_back(p);
    collect(d, children[i], out);
  }
  if (children) XFree(children);
}

void shot(const std::string &name) {
  if (const char *dir = std::getenv("KOV_SHOTS")) {
    std::string command = "import -window root " + std::string(dir) + "/" + name + ".png";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
}

bool isBlue(uint32_t c) { return (c & 0xff) > 200 && (c >> 16) < 60 && ((c >> 8) & 0xff) < 60; }
bool isGrey(uint32_t c, int v) { return c == uint32_t(v * 0x010101); }

// A scene of three frames, each a different drawing, and a picture.
void writeFiles(const std::string &root, const std::string &dir) {
  setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
  TLevelP level = new TLevel();
  TVectorPalette *palette = new TVectorPalette();
  level->setPalette(palette);
  int styles[5];
  addFiveStyles(palette, styles);
  for (int f = 1; f <= 3; ++f) level->setFrame(TFrameId(f), manyStrokes(palette, styles, 7 * f, 100 * f));
  TLevelWriterP(TFilePath(dir + "/walk.pli"))->save(level);
  TSceneModel scene;
  scene.loadMainLevel(0, 1, TFilePath(dir + "/walk.pli"));
  scene.save(TFilePath(dir + "/walk.kov"));
  TRaster32P picture(64, 48);
  picture->fill(TPixelRGBM32(250, 120, 20));
  TImageWriter::save(TFilePath(dir + "/sky.png"), picture);
  std::ofstream(dir + "/old.dlt") << "x";
}

// A small popup menu shown right of and below a screen point, else an
// empty one.
Placed menuWithin(Program &p, int x, int y, int maxHeight) {
  Placed menu;
  p.waitUntil([&] {
    std::vector<Placed> all;
    collect(p.d, DefaultRootWindow(p.d), all);
    for (const Placed &v : all) {
      XWindowAttributes a;
      if (v.x >= x && v.y >= y && v.lx < 300 && v.ly < maxHeight && v.ly > 10 &&
          XGetWindowAttributes(p.d, v.window, &a) && a.override_redirect)
        menu = v;
    }
    return menu.window != 0;
  });
  return menu;
}

class BrowserRoom : public ::testing::Test {
protected:
  Program p{"browserroom"};
  Window w = 0;
  Placed scene, cast;
  std::string dir;

  void SetUp() override {
    ASSERT_NE(p.d, nullptr);
    dir = p.root + "/work";
    ASSERT_EQ(exitCodeInChild([&] {
                writeFiles(p.root, dir);
                return 0;
              }),
              0);
    w = p.startFocused();
    ASSERT_NE(w, 0u);
    p.key(XK_1, {}, w);
    // The scene view is 116 x 108; the cast view fills the pane under it.
    ASSERT_TRUE(p.waitUntil([&] { return findViews(); }, 8000));
  }

  bool findViews() {
    std::vector<Placed> all;
    collect(p.d, DefaultRootWindow(p.d), all);
    scene = cast = Placed();
    for (const Placed &v : all)
      if (v.lx == 116 && v.ly == 108) scene = v;
    for (const Placed &v : all)
      if (scene.window && v.y > scene.y + 150 && v.lx > 300 && v.ly > 200 && v.x >= scene.x - 60 &&
          (!cast.window || v.lx * v.ly < cast.lx * cast.ly))
        cast = v;
    return scene.window && cast.window;
  }

  // Pixels of a view, y down.
  uint32_t at(const Placed &v, int x, int y) { return p.pixel(v.window, x, y); }
  // The top-left pixel of cell i's icon in a view (cells of 84 x 90, 94 and
  // 100 apart, 10 in; the icon 3 in and 6 down from the cell's corner).
  std::pair<int, int> iconCorner(const Placed &v, int i) {
    int n = std::max(1, (10 + v.lx - 20) / 94);
    return {13 + (i % n) * 94, 16 + (i / n) * 100};
  }
  std::pair<int, int> iconCentre(const Placed &v, int i) {
    auto c = iconCorner(v, i);
    return {c.first + 39, c.second + 30};
  }
  std::vector<uint32_t> icon(const Placed &v, int i) {
    auto c = iconCorner(v, i);
    return p.pixels(v.window, c.first, c.second, 70, 60);  // left of the play box
  }
};

}  // namespace

TEST_F(BrowserRoom, TheSceneThumbnailPlaysTakesANameAndLoadsDroppedScenes) {
  // The open scene, perforated in blue; the empty sheet's blue-grey icon.
  EXPECT_TRUE(p.waitUntil([&] { return isBlue(at(scene, 17, 12)); })) << std::hex << at(scene, 17, 12);
  EXPECT_TRUE(p.waitUntil([&] { return at(scene, 50, 45) == 0x6464c8; }));

  // A scene file dropped from a file manager loads; the placeholder shows,
  // then the icon of its first frame.
  std::vector<uint32_t> seen;
  kovtest::XdndSourceRun run = p.dropFile(scene.window, 50, 45, dir + "/walk.kov");
  EXPECT_TRUE(run.finishedAccepted);
  p.waitUntil([&] {
    uint32_t c = at(scene, 14, 20);  // a corner of the icon: grey 100, then paper
    if (seen.empty() || seen.back() != c) seen.push_back(c);
    return c == 0xffffff;
  }, 3000);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::find(seen.begin(), seen.end(), 0x646464u) != seen.end()) << std::hex << seen.front();
  EXPECT_EQ(seen.back(), 0xffffffu);
  std::vector<uint32_t> first = icon(scene, 0);

  // A click selects it; the play box plays the frames and stops them.
  p.click(scene.window, 50, 45);
  EXPECT_TRUE(p.waitUntil([&] { return at(scene, 11, 45) != 0xffffff; }));  // the selection colour
  p.click(scene.window, 88, 70);
  bool changed = p.waitUntil([&] { return icon(scene, 0) != first; }, 3000);
  EXPECT_TRUE(changed) << "no other frame shown while playing";
  // Played through: back at the first frame.
  EXPECT_TRUE(p.waitUntil([&] { return icon(scene, 0) == first; }, 3000));

  // The name field: a name leaving the folder is refused, another is taken.
  p.click(scene.window, 50, 90);
  p.type({XK_period, XK_period, XK_slash, XK_x, XK_Return});
  shot("rename_refused");
  ASSERT_TRUE(p.answer("Error", 0));
  EXPECT_EQ(p.lastMessage(), "E_CanNotRename_%1_%2");
  // The keys go on to the field once the main window has them again.
  EXPECT_TRUE(p.waitUntil([&] { return p.focused(w); }));
  shot("rename_after_box");
  p.type({XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_s, XK_t, XK_e, XK_p, XK_Return});
  shot("renamed");

  // Camera width 320 is taken; a height of 0 is refused.
  std::vector<Placed> all;
  collect(p.d, DefaultRootWindow(p.d), all);
  std::vector<Placed> fields;
  for (const Placed &v : all)
    if (v.lx == 29 && v.ly == 14 && v.x > scene.x - 60) fields.push_back(v);
  ASSERT_EQ(fields.size(), 3u);
  std::sort(fields.begin(), fields.end(), [](const Placed &a, const Placed &b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  Placed width = fields[0], height = fields[1];
  // A double click selects the whole number, the keys replace it.
  auto retype = [&](const Placed &field, const std::vector<KeySym> &keys) {
    std::vector<uint32_t> before = p.pixels(field.window, 0, 0, field.lx, field.ly);
    p.doubleClick(field.window, 14, 7);
    EXPECT_TRUE(p.waitUntil([&] { return p.pixels(field.window, 0, 0, field.lx, field.ly) != before; }))
        << "the number was not selected";
    p.type(keys);
  };
  retype(width, {XK_3, XK_2, XK_0});
  retype(height, {XK_0});
  shot("camera");

  // Saved from the thumbnail's menu under its new name.
  p.click(scene.window, 50, 45);
  p.click(scene.window, 50, 45, 3);
  Placed menu = menuWithin(p, scene.x + 40, scene.y + 40, 60);
  ASSERT_NE(menu.window, 0u) << "no context menu";
  p.click(menu.window, 20, menu.ly / 2);
  ASSERT_TRUE(p.waitUntil([&] { return fs::exists(dir + "/step.kov"); }, 8000)) << readFile(p.log);
  // 0: camera 320 x 480 and three frames.
  int savedScene = -1;
  p.waitUntil([&] {
    savedScene = exitCodeInChild([&] {
      TSceneModel saved;
      try {
        saved.load(TFilePath(dir + "/step.kov"));
      } catch (...) {
        return 1;
      }
      bool camera = saved.getProperties()->getCameraSize() == TDimensionT<int>{320, 480};
      return camera ? (saved.getFrameCount() == 3 ? 0 : 3) : 2;
    });
    return savedScene == 0;
  });
  EXPECT_EQ(savedScene, 0);

  // A "dlt" file is refused at the drop; nothing more is loaded.
  run = p.dropFile(scene.window, 50, 45, dir + "/old.dlt");
  EXPECT_TRUE(run.accepted);
  EXPECT_FALSE(run.finishedAccepted);
}

TEST_F(BrowserRoom, TheCastShowsLevelsLoadsDroppedPicturesAndRemovesTheBackground) {
  EXPECT_EQ(p.waitPixel(cast.window, 50, 45, 0xffffff), 0xffffffu);  // an empty scene: no thumbnail
  ASSERT_TRUE(p.dropFile(scene.window, 50, 45, dir + "/walk.kov").finishedAccepted);
  // One level: a white drawing icon with its name under it.
  EXPECT_TRUE(p.waitUntil([&] {
    auto c = iconCentre(cast, 0);
    return at(cast, c.first - 36, c.second - 27) == 0xffffff && icon(cast, 0) != icon(cast, 1);
  }));
  // A picture dropped on the cast becomes the background level.
  // It asks whether to vectorize the picture: no, it stays a picture.
  kovtest::XdndSourceRun run;
  std::thread source([&] {
    run = kovtest::runXdndSource("file://" + dir + "/sky.png\r\n", "", cast.x + 200, cast.y + 200, false);
  });
  EXPECT_TRUE(p.answer("Question", 1));
  source.join();
  shot("cast_dropped");
  EXPECT_EQ(p.lastMessage(), "Q_Vectorize_%1");
  EXPECT_TRUE(run.finishedAccepted) << readFile(p.log);
  auto sky = [&] {
    for (int i = 0; i < 3; ++i) {
      auto c = iconCentre(cast, i);
      if (at(cast, c.first, c.second) == 0xfa7814) return i;
    }
    return -1;
  };
  ASSERT_TRUE(p.waitUntil([&] { return sky() >= 0; }, 5000));
  int background = sky();

  // Its menu removes it.
  auto c = iconCentre(cast, background);
  p.click(cast.window, c.first, c.second);
  p.click(cast.window, c.first, c.second, 3);
  Placed menu = menuWithin(p, cast.x + c.first - 5, cast.y + c.second - 5, 40);
  ASSERT_NE(menu.window, 0u) << "no context menu";
  p.click(menu.window, 20, menu.ly / 2);
  EXPECT_TRUE(p.waitUntil([&] { return sky() < 0; }, 5000));
  EXPECT_EQ(p.messageKeys().size(), 1u) << readFile(p.log);

  // Drawing levels have no menu, and "MI_Clear" refuses them.
  c = iconCentre(cast, 0);
  p.click(cast.window, c.first, c.second);
  EXPECT_TRUE(p.waitUntil([&] { return at(cast, c.first - 40, c.second) != 0xffffff; }));
  p.key(XK_Delete, {}, w);
  ASSERT_TRUE(p.answer("Error", 0));
  EXPECT_EQ(p.lastMessage(), "E_CantDeleteThis");
}

// Drops in a row, some of them while the box that a drop led to is up, from
// sources that behave and sources that do not: every position gets its
// status and every drop its finish at once, never after the box.
TEST_F(BrowserRoom, EveryDropIsAnsweredAtOnceAlsoWhileTheBoxItLedToIsUp) {
  std::ofstream(dir + "/notes.txt") << "notes";
  std::vector<double> statusMs, finishedMs;
  int drops = 0;
  auto answered = [&](const kovtest::XdndSourceRun &run, bool dies, const std::string &what) {
    ++drops;
    EXPECT_TRUE(run.statusSeen) << what << ", drop " << drops;
    statusMs.push_back(run.statusMs);
    if (dies) return;
    EXPECT_TRUE(run.finished) << what << ", drop " << drops;
    finishedMs.push_back(run.finishedMs);
  };
  auto dropOn = [&](const Placed &v, const std::string &file, bool dies) {
    kovtest::XdndSourceRun run;
    // Near the view's bottom right corner, clear of the box.
    int x = v.x + v.lx - 30, y = v.y + v.ly - 30;
    std::thread source([&] { run = kovtest::runXdndSource("file://" + file + "\r\n", "", x, y, dies); });
    source.join();
    return run;
  };
  while (drops < 50) {
    // A picture on the cast asks whether to vectorize it: the source has
    // its finish while the question is still up.
    kovtest::XdndSourceRun picture;
    std::thread source([&] {
      picture = kovtest::runXdndSource("file://" + dir + "/sky.png\r\n", "", cast.x + 200, cast.y + 200, false);
    });
    Window box = p.waitFor("Question", 8000);
    source.join();
    ASSERT_NE(box, 0u);
    EXPECT_EQ(p.find("Question"), box) << "the drop was answered only once its box closed";
    answered(picture, false, "a picture on the cast");
    if (drops == 1) shot("drops_box");
    // Meanwhile: a text file on the cast, a source dying mid-drag, a file
    // the scene pane refuses at the drop.
    answered(dropOn(cast, dir + "/notes.txt", false), false, "a text file on the cast");
    answered(dropOn(cast, dir + "/sky.png", true), true, "a source dying over the cast");
    answered(dropOn(scene, dir + "/old.dlt", false), false, "a dlt file on the scene");
    // Cancel; the next drop follows at once.
    ASSERT_TRUE(p.answer("Question", 2));
  }
  std::sort(statusMs.begin(), statusMs.end());
  std::sort(finishedMs.begin(), finishedMs.end());
  // Deadlines generous for a loaded machine; the latencies themselves are
  // reported.
  EXPECT_LT(statusMs.back(), 2000);
  EXPECT_LT(finishedMs.back(), 2000);
  RecordProperty("statusMsMedian", std::to_string(statusMs[statusMs.size() / 2]));
  RecordProperty("statusMsMax", std::to_string(statusMs.back()));
  RecordProperty("finishedMsMedian", std::to_string(finishedMs[finishedMs.size() / 2]));
  RecordProperty("finishedMsMax", std::to_string(finishedMs.back()));
  std::printf("%d drops; status ms median %.0f max %.0f; finish ms median %.0f max %.0f\n", drops,
              statusMs[statusMs.size() / 2], statusMs.back(), finishedMs[finishedMs.size() / 2], finishedMs.back());
  EXPECT_EQ(p.quit(w), 0);
}

// A gigabyte named as a picture (a PNG signature, then nothing: a sparse
// file) dropped on the cast is refused at once, with its name, before any
// question.
TEST_F(BrowserRoom, AGigabyteOfJunkDroppedOnTheCastIsRefusedAtOnce) {
  std::string junk = dir + "/junk.png";
  {
    std::ofstream out(junk, std::ios::binary);
    out << std::string("\x89PNG\r\n\x1a\n", 8);
  }
  fs::resize_file(junk, 1ull << 30);
  kovtest::XdndSourceRun run;
  std::thread source([&] {
    run = kovtest::runXdndSource("file://" + junk + "\r\n", "", cast.x + 200, cast.y + 200, false);
  });
  EXPECT_TRUE(p.waitUntil([&] { return p.messageKeys().size() == 1; }, 5000)) << "no refusal";
  EXPECT_EQ(p.lastMessage(), "E_Loading_%1_%2");
  EXPECT_TRUE(p.answer("Error", 0)) << p.lastMessage();
  source.join();
  EXPECT_NE(readFile(p.log).find("junk.png"), std::string::npos) << readFile(p.log);
}

// A movie's headers followed by junk (a mebibyte of noise, then a sparse
// gigabyte) take a while to be refused: the source has its answer first.
TEST_F(BrowserRoom, TheCastAnswersADropBeforeItsFileIsRead) {
  const std::string junk = dir + "/junk.avi";
  ASSERT_EQ(exitCodeInChild([&] {
              TLevelWriterP writer(TFilePath(dir + "/good.avi"));
              for (int i = 1; i <= 12; ++i) {
                TRaster32P raster(64, 48);
                raster->fill(TPixelRGBM32(20 * i, 90, 90));
                writer->getFrameWriter(i)->save(TImageP(new TRasterImage(raster)));
              }
              writer->close();
              return 0;
            }),
            0);
  {
    std::string head = readFile(dir + "/good.avi").substr(0, 512), noise(1 << 20, '\0');
    uint32_t x = 777;
    for (char &c : noise) x = x * 1664525u + 1013904223u, c = char(x >> 24);
    std::ofstream(junk, std::ios::binary) << head << noise;
  }
  fs::resize_file(junk, 1ull << 30);
  std::atomic<bool> done{false};
  kovtest::XdndSourceRun run;
  std::thread source([&] {
    run = kovtest::runXdndSource("file://" + junk + "\r\n", "", cast.x + 200, cast.y + 200, false);
    done = true;
  });
  size_t shown = 0;
  ASSERT_TRUE(p.waitUntil([&] {
    shown = p.messageKeys().size();
    return done.load() || shown > 0;
  }, 20000)) << "no answer";
  EXPECT_EQ(shown, 0u) << "the source waited for the refusal";
  EXPECT_TRUE(p.waitUntil([&] { return p.messageKeys().size() == 1; }, 20000)) << "no refusal";
  EXPECT_EQ(p.lastMessage(), "E_Loading_%1_%2");
  EXPECT_TRUE(p.answer("Error", 0));
  source.join();
  EXPECT_TRUE(run.finished);
  EXPECT_NE(readFile(p.log).find("junk.avi"), std::string::npos) << readFile(p.log);
}

namespace {

// The scene view's pixels once its icon is made (no placeholder grey at its
// corner) and they stop changing.
std::vector<uint32_t> settled(Program &p, const Placed &v) {
  p.waitUntil([&] { return p.pixel(v.window, 13, 16) != 0x646464; });
  p.waitStill(v.window, 0, 0, v.lx, v.ly);
  return p.pixels(v.window, 0, 0, v.lx, v.ly);
}

}  // namespace

// The scene pane shows a new camera size and a new name (Save As) at once,
// as it shows them after a room switch has painted it again.
TEST_F(BrowserRoom, TheScenePaneShowsANewCameraAndANameSavedAsAtOnce) {
  ASSERT_TRUE(p.dropFile(scene.window, 50, 45, dir + "/walk.kov").finishedAccepted);
  std::vector<uint32_t> before = settled(p, scene);
  // The room toggles clicked: the keys may be in a field.
  auto showRoom = [&](int i) {
    XWindowAttributes a;
    XGetWindowAttributes(p.d, w, &a);
    p.click(w, a.width - 1 - 45 * (4 - i) + 20, 10);
    return p.waitUntil([&] { return p.roomShown(w, i); }, 8000);
  };
  auto afterRoomSwitch = [&] {
    EXPECT_TRUE(showRoom(1));
    EXPECT_TRUE(showRoom(0));
    EXPECT_TRUE(p.waitUntil([&] { return findViews(); }));
    return settled(p, scene);
  };

  std::vector<Placed> all;
  collect(p.d, DefaultRootWindow(p.d), all);
  Placed width;
  for (const Placed &v : all)
    if (v.lx == 29 && v.ly == 14 && v.x > scene.x - 60 && (!width.window || v.y < width.y)) width = v;
  ASSERT_NE(width.window, 0u);
  p.doubleClick(width.window, 14, 7);
  p.type({XK_2, XK_0, XK_0});
  EXPECT_TRUE(p.waitUntil([&] { return p.pixels(scene.window, 0, 0, scene.lx, scene.ly) != before; }))
      << "the icon kept the old camera";
  std::vector<uint32_t> narrow = settled(p, scene);
  EXPECT_EQ(narrow, afterRoomSwitch());

  p.key(XK_s, {XK_Control_L, XK_Shift_L}, w);
  Window popup = p.waitFor("Save Scene As");
  ASSERT_NE(popup, 0u);
  p.waitUntil([&] { return boxDrawn(p.d, popup); });
  p.click(popup, 400, 400 - 23);  // the name field
  std::vector<uint32_t> field = p.pixels(popup, 100, 400 - 30, 350, 14);
  p.focus(popup);
  p.type({XK_r, XK_e, XK_n, XK_a, XK_m, XK_e, XK_d});
  p.waitUntil([&] { return p.pixels(popup, 100, 400 - 30, 350, 14) != field; });
  p.key(XK_Return, {}, popup);
  ASSERT_TRUE(p.waitUntil([&] { return fs::exists(dir + "/renamed.kov"); })) << readFile(p.log);
  ASSERT_TRUE(p.waitGone("Save Scene As"));
  EXPECT_TRUE(p.waitUntil([&] { return p.pixels(scene.window, 0, 0, scene.lx, scene.ly) != narrow; }))
      << "the old name stayed";
  std::vector<uint32_t> saved = settled(p, scene);
  shot("saved_as");
  EXPECT_EQ(saved, afterRoomSwitch());
}


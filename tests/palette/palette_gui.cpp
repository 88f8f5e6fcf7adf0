// The palette and style editor panes in the program's drawing room, run in a
// child process on a copy of the bundled root and driven from a second
// thread with XTest as a user does: chips and their frames, the page bar, a
// chip then a pen stroke, the style picker, the new-style chip, the context
// menu's Copy, Paste and Delete with Ctrl+Z, recolouring selected strokes,
// and a slider drag in the style editor. The driver reads pixels from the
// screen and the model on the GUI thread.
#include <gtest/gtest.h>

#include "appmainshell.h"
#include "layout.h"
#include "mainviewer.h"
#include "palettechips.h"
#include "palettepagebar.h"
#include "pltviewer.h"
#include "qkconsts.h"
#include "stylecontrolpanel.h"
#include "stylepages.h"
#include "tapplication.h"
#include "colorsliderpart.h"
#include "tcolorslider.h"
#include "tcontextmenu.h"
#include "tobserverregistry.h"
#include "tscenemodel.h"
#include "tselection.h"
#include "tstroke.h"
#include "tthread.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tviewer.h"
#include "wsmessagebox.h"
#include "wswindow.h"
// The X headers last: they define None.
#include "../toolkit/core/toolkitrun.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <typeinfo>

namespace {

using toolkitrun::record;
namespace fs = std::filesystem;

uint32_t rgb(const TPixelRGBM32 &p) { return (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b; }
uint32_t rgb(const TGuiColor &c) { return rgb(c.getColor()); }

struct PaletteCounter final : TChangeObserver, TChangeObserverT<TPaletteChange> {
  int count = 0;
  void onChange(const TPaletteChange &) override { ++count; }
};

// Everything the driver does, from its own thread and X connection.
class Driver {
public:
  Display *d = XOpenDisplay(nullptr);
  bool failed = false;

  // Runs f on the GUI thread and answers its result.
  template <class F>
  auto gui(F f) -> decltype(f()) {
    using R = decltype(f());
    auto promise = std::make_shared<std::promise<R>>();
    std::future<R> future = promise->get_future();
    struct Call final : TThread::Msg {
      std::function<void()> fn;
      void onDeliver() override { fn(); }
    };
    auto *call = new Call;
    call->fn = [promise, f]() { promise->set_value(f()); };
    call->send();
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      record("timeout", "gui call");
      std::fflush(nullptr);
      _exit(3);
    }
    return future.get();
  }

  bool waitUntil(const std::function<bool()> &test, int ms = 5000) {
    for (auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);;) {
      if (test()) return true;
      if (std::chrono::steady_clock::now() > due) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Whether the GUI thread has taken every input event sent so far and
  // has nothing left to handle or paint.
  bool idle() {
    XSync(d, False);
    return gui([] {
      XSync(ws::display(), False);
      ws::Message m;
      return !ws::peekMessage(m, 0, false);
    });
  }
  // Waits until the program has handled the input sent so far.
  void settle() { waitUntil([&] { return idle(); }); }

  // Gives the window the keyboard focus once it can take it.
  void focus(unsigned long window) {
    waitUntil([&] {
      XSetInputFocus(d, window, RevertToParent, CurrentTime);
      Window now = 0;
      int revert = 0;
      XGetInputFocus(d, &now, &revert);
      return now == window;
    });
  }

  // A widget point (y up) on the screen (y down).
  TPoint screen(TWidget *w, int x, int yUp) {
    return gui([w, x, yUp] {
      TPoint p = w->getAbsolutePosition();
      return TPoint(p.x + x, p.y + w->getLy() - 1 - yUp);
    });
  }
  uint32_t pixelAt(const TPoint &s) {
    XSync(d, False);
    XImage *image = XGetImage(d, DefaultRootWindow(d), s.x, s.y, 1, 1, AllPlanes, ZPixmap);
    uint32_t value = image ? uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
    if (image) XDestroyImage(image);
    return value;
  }
  uint32_t pixel(TWidget *w, int x, int yUp) { return pixelAt(screen(w, x, yUp)); }
  // Whether some pixel of a widget's rectangle (y up) has the colour.
  bool anyPixel(TWidget *w, const TRect &r, uint32_t colour) {
    TPoint s = screen(w, r.x0, r.y1);
    XSync(d, False);
    XImage *image = XGetImage(d, DefaultRootWindow(d), s.x, s.y, unsigned(r.getLx()), unsigned(r.getLy()),
                              AllPlanes, ZPixmap);
    bool found = false;
    for (int j = 0; image && j < r.getLy() && !found; ++j)
      for (int i = 0; i < r.getLx() && !found; ++i) found = (uint32_t(XGetPixel(image, i, j)) & 0xFFFFFF) == colour;
    if (image) XDestroyImage(image);
    return found;
  }

  // The pointer at a screen point, once the server has it there.
  void moveTo(const TPoint &s) {
    XTestFakeMotionEvent(d, -1, s.x, s.y, CurrentTime);
    XFlush(d);
    waitUntil([&] {
      Window rootWindow, child;
      int rx = 0, ry = 0, wx = 0, wy = 0;
      unsigned mask = 0;
      return XQueryPointer(d, DefaultRootWindow(d), &rootWindow, &child, &rx, &ry, &wx, &wy, &mask) && rx == s.x &&
             ry == s.y;
    }, 2000);
  }
  // The toolkit takes two left presses handled less than 200 ms apart for a
  // double click: a left press waits that long after the previous one was
  // handled.
  void button(unsigned b, bool down) {
    if (b == 1 && down)
      while (std::chrono::steady_clock::now() < leftHandled + std::chrono::milliseconds(200))
        std::this_thread::sleep_until(leftHandled + std::chrono::milliseconds(200));
    XTestFakeButtonEvent(d, b, down ? True : False, CurrentTime);
    XFlush(d);
    if (b == 1 && down) {
      settle();
      leftHandled = std::chrono::steady_clock::now();
    }
  }
  void click(TWidget *w, int x, int yUp, unsigned b = 1) {
    moveTo(screen(w, x, yUp));
    button(b, true);
    button(b, false);
    settle();
  }
  // A drag through widget points (y up), a move every `stepMs`, as a hand
  // makes them: the toolkit merges moves handled less than 30 ms apart.
  void drag(TWidget *w, const std::vector<TPoint> &points, int stepMs = 30) {
    std::vector<TPoint> onScreen;
    for (const TPoint &p : points) onScreen.push_back(screen(w, p.x, p.y));
    moveTo(onScreen.front());
    button(1, true);
    for (size_t i = 1; i < onScreen.size(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
      moveTo(onScreen[i]);
    }
    button(1, false);
    settle();
  }
  void key(KeySym sym, std::vector<KeySym> modifiers = {}) {
    for (KeySym m : modifiers) XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, *it), False, CurrentTime);
    XFlush(d);
    settle();
  }
  std::chrono::steady_clock::time_point leftHandled;
  // Clicks the entry of the open context menu that runs the command.
  bool chooseFromMenu(const std::string &command) {
    TWidget *item = gui([command]() -> TWidget * {
      TContextMenu *menu = TContextMenu::getLastMenu();
      for (int i = 0; menu && i < menu->getSonCount(); ++i)
        if (menu->getSon(i)->getName() == command) return menu->getSon(i);
      return nullptr;
    });
    if (!item) return false;
    int lx = gui([item] { return item->getLx(); }), ly = gui([item] { return item->getLy(); });
    click(item, lx / 2, ly / 2);
    return true;
  }
};

TWidget *findByName(TWidget *w, const std::string &name) {
  if (w->getName() == name) return w;
  for (int i = 0; i < w->getSonCount(); ++i)
    if (TWidget *found = findByName(w->getSon(i), name)) return found;
  return nullptr;
}

// The pane of the current room, else of any room.
template <class T>
T *findPane() {
  if (Layout *room = Layout::getCurrent())
    for (TFrame *pane : room->m_panes)
      if (auto *found = dynamic_cast<T *>(pane)) return found;
  for (Layout *room : TAppMainshell::instance()->getRooms())
    for (TFrame *pane : room->m_panes)
      if (auto *found = dynamic_cast<T *>(pane)) return found;
  return nullptr;
}

TVectorPalette *palette() { return TApplication::instance()->getScene().getPalette(); }

void drive() {
  Driver dr;
  TAppMainshell *shell = nullptr;
  dr.waitUntil([&] { return (shell = dr.gui([] { return TAppMainshell::instance(); })) != nullptr; }, 15000);
  TPltViewer *pane = nullptr;
  bool shown = dr.waitUntil([&] {
    pane = dr.gui([] { return findPane<TPltViewer>(); });
    return pane && dr.gui([shell] { return shell->isMapped(); });
  }, 15000);
  record("started", shown);
  if (!shown) return;
  // The drawing room, by its key.
  unsigned long mainWindow = dr.gui([shell] { return (unsigned long)shell->getImp()->m_window; });
  dr.focus(mainWindow);
  dr.key(XK_3);
  record("attached", dr.waitUntil([&] { return dr.gui([pane] { return pane->isAttached(); }); }));
  dr.settle();

  TPltViewer::Panel *panel = dr.gui([pane] { return pane->getChipPanel(); });
  TPltViewer::TabArea *pages = dr.gui([pane] { return pane->getPageBar(); });
  TViewer *viewer = dr.gui([] { return findPane<MainViewer>()->getViewer(); });
  MyStyleControl *editor = dr.gui([] { return findPane<TStyleControlPanel>()->getStyleControl(); });
  auto chip = [&](int index) { return dr.gui([panel, index] { return panel->getChipRect(index); }); };
  auto centreOf = [&](int index) {
    TRect r = chip(index);
    return TPoint((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  };
  auto clickChip = [&](int index, unsigned b = 1) {
    TPoint c = centreOf(index);
    dr.click(panel, c.x, c.y, b);
  };
  auto current = [&] { return dr.gui([] { return TApplication::instance()->getCurrentStyleIndex(); }); };
  auto colourOf = [&](int id) { return dr.gui([id] { return rgb(palette()->getStyle(id)->getMainColor()); }); };

  // Chips: icons with black right and bottom edges, the background glyph,
  // the current style (22) framed cyan with white inside.
  TRect red = chip(4);
  record("chip.red", toolkitrun::hex(dr.pixel(panel, red.x0 + 10, red.y0 + 10)));
  record("chip.edges", toolkitrun::hex(dr.pixel(panel, red.x1, red.y0 + 10)) + "," +
                           toolkitrun::hex(dr.pixel(panel, red.x0 + 10, red.y0)));
  TRect bg = chip(1);
  int cx = (bg.x0 + bg.x1) / 2, cy = (bg.y0 + bg.y1) / 2;
  record("chip.background", toolkitrun::hex(dr.pixel(panel, cx - 5, cy - 5)) + "," +
                                toolkitrun::hex(dr.pixel(panel, cx + 5, cy + 5)) + "," +
                                toolkitrun::hex(dr.pixel(panel, cx - 6, cy + 7)));
  TRect black = chip(2);
  record("frame.22", toolkitrun::hex(dr.pixel(panel, black.x0 - 2, black.y0 + 10)) + "," +
                         toolkitrun::hex(dr.pixel(panel, black.x0 - 1, black.y0 + 10)) + "," +
                         toolkitrun::hex(dr.pixel(panel, black.x0, black.y0 + 10)) + "," +
                         toolkitrun::hex(dr.pixel(panel, black.x0 + 1, black.y0 + 10)));
  // Page bar: the current button dark, the other light, outlined in black.
  record("pages", toolkitrun::hex(dr.pixel(pages, 12, 8)) + "," + toolkitrun::hex(dr.pixel(pages, 61, 8)) + "," +
                      toolkitrun::hex(dr.pixel(pages, 10, 10)) + "," + toolkitrun::hex(dr.pixel(pages, 59, 10)));

  // A chip click, then a pen stroke in that colour. The selected chip's
  // outer frame is blue.
  clickChip(4);
  record("click.current", current());
  record("frame.selected", toolkitrun::hex(dr.pixel(panel, red.x0 - 2, red.y0 + 10)));
  int vw = dr.gui([viewer] { return viewer->getLx(); }), vh = dr.gui([viewer] { return viewer->getLy(); });
  std::vector<TPoint> line;
  for (int x = vw / 2 - 100; x <= vw / 2 + 100; x += 10) line.push_back(TPoint(x, vh / 2));
  dr.drag(viewer, line);
  auto lastStrokeStyle = [&] {
    return dr.gui([] {
      TVectorImageP image(TApplication::instance()->getCurrentImage());
      return image && image->getStrokeCount() ? image->getStroke(image->getStrokeCount() - 1)->getStyle() : -1;
    });
  };
  record("pen.style", lastStrokeStyle());
  TRect band(vw / 2 - 60, vh / 2 - 6, vw / 2 + 60, vh / 2 + 6);
  record("pen.red", dr.waitUntil([&] { return dr.anyPixel(viewer, band, 0xff0000); }));

  // A sketch stroke, then the style picker on it shows page "sketches".
  dr.click(pages, 10 + 49 + 24, 10);
  record("sketches.page", dr.gui([panel] { return panel->getPageName(); }));
  clickChip(0);
  std::vector<TPoint> low;
  for (int x = vw / 2 - 100; x <= vw / 2 + 100; x += 10) low.push_back(TPoint(x, vh / 2 - 80));
  dr.drag(viewer, low);
  record("sketch.style", lastStrokeStyle());
  dr.click(pages, 10 + 24, 10);
  clickChip(4);
  TWidget *picker = dr.gui([shell] { return findByName(shell, "tools/T_PickStyle"); });
  dr.click(picker, 10, 10);
  dr.click(viewer, vw / 2, vh / 2 - 80);
  record("picked", current());
  record("picked.page", dr.gui([pages] { return pages->getCurrentPage(); }));
  dr.click(pages, 10 + 24, 10);

  // The new-style chip adds a grey style.
  int count = dr.gui([] { return palette()->getStyleCount("colors"); });
  clickChip(count);
  record("new.count", dr.gui([] { return palette()->getStyleCount("colors"); }) - count);
  int fresh = current();
  record("new.colour", toolkitrun::hex(colourOf(fresh)));
  TRect added = dr.gui([panel, count] {
    TRect r = panel->getChipRect(count);
    TPoint o = panel->getScrollPosition();
    return TRect(r.x0 + o.x, r.y0 + o.y, r.x1 + o.x, r.y1 + o.y);
  });
  record("new.pixel", toolkitrun::hex(dr.pixel(panel, added.x0 + 10, added.y0 + 10)));
  dr.gui([panel] {
    panel->ensureVisible(0);
    return 0;
  });
  dr.settle();

  // Right click: Copy on red, Paste on chip 30 (style 50), Ctrl+Z.
  clickChip(4, 3);
  auto menuCommands = [&] {
    return dr.gui([] {
      TContextMenu *menu = TContextMenu::getLastMenu();
      std::string names;
      for (int i = 0; menu && i < menu->getSonCount(); ++i)
        if (menu->getSon(i)->getName().rfind("MI_", 0) == 0) names += menu->getSon(i)->getName() + ";";
      return names;
    });
  };
  record("menu.colors", menuCommands());
  dr.chooseFromMenu("MI_Copy");
  int target = dr.gui([panel] { return palette()->getStyleId(panel->getPageName(), 30); });
  std::string before = toolkitrun::hex(colourOf(target));
  TRect pasted = chip(30);
  uint32_t chipBefore = dr.pixel(panel, pasted.x0 + 10, pasted.y0 + 10);
  clickChip(30, 3);
  dr.chooseFromMenu("MI_Paste");
  record("paste.colour", toolkitrun::hex(colourOf(target)));
  record("paste.pixel", dr.waitUntil([&] { return dr.pixel(panel, pasted.x0 + 10, pasted.y0 + 10) == 0xff0000; }));
  dr.focus(mainWindow);
  dr.key(XK_z, {XK_Control_L});
  record("undo.colour", toolkitrun::hex(colourOf(target)) == before);
  record("undo.pixel", dr.waitUntil([&] { return dr.pixel(panel, pasted.x0 + 10, pasted.y0 + 10) == chipBefore; }));

  // Delete on a used style is refused.
  clickChip(4, 3);
  dr.chooseFromMenu("MI_Clear");
  record("delete.used", dr.gui([] { return palette()->getStylePage(24); }));
  // The sketch page's menu holds Copy only.
  dr.click(pages, 10 + 49 + 24, 10);
  clickChip(1, 3);
  record("menu.sketches", menuCommands());
  dr.key(XK_Escape);
  dr.gui([] {
    if (TContextMenu *menu = TContextMenu::getLastMenu()) menu->hide();
    return 0;
  });
  dr.click(pages, 10 + 24, 10);

  // The stroke arrow tool selects the red stroke; a green chip recolours it.
  TWidget *arrow = dr.gui([shell] { return findByName(shell, "tools/T_StrokeArrow"); });
  dr.click(arrow, 10, 10);
  dr.click(viewer, vw / 2, vh / 2);
  record("strokes.selected", dr.gui([] {
    TSelection *s = TSelection::getCurrent();
    return std::string(s ? typeid(*s).name() : "none");
  }));
  clickChip(6);  // style 26, green
  record("recolour.style", dr.gui([] {
    TVectorImageP image(TApplication::instance()->getCurrentImage());
    return image && image->getStrokeCount() ? image->getStroke(0)->getStyle() : -1;
  }));
  record("recolour.pixel", dr.waitUntil([&] { return dr.anyPixel(viewer, band, 0x00ff00); }));

  // A two-second drag of the style editor's red slider on the green style:
  // one undo step, a bounded count of palette changes, the viewer showing
  // the new colour after the release and the old one after Ctrl+Z.
  dr.gui([] {
    TApplication::instance()->setCurrentStyleIndex(26);
    return 0;
  });
  auto *counter = new PaletteCounter;
  dr.gui([counter] {
    TObserverRegistry::instance()->attach(counter);
    return 0;
  });
  TWidget *slider = dr.gui([editor]() -> TWidget * { return editor->getColorPage()->getChannelSlider(0)->getBar(); });
  int sw = dr.gui([slider] { return slider->getLx(); }), sh = dr.gui([slider] { return slider->getLy(); });
  std::vector<TPoint> slide;
  // Past the right end: the channel reaches its top.
  for (int i = 0; i <= 78; ++i) slide.push_back(TPoint(2 + (sw + 16) * i / 78, sh / 2));
  auto started = std::chrono::steady_clock::now();
  dr.drag(slider, slide, 26);  // over two seconds
  record("drag.ms", std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  record("drag.changes", dr.gui([counter] { return counter->count; }));
  record("drag.colour", toolkitrun::hex(colourOf(26)));
  record("drag.pixel", dr.waitUntil([&] { return dr.anyPixel(viewer, band, 0xffff00); }));
  dr.focus(mainWindow);
  dr.key(XK_z, {XK_Control_L});
  record("drag.undo", toolkitrun::hex(colourOf(26)));
  record("drag.undo.pixel", dr.waitUntil([&] { return dr.anyPixel(viewer, band, 0x00ff00); }));
  dr.key(XK_z, {XK_Control_L});
  record("drag.undo2", dr.gui([] {
    TVectorImageP image(TApplication::instance()->getCurrentImage());
    return image && image->getStrokeCount() ? image->getStroke(0)->getStyle() : -1;
  }));
  dr.gui([counter] {
    TObserverRegistry::instance()->detach(counter);
    return 0;
  });
}

TEST(PaletteInTheDrawingRoom, ChipsMenusStrokesAndTheStyleEditorWorkAsAUserExpects) {
  toolkitrun::ChildRun run = toolkitrun::runChild([] {
    // A copy of the bundled root; message boxes are logged, never shown.
    std::string root = kovtest::makeTempDir("palette-root");
    fs::copy(kovtest::sourceRootDir(), root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(fs::path(root) / "languages" / "current.dat");
    fs::remove(fs::path(root) / "layouts" / "splash_startup.bmp");
    std::string config = kovtest::makeTempDir("palette-config");
    setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", (config + "/data").c_str(), 1);
    static std::string log = config + "/messages.log";
    setenv("KOVSTUDIO_MESSAGE_LOG", log.c_str(), 1);
    ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
    std::thread driver([] {
      drive();
      std::ifstream in(log);
      std::string keys;
      for (std::string line; std::getline(in, line);) keys += line.substr(0, line.find('\t')) + ";";
      record("messages", keys);
      Driver().gui([] {
        ws::postQuitMessage(0);
        return 0;
      });
    });
    driver.detach();
    static TAppMainshell shell;
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["started"], "1");
  EXPECT_EQ(run["attached"], "1");
  EXPECT_EQ(run["chip.red"], "ff0000");
  EXPECT_EQ(run["chip.edges"], "000000,000000");
  // The glyph: its lower left half black, the upper right white, a black square.
  EXPECT_EQ(run["chip.background"], "000000,ffffff,000000");
  const std::string cyan = toolkitrun::hex(rgb(QkConsts::Cyan));
  EXPECT_EQ(run["frame.22"], cyan + "," + cyan + "," + cyan + ",ffffff");
  const std::string dark = toolkitrun::hex(rgb(QkConsts::KovKelmColors[2]));
  const std::string light = toolkitrun::hex(rgb(QkConsts::KovKelmColors[1]));
  EXPECT_EQ(run["pages"], dark + "," + light + ",000000,000000");
  EXPECT_EQ(run["click.current"], "24");
  EXPECT_EQ(run["frame.selected"], "0000ff");
  EXPECT_EQ(run["pen.style"], "24");
  EXPECT_EQ(run["pen.red"], "1");
  EXPECT_EQ(run["sketches.page"], "sketches");
  EXPECT_EQ(run["sketch.style"], "10");
  EXPECT_EQ(run["picked"], "10");
  EXPECT_EQ(run["picked.page"], "1");
  EXPECT_EQ(run["new.count"], "1");
  EXPECT_EQ(run["new.colour"], "333333");
  EXPECT_EQ(run["new.pixel"], "333333");
  EXPECT_EQ(run["menu.colors"], "MI_Cut;MI_Copy;MI_Paste;MI_Clear;");
  EXPECT_EQ(run["paste.colour"], "ff0000");
  EXPECT_EQ(run["paste.pixel"], "1");
  EXPECT_EQ(run["undo.colour"], "1");
  EXPECT_EQ(run["undo.pixel"], "1");
  EXPECT_EQ(run["delete.used"], "0");
  EXPECT_NE(run["messages"].find("E_CanNotDeleteUsedStyle;"), std::string::npos) << run["messages"];
  EXPECT_EQ(run["menu.sketches"], "MI_Copy;");
  EXPECT_NE(run["strokes.selected"].find("StrokeSelection"), std::string::npos) << run["strokes.selected"];
  EXPECT_EQ(run["recolour.style"], "26");
  EXPECT_EQ(run["recolour.pixel"], "1");
  EXPECT_GE(std::stoi(run["drag.ms"]), 2000);
  int changes = std::stoi(run["drag.changes"]);
  EXPECT_GE(changes, 1);
  // One change at most every 100 ms, and one after the last step.
  EXPECT_LE(changes, (std::stoi(run["drag.ms"]) + 99) / 100 + 1) << run["drag.ms"];
  EXPECT_EQ(run["drag.colour"], "ffff00");
  EXPECT_EQ(run["drag.pixel"], "1");
  EXPECT_EQ(run["drag.undo"], "00ff00");
  EXPECT_EQ(run["drag.undo.pixel"], "1");
  // The second Ctrl+Z undoes the recolouring, not a half of the drag.
  EXPECT_EQ(run["drag.undo2"], "24");
  EXPECT_EQ(run["timeout"], "(none)");
}

}  // namespace

// Modal boxes opened from a press held as a hand holds it take the pointer
// and the keys; the main window's shortcuts wait while one is open; a long
// line stays inside the screen.
#include "tglarea.h"
#include "tkeylistener.h"
#include "tmessage.h"
#include "tmodalpopup.h"

#include <gtest/gtest.h>

#include "toolkitrun.h"

namespace {

using namespace toolkitrun;

// Shows an error box from its press, as a folder that cannot be read does.
template <class Base>
class BoxOnPress final : public Base {
public:
  using Base::Base;
  // The box is opened from inside the press handler, while the button is still down.
  void leftButtonDown(const TMouseEvent &) override { TMessage::error("Cannot read the folder"); }
  void rightButtonDown(const TMouseEvent &) override { TMessage::error("Cannot read the folder"); }
};

class Clicker final : public TWidget {
public:
  using TWidget::TWidget;
  int downs = 0;
  void leftButtonDown(const TMouseEvent &) override { ++downs; }
};

class CountedKey final : public TKeyListener {
public:
  using TKeyListener::TKeyListener;
  int downs = 0;
  void onKeyDown() override { ++downs; }
  void onKeyUp() override {}
};

// Returns the first box that is both open for the toolkit and visible as a native window. Null
// means none, which the steps also use to wait for a box to close.
TModalPopup *openBox(TWidget *shell) {
  for (int i = 0; i < shell->getSonCount(); ++i)
    if (auto *box = dynamic_cast<TModalPopup *>(shell->getSon(i)))
      if (box->isOpen() && ws::isVisible(windowOf(box))) return box;
  return nullptr;
}

// A result exists only once its record call has run, so this can tell whether a blocking call
// before that record has returned.
bool has(const std::string &key) { return results().count(key) > 0; }

// The open box is drawn (its button row shows more than one colour) and
// holds the keyboard focus.
bool boxIsUp(TWidget *shell) {
  TModalPopup *box = openBox(shell);
  if (!box) return false;
  XSync(display(), False);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display(), &focus, &revert);
  // Keys go to the window with the X focus, so a tap sent before the box has it would miss the
  // box.
  if (focus != windowOf(box)) return false;
  int lx = box->getLx();
  // Reads the single row 22 pixels above the lower edge, which crosses the buttons. A pixel unlike
  // the first one shows that they are drawn; a failed read counts as not ready yet.
  XImage *image = XGetImage(display(), windowOf(box), 0, box->getLy() - 22, unsigned(lx), 1, AllPlanes, ZPixmap);
  if (!image) return false;
  bool drawn = false;
  for (int x = 1; x < lx && !drawn; ++x) drawn = XGetPixel(image, x, 0) != XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return drawn;
}

TEST(ModalInput, ABoxOpenedDuringAHeldPressClosesByClickReturnOrEscape) {
  struct Case {
    const char *name;
    int opener;      // 0 a plain widget, 1 an OpenGL area
    unsigned button;  // the held button that opens the box
    const char *close;  // "click", "Return" or "Escape"
  };
  // Static, so that the function without captures below and the checks after the run can both read
  // the table.
  static const Case cases[] = {
      {"widget.left.click", 0, 1, "click"},    {"widget.left.Return", 0, 1, "Return"},
      {"widget.right.Escape", 0, 3, "Escape"}, {"gl.left.click", 1, 1, "click"},
      {"gl.left.Escape", 1, 1, "Escape"},      {"gl.right.Return", 1, 3, "Return"},
  };
  ChildRun run = runChild([] {
    static StepShell shell;
    static TWidget *openers[2] = {};
    static Clicker *clicker = nullptr;
    static CountedKey *loadKey = nullptr;
    shell.onInit = [](StepShell &s) {
      openers[0] = new BoxOnPress<TWidget>(&s, "plain");
      openers[0]->setPlacement(TRect(10, 10, 109, 49));
      openers[1] = new BoxOnPress<TGLArea>(&s, "viewer");
      openers[1]->setPlacement(TRect(120, 10, 319, 109));
      clicker = new Clicker(&s, "clicker");
      clicker->setPlacement(TRect(330, 10, 429, 49));
      loadKey = new CountedKey("Ctrl+L");
    };
    static unsigned long main = 0;
    shell.steps = {
        [] {
          main = windowOf(&shell);
          // XSetInputFocus fails on a window that is not viewable, so visibility has to come
          // first.
          if (!ws::isVisible(main) || !ws::isVisible(windowOf(openers[1]))) return false;
          // The keys go to the main window, as a window manager gives them.
          XSetInputFocus(display(), main, RevertToParent, CurrentTime);
          return true;
        },
        settled(),
    };
    // This loop only queues steps; they run later, inside QeskWinMain. Each one copies the case or
    // name it needs and reaches the widgets through the statics, which onInit fills.
    for (const Case &c : cases) {
      std::string name = c.name;
      shell.steps.push_back([c] {
        moveTo(openers[c.opener], 20, 20);
        press(c.button, true);
        return true;
      });
      shell.steps.push_back(wait(100));  // the box opens while the button is held
      shell.steps.push_back([c] {
        press(c.button, false);
        return true;
      });
      shell.steps.push_back([] { return boxIsUp(&shell); });
      // The main window's shortcut does nothing while the box is up.
      shell.steps.push_back([] {
        tap(XK_l, {XK_Control_L});
        return true;
      });
      shell.steps.push_back(settled());
      shell.steps.push_back([c] {
        TModalPopup *box = openBox(&shell);
        if (!box) return true;
        std::string how = c.close;
        if (how == "click") {
          TWidget *ok = box->getSonCount() ? box->getSon(0) : box;
          moveTo(ok, 30, 8);
          // The release is a step of its own, 100 ms later, so the closing click is held as well.
          press(1, true);
        } else {
          tap(how == "Return" ? XK_Return : XK_Escape);
        }
        return true;
      });
      shell.steps.push_back(wait(100));
      shell.steps.push_back([c] {
        if (std::string(c.close) == "click") press(1, false);
        return true;
      });
      shell.steps.push_back([name] {
        if (openBox(&shell)) return false;
        record(name + ".closed", 1);
        // The count is not reset between cases, so a shortcut that slips through once also fails
        // the cases after it.
        record(name + ".shortcutsInBox", loadKey->downs);
        return true;
      });
      shell.steps.push_back(settled());
      // The main window takes clicks and keys again.
      shell.steps.push_back([] {
        click(clicker, 20, 20);
        return true;
      });
      shell.steps.push_back([name] {
        if (clicker->downs == 0) return false;
        // Cleared so that the next case cannot pass on this case's click.
        clicker->downs = 0;
        record(name + ".mainClicked", 1);
        return true;
      });
      shell.steps.push_back(settled());
    }
    shell.steps.push_back([] {
      // The box held the focus before, so the main window is given it again before the shortcut is
      // tried. The expected total of 1 is this tap alone: the six taps made over open boxes must
      // not have counted.
      XSetInputFocus(display(), main, RevertToParent, CurrentTime);
      tap(XK_l, {XK_Control_L});
      return true;
    });
    shell.steps.push_back([] {
      if (loadKey->downs == 0) return false;
      record("shortcutAfterwards", loadKey->downs);
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  for (const Case &c : cases) {
    std::string name = c.name;
    EXPECT_EQ(run[name + ".closed"], "1") << name;
    EXPECT_EQ(run[name + ".shortcutsInBox"], "0") << name;
    EXPECT_EQ(run[name + ".mainClicked"], "1") << name;
  }
  EXPECT_EQ(run["shortcutAfterwards"], "1");
}

TEST(ModalInput, AQuestionAboutALongPathShowsAllOfItInsideTheScreen) {
  ChildRun run = runChild([] {
    static StepShell shell;
    // The path starts with 10 characters and grows by 26 at a time, so the loop stops after 15
    // rounds at exactly 400; the file name makes it 409.
    std::string path = "/home/user";
    while (path.size() < 400) path += "/scenes of the long summer";
    path += "/walk.kov";
    shell.steps = {
        [] { return ws::isVisible(windowOf(&shell)); },
        [path] {
          // The question returns only when its box is closed. The next step runs while this one
          // still waits in it, so the answer is recorded last.
          record("answer", TMessage::question("Overwrite %1 ?", TMessage::ArgList(path)));
          return true;
        },
        [] {
          TModalPopup *box = openBox(&shell);
          if (!box) return false;
          ws::Rect r = ws::getScreenRect(windowOf(box));
          TDimension screen = TWidget::getScreenSize();
          record("inside", r.left >= 0 && r.right <= screen.lx);
          // The text keeps clear of the box's sides: nothing of it is cut.
          int inkAtSides = 0, ink = 0, lx = box->getLx(), textRows = box->getLy() - 50;
          XSync(display(), False);
          XImage *image = XGetImage(display(), windowOf(box), 0, 0, unsigned(lx), unsigned(textRows), AllPlanes, ZPixmap);
          int lines = 0;
          bool inLine = false;
          // Without an image the loop is skipped and ink stays 0, so the check for more than 400
          // black pixels fails instead of passing on nothing.
          for (int y = 0; image && y < textRows; ++y) {
            bool rowInk = false;
            for (int x = 0; x < lx; ++x) {
              // The mask keeps the 24 colour bits and ignores whatever a 32-bit pixel holds above
              // them.
              bool black = (XGetPixel(image, x, y) & 0xFFFFFF) == 0;
              ink += black;
              rowInk = rowInk || black;
              inkAtSides += black && (x < 8 || x >= lx - 8);
            }
            // A line of text counts at its first row with ink after a blank one: blank, ink, ink,
            // blank, ink gives 2.
            lines += rowInk && !inLine;
            inLine = rowInk;
          }
          if (image) XDestroyImage(image);
          record("ink", ink > 400);
          record("inkAtSides", inkAtSides);
          record("lines", lines);
          tap(XK_Escape);
          return true;
        },
        [] { return has("answer"); },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["inside"], "1");
  EXPECT_EQ(run["ink"], "1");
  EXPECT_EQ(run["inkAtSides"], "0");
  EXPECT_GE(std::atoi(run["lines"].c_str()), 2) << "the path wraps over several lines";
  EXPECT_EQ(run["answer"], "0") << "Escape closes a question without a yes";
}

}  // namespace

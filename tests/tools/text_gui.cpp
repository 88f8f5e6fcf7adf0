// The text tool in a real level viewer, driven by XTest: typed glyphs show
// in the current colour with the letters' holes open, a right click writes
// them and one undo removes them, Escape, the shortcuts stay off across a
// focus change, and the vertical option lays text in columns.
#include "tviewer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>

#include "testpaths.h"
#include "texttool.h"
#include "tooltest.h"
#include "tregion.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tvectorpalette.h"
#include "viewergui.h"

namespace {

using namespace viewergui;
using tooltest::currentVectorImage;

// Pixels read back with at() are compared with this 0xrrggbb value, so it has to match the
// TPixelRGBM32(255, 0, 0) style that the first test adds to the palette.
constexpr uint32_t Red = 0xff0000;

// Null whenever another tool is current. Steps that use the result unchecked depend on an earlier
// step having waited for the text tool.
TextTool *textTool() { return dynamic_cast<TextTool *>(TToolManager::instance()->getCurrentTool()); }

// A point of the glyph's filled region and one of its first hole, in the
// glyph's own frame.
bool glyphPoints(const TVectorImageP &glyph, TPointD &filled, TPointD &hole) {
  // Only a glyph with a single outer region qualifies, and it needs a hole. A letter in two
  // separate parts, or one without a hole like C, gives false.
  if (!glyph || glyph->getRegionCount() != 1) return false;
  TRegion *outer = glyph->getRegion(0);
  if (outer->getSubregionCount() < 1) return false;
  TRectD h = outer->getSubregion(0)->getBBox();
  // One third of the way up rather than half: the hole of an A is a triangle that narrows towards
  // the top. For a hole from y 20 to 50 this takes y 30, where there is still room on both sides.
  hole = TPointD((h.x0 + h.x1) / 2, h.y0 + (h.y1 - h.y0) / 3);
  TRectD b = outer->getBBox();
  // Scans upwards in unit steps for a point whose neighbours two units away on all four sides have
  // the outer region's style too. That keeps the pixel read later clear of the blended edge. On
  // failure filled stays unchanged, although hole has already been set.
  for (double y = b.y0 + 2; y < b.y1; y += 1)
    for (double x = b.x0 + 1; x < b.x1; x += 1)
      if (glyph->getRegionStyle(TPointD(x, y)) == outer->getStyle() &&
          glyph->getRegionStyle(TPointD(x - 2, y)) == outer->getStyle() &&
          glyph->getRegionStyle(TPointD(x + 2, y)) == outer->getStyle() &&
          glyph->getRegionStyle(TPointD(x, y - 2)) == outer->getStyle() &&
          glyph->getRegionStyle(TPointD(x, y + 2)) == outer->getStyle()) {
        filled = TPointD(x, y);
        return true;
      }
  return false;
}

// Points fontconfig at a private configuration listing just the DejaVu directory, with its cache
// in a temporary directory, so glyph shapes don't depend on the fonts installed. Call it before
// runChild, so that the variable is already set when the child first lists its fonts. It stays set
// in this process afterwards.
void useDejaVuOnly() {
  std::string dir = kovtest::makeTempDir();
  std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                     << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>" << dir
                                     << "/cache</cachedir>\n</fontconfig>\n";
  setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
}

}  // namespace

TEST(TextInAViewer, TypesCommitsUndoesAndKeepsShortcutsOff) {
  useDejaVuOnly();
  ChildRun run = runChild([] {
    // The step lambdas capture nothing, so what one step leaves for a later one lives in these
    // statics.
    static StepShell shell;
    static TViewer *viewer = nullptr;
    static int red = 0, strokes = 0;
    static TPointD filled, hole;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(3);
      TVectorPalette *palette = TApplication::instance()->getScene().getPalette();
      // The returned index is kept because the committed regions are later compared by style
      // index, not by colour. The drawing gets the same palette, so the index means the same style
      // there.
      red = palette->addStyle(TPixelRGBM32(255, 0, 0));
      TApplication::instance()->setCurrentStyleIndex(red);
      currentVectorImage()->setPalette(palette);
      viewer = makeViewer(&s);
    };
    std::vector<Step> &steps = shell.steps;
    // Takes the address of the pointer, since viewer is still null here and is set when onInit
    // runs.
    steps = viewerShown(&viewer);
    steps.push_back([] {
      moveTo(viewer, 400, 320);
      tap(XK_y);
      return true;
    });
    // A step that returns false is tried again until it holds or times out. Input is therefore
    // sent in one step and its effect awaited in the next, as the events arrive asynchronously.
    steps.push_back([] { return TToolManager::instance()->getCurrentToolName() == "T_Text"; });
    steps.push_back([] {
      click(viewer, widgetPoint(TPointD(-200, 100)).x, widgetPoint(TPointD(-200, 100)).y);
      return true;
    });
    steps.push_back([] { return textTool()->isEditing(); });
    steps.push_back([] {
      tap(XK_a, {XK_Shift_L});
      tap(XK_b, {XK_Shift_L});
      tap(XK_Return);
      tap(XK_c, {XK_Shift_L});
      return true;
    });
    // Four, not three: the line break is stored as a character of its own, with code 13.
    steps.push_back([] { return textTool()->getChars().size() == 4; });
    steps.push_back([] {
      const auto &chars = textTool()->getChars();
      std::string codes;
      for (const auto &c : chars) codes += c.m_code == 13 ? '|' : char(c.m_code);
      record("typed", codes);
      record("toolAfterTyping", TToolManager::instance()->getCurrentToolName());
      TPointD f, h;
      record("glyphPoints", glyphPoints(chars[0].m_glyph, f, h));
      // Glyph points are relative to the character's position. The sums are kept because the
      // commit empties the character list, and the same two places are then checked in the drawing
      // and again after the undo.
      filled = chars[0].m_position + f;
      hole = chars[0].m_position + h;
      viewer->invalidate();
      return true;
    });
    // The pending glyphs show in the current colour, the hole of the A does not.
    steps.push_back([] { return at(viewer, filled) == Red; });
    steps.push_back([] {
      record("pendingFilled", hex(at(viewer, filled)));
      record("pendingHole", hex(at(viewer, hole)));
      // Well away from the box opened at (-200, 100); X button 3 is the right button.
      TPoint p = widgetPoint(TPointD(200, -200));
      moveTo(viewer, p.x, p.y);
      press(3, true);
      press(3, false);
      return true;
    });
    steps.push_back([] { return currentVectorImage()->getStrokeCount() > 0; });
    steps.push_back([] {
      TVectorImageP image = currentVectorImage();
      strokes = image->getStrokeCount();
      record("committedStrokes", strokes);
      record("committedFilled", image->getRegionStyle(filled) == red);
      record("committedHole", image->getRegionStyle(hole));
      record("pendingAfterCommit", textTool()->getChars().size());
      showChange(viewer);
      return true;
    });
    steps.push_back([] { return at(viewer, filled) == Red; });
    steps.push_back([] {
      record("committedPixel", hex(at(viewer, filled)));
      record("committedHolePixel", hex(at(viewer, hole)));
      // As the shell's Ctrl+Z does.
      TUndoManager::manager()->undo();
      showChange(viewer);
      return true;
    });
    steps.push_back([] { return at(viewer, filled) != Red; });
    steps.push_back([] {
      record("undoneStrokes", currentVectorImage()->getStrokeCount());
      // Escape writes the text as well.
      click(viewer, widgetPoint(TPointD(-200, 100)).x, widgetPoint(TPointD(-200, 100)).y);
      return true;
    });
    steps.push_back([] { return textTool()->isEditing(); });
    steps.push_back([] {
      tap(XK_d, {XK_Shift_L});
      return true;
    });
    steps.push_back([] { return textTool()->getChars().size() == 1; });
    steps.push_back([] {
      tap(XK_Escape);
      return true;
    });
    steps.push_back([] { return !textTool()->isEditing(); });
    steps.push_back([] {
      record("escapeStrokes", currentVectorImage()->getStrokeCount());
      // A new box, then the focus leaves the viewer and comes back.
      click(viewer, widgetPoint(TPointD(-200, 100)).x, widgetPoint(TPointD(-200, 100)).y);
      return true;
    });
    steps.push_back([] { return textTool()->isEditing(); });
    steps.push_back([] {
      ws::setFocus(0);
      return true;
    });
    // Losing the focus leaves nothing here to poll for, so a fixed pause separates it from the
    // focus coming back.
    steps.push_back(wait(100));
    steps.push_back([] {
      ws::setFocus(windowOf(viewer));
      return true;
    });
    steps.push_back([] { return ws::getFocus() == windowOf(viewer); });
    steps.push_back([] {
      tap(XK_b);
      return true;
    });
    // Accepts either outcome: the key was typed, or it acted as a shortcut and changed the tool. A
    // wrong result then shows up in the recorded values instead of as a timeout. The tool name is
    // tested first because textTool() may be null once the tool has changed.
    steps.push_back([] { return TToolManager::instance()->getCurrentToolName() != "T_Text" || !textTool()->getChars().empty(); });
    steps.push_back([] {
      record("toolAfterFocus", TToolManager::instance()->getCurrentToolName());
      TextTool *tool = textTool();
      record("typedAfterFocus", tool && tool->getChars().size() == 1 ? char(tool->getChars()[0].m_code) : '-');
      if (!tool) return true;
      // The vertical option, as the options pane sets it.
      auto *vertical = dynamic_cast<TBoolProperty *>(tool->getProperties(0)->getProperty("W_ToolOptions_Vertical"));
      // Setting the value alone does not tell the tool; onPropertyChanged does, and the "b"
      // already typed is laid out again as a column.
      vertical->setValue(true);
      tool->onPropertyChanged("W_ToolOptions_Vertical");
      tap(XK_c);
      tap(XK_Return);
      tap(XK_d);
      return true;
    });
    // The "b" from before plus c, the break and d: indices 0 and 1 form the first column, 3 starts
    // the second.
    steps.push_back([] { return textTool() && textTool()->getChars().size() == 4; });
    steps.push_back([] {
      const auto &chars = textTool()->getChars();
      double size = textTool()->getSize();
      // World y grows upwards, so the next character down is at minus one size, and the next
      // column to the left is at minus one size in x.
      record("columnDown", chars[1].m_position.y - chars[0].m_position.y == -size);
      record("columnLeft", chars[3].m_position.x - chars[0].m_position.x == -size);
      viewer->invalidate();
      return true;
    });
    steps.push_back([] {
      const auto &chars = textTool()->getChars();
      TPointD f, h;
      // The "d" of the second column shows left of the first column.
      if (glyphPoints(chars[3].m_glyph, f, h)) filled = chars[3].m_position + f;
      return at(viewer, filled) == Red;
    });
    steps.push_back([] {
      record("columnPixel", hex(at(viewer, filled)));
      textTool()->rightButtonDown(TPointD(300, 300), TMouseEvent());
      return true;
    });
    // The steps above are only queued; they run inside this call, once onInit has made the scene
    // and the viewer.
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["typed"], "AB|C");
  EXPECT_EQ(run["toolAfterTyping"], "T_Text");
  EXPECT_EQ(run["glyphPoints"], "1");
  EXPECT_EQ(run["pendingFilled"], "ff0000");
  EXPECT_NE(run["pendingHole"], "ff0000");
  // A: outline and hole, B: outline and two holes, C: one outline.
  EXPECT_EQ(run["committedStrokes"], "6");
  EXPECT_EQ(run["committedFilled"], "1");
  EXPECT_EQ(run["committedHole"], "0");
  EXPECT_EQ(run["pendingAfterCommit"], "0");
  EXPECT_EQ(run["committedPixel"], "ff0000");
  EXPECT_NE(run["committedHolePixel"], "ff0000");
  EXPECT_EQ(run["undoneStrokes"], "0");
  // The undo had brought the count back to 0, so these two are the outline and the hole of the D
  // alone.
  EXPECT_EQ(run["escapeStrokes"], "2");
  EXPECT_EQ(run["toolAfterFocus"], "T_Text");
  EXPECT_EQ(run["typedAfterFocus"], "b");
  EXPECT_EQ(run["columnDown"], "1");
  EXPECT_EQ(run["columnLeft"], "1");
  EXPECT_EQ(run["columnPixel"], "ff0000");
}

// The input method of Xlib alone (no server) with a compose table of the
// test's own: Multi_key, a, e composes one character.
TEST(TextInAViewer, AComposeSequenceTypesOneCharacter) {
  useDejaVuOnly();
  std::string dir = kovtest::makeTempDir();
  std::ofstream(dir + "/Compose") << "<Multi_key> <a> <e> : \"\u00e6\" ae\n";
  // Set before the child starts, as Xlib reads the compose table when its input method is opened.
  // The "@im=none" modifier selects Xlib's built-in method, so no input method server on the
  // machine can take part.
  setenv("XCOMPOSEFILE", (dir + "/Compose").c_str(), 1);
  setenv("XMODIFIERS", "@im=none", 1);
  ChildRun run = runChild([] {
    // A program starts in the "C" locale; Xlib's input method follows LC_CTYPE, and the composed
    // character needs a UTF-8 one.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    static StepShell shell;
    static TViewer *viewer = nullptr;
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(1);
      viewer = makeViewer(&s);
    };
    std::vector<Step> &steps = shell.steps;
    steps = viewerShown(&viewer);
    steps.push_back([] {
      // Xvfb's keyboard has no compose key: put it on a spare key code.
      KeySym multi = XK_Multi_key;
      // Remaps key code 200 only if no key produces Multi_key yet; without a key code the tap
      // below could not be sent.
      if (!XKeysymToKeycode(display(), multi)) XChangeKeyboardMapping(display(), 200, 1, &multi, 1);
      TToolManager::instance()->setCurrentTool("T_Text");
      click(viewer, 300, 300);
      return true;
    });
    steps.push_back([] { return textTool() && textTool()->isEditing(); });
    steps.push_back(wait(100));
    steps.push_back([] {
      tap(XK_Multi_key);
      tap(XK_a);
      tap(XK_e);
      tap(XK_x);
      return true;
    });
    // At least two, so that a sequence that fails to compose gets past this wait as well and is
    // then seen in the codes, for example 97 for a plain "a".
    steps.push_back([] { return textTool()->getChars().size() >= 2; });
    steps.push_back([] {
      std::string codes;
      for (const auto &c : textTool()->getChars()) codes += std::to_string(c.m_code) + " ";
      record("codes", codes);
      return true;
    });
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  // Later tests in this process should not inherit the compose settings.
  unsetenv("XCOMPOSEFILE");
  unsetenv("XMODIFIERS");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  // 230 is 0xe6, the composed character, and 120 is the "x" typed after it, which shows that
  // ordinary typing resumes once the sequence is complete.
  EXPECT_EQ(run["codes"], "230 120 ");
}

// The text tool with the DejaVu fonts: layout in lines and columns, the
// caret, the text box and its margin, the hit test, kerning, size and
// family changes, the glyphs' regions, the commit with its undo, and the
// inputs that must not do harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include "testpaths.h"
#include "tcommandsource.h"
#include "tfont.h"
#include "tguicommand.h"
#include "tkeyboard.h"
#include "tmainshell.h"
#include "tooltest.h"
#include "trasterimage.h"
#include "tregion.h"
#include "tstroke.h"
#include "texttool.h"
#include "tvectorpalette.h"
#include "wsmessagebox.h"

using namespace tooltest;

namespace {

constexpr int Enter = 13, Left = 18, Right = 19, Up = 20, Down = 21, Home = 22, End = 23, Backspace = 8,
              Delete = -22, Escape = 27;

class TextToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    useDejaVuOnly();
    makeScene(3);
    TApplication *app = TApplication::instance();
    m_red = app->getScene().getPalette()->addStyle(TPixelRGBM32(200, 0, 0));
    app->setCurrentStyleIndex(m_red);
    currentVectorImage()->setPalette(app->getScene().getPalette());
    TToolManager::instance()->setCurrentTool("T_Pen");
    TToolManager::instance()->setCurrentTool("T_Text");
    m_tool = dynamic_cast<TextTool *>(TToolManager::instance()->getCurrentTool());
    ASSERT_NE(m_tool, nullptr);
    ASSERT_TRUE(m_tool->areFontsAvailable());
    m_tool->m_viewer = &m_viewer;
    set("W_ToolOptions_FontName", L"DejaVu Sans");
    set("W_ToolOptions_TypeFace", L"Book");
    set("W_ToolOptions_Size", L"70");
    setVertical(false);
  }
  void TearDown() override {
    if (m_tool) {
      m_tool->onDeactivate();
      m_tool->setVerticalGlyphsForTests(false);
      setVertical(false);
      m_tool->m_viewer = nullptr;
    }
    TToolManager::instance()->setCurrentTool("T_Pen");
  }
  TEnumProperty *option(const std::string &name) {
    return dynamic_cast<TEnumProperty *>(m_tool->getProperties(0)->getProperty(name));
  }
  void set(const std::string &name, const std::wstring &value) {
    if (!option(name)->isValue(value)) return;
    option(name)->setValue(value);
    m_tool->onPropertyChanged(name);
  }
  void setVertical(bool on) {
    auto *p = dynamic_cast<TBoolProperty *>(m_tool->getProperties(0)->getProperty("W_ToolOptions_Vertical"));
    p->setValue(on);
    m_tool->onPropertyChanged("W_ToolOptions_Vertical");
  }
  void click(const TPointD &p) { m_tool->leftButtonDown(p, TMouseEvent()); }
  void type(const std::string &text) {
    for (char c : text) m_tool->keyDown(c == '\n' ? Enter : c, 0, TPoint());
  }
  void key(int code) { m_tool->keyDown(code, 0, TPoint()); }
  TFont *font() { return TFontManager::instance()->getCurrentFont(); }
  double scale() { return m_tool->getSize() / font()->getMaxHeight(); }
  double descender() {
    double a = font()->getLineAscender(), d = font()->getLineDescender();
    return m_tool->getSize() * d / (std::abs(d) + std::abs(a));
  }
  const std::vector<TextTool::TypedChar> &chars() { return m_tool->getChars(); }

  TextTool *m_tool = nullptr;
  FakeViewer m_viewer;
  int m_red = 0;
};

void expectNear(const TPointD &a, const TPointD &b, const char *what) {
  EXPECT_NEAR(a.x, b.x, 1e-6) << what;
  EXPECT_NEAR(a.y, b.y, 1e-6) << what;
}

}  // namespace

TEST_F(TextToolTest, LaysOutLinesAndColumnsWithTheCaretPoint) {
  TPointD o(10, 20);
  double s = 70;
  click(o);
  type("AB\nC");
  ASSERT_EQ(chars().size(), 4u);
  double d = descender(), advA = chars()[0].m_advance;
  // Horizontal: lines go down by the size, characters to the right.
  expectNear(chars()[0].m_position, o, "A");
  expectNear(chars()[1].m_position, o + TPointD(advA, 0), "B");
  expectNear(chars()[3].m_position, o + TPointD(0, -s), "C");
  struct Case {
    int caret;
    TPointD point;
  };
  double advC = chars()[3].m_advance;
  for (const Case &c : {Case{0, o + TPointD(0, d + s)}, Case{1, o + TPointD(advA, d + s)},
                        Case{3, o + TPointD(0, -s + d + s)}, Case{4, o + TPointD(advC, -s + d + s)}}) {
    key(Home);
    for (int i = 0; i < c.caret; ++i) key(Right);
    EXPECT_EQ(m_tool->getCaret(), c.caret);
    expectNear(m_tool->getCaretPoint(), c.point, ("caret " + std::to_string(c.caret)).c_str());
  }
  // After a trailing line break the caret starts the next line.
  type("\n");
  expectNear(m_tool->getCaretPoint(), TPointD(o.x, o.y - s + d), "after break");
  key(Backspace);

  // Columns: right to left, characters downwards.
  setVertical(true);
  expectNear(chars()[0].m_position, o + TPointD(0, -s - d), "A column");
  expectNear(chars()[1].m_position, o + TPointD(0, -2 * s - d), "B column");
  expectNear(chars()[3].m_position, o + TPointD(-s, -s - d), "C column");
  key(End);
  expectNear(m_tool->getCaretPoint(), chars()[3].m_position + TPointD(0, d), "column end");
  type("\n");
  expectNear(m_tool->getCaretPoint(), TPointD(o.x - 2 * s, o.y), "column after break");
  // The box spans two columns plus one and the longest column, with the margin.
  TRectD box = m_tool->getTextBox();
  EXPECT_NEAR(box.x0, o.x - 2 * s - 15, 1e-6);
  EXPECT_NEAR(box.x1, o.x + s + 15, 1e-6);
  EXPECT_NEAR(box.y0, o.y - 2 * s - 15, 1e-6);
  EXPECT_NEAR(box.y1, o.y + 15, 1e-6);
}

TEST_F(TextToolTest, TheBoxKeepsItsFifteenPixelMarginAcrossZoom) {
  TPointD o(0, 0);
  click(o);
  double d = descender();
  // An empty box is a line's height tall and gets the margin.
  TRectD empty = m_tool->getTextBox();
  EXPECT_NEAR(empty.y1 - empty.y0, 70 + 30, 1e-6);
  type("AA");
  double width = chars()[0].m_advance + chars()[1].m_advance;
  TRectD box = m_tool->getTextBox();
  EXPECT_NEAR(box.x0, -15, 1e-6);
  EXPECT_NEAR(box.x1, width + 15, 1e-6);
  EXPECT_NEAR(box.y0, d - 15, 1e-6);
  EXPECT_NEAR(box.y1, d + 70 + 15, 1e-6);
  // Zoomed in twice: a screen pixel is half a world unit.
  m_viewer.makeCurrent();
  glScaled(2, 2, 1);
  m_tool->draw();
  box = m_tool->getTextBox();
  EXPECT_NEAR(box.x0, -7.5, 1e-6);
  EXPECT_NEAR(box.x1, width + 7.5, 1e-6);
  // A relayout keeps the zoomed margin.
  type("A");
  EXPECT_NEAR(m_tool->getTextBox().x0, -7.5, 1e-6);
  m_viewer.makeCurrent();
  m_tool->draw();
  EXPECT_NEAR(m_tool->getTextBox().x0, -15, 1e-6);
}

TEST_F(TextToolTest, HitTestPlacesTheCaretTiesAfterAndLinesBeyondAtTheEnd) {
  click(TPointD(0, 0));
  type("AB\nC");
  double a = chars()[0].m_advance, b = chars()[1].m_advance;
  double line1 = 70 / 2.0, line2 = -70 / 2.0, below = -70 * 4;
  struct Case {
    TPointD p;
    int caret;
  };
  for (const Case &c : {Case{{-50, line1}, 0}, Case{{a * 0.25, line1}, 0}, Case{{a * 0.5, line1}, 1},
                        Case{{a + b * 0.75, line1}, 2}, Case{{a + b + 200, line1}, 2}, Case{{1, line2}, 3},
                        Case{{500, line2}, 4}, Case{{0, below}, 4}, Case{{0, 70 * 5}, 0}}) {
    m_tool->placeCaret(c.p);
    EXPECT_EQ(m_tool->getCaret(), c.caret) << c.p.x << "," << c.p.y;
  }
  // A click inside the box places the caret and keeps the text.
  click(TPointD(a * 0.75, line1));
  EXPECT_EQ(m_tool->getCaret(), 1);
  EXPECT_EQ(chars().size(), 4u);
}

TEST_F(TextToolTest, CaretKeysEditAndDelete) {
  click(TPointD(0, 0));
  type("AB\nC");
  struct Step {
    int key;
    int caret;
    size_t count;
  };
  for (const Step &s : {Step{Left, 3, 4}, Step{Up, 0, 4}, Step{Down, 3, 4}, Step{End, 4, 4}, Step{Right, 4, 4},
                        Step{Backspace, 3, 3}, Step{Home, 0, 3}, Step{Backspace, 0, 3}, Step{Delete, 0, 2},
                        Step{Left, 0, 2}}) {
    key(s.key);
    EXPECT_EQ(m_tool->getCaret(), s.caret) << s.key;
    EXPECT_EQ(chars().size(), s.count) << s.key;
  }
  EXPECT_EQ(chars()[0].m_code, 'B');
}

TEST_F(TextToolTest, KernsThroughTheFontsDistance) {
  ASSERT_TRUE(font()->hasKerning());
  click(TPointD(0, 0));
  type("AV");
  double kerned = font()->getDistance('A', 'V').x * scale();
  EXPECT_NEAR(chars()[0].m_advance, kerned, 1e-9);
  EXPECT_LT(kerned, font()->getDistance('A', 0).x * scale());
  // Deleting the V gives the A its own advance back.
  key(Backspace);
  EXPECT_NEAR(chars()[0].m_advance, font()->getDistance('A', 0).x * scale(), 1e-9);
}

TEST_F(TextToolTest, ASizeChangeScalesTheGlyphs) {
  click(TPointD(0, 0));
  type("AB");
  TRectD before = chars()[1].m_glyph->getBBox();
  double advance = chars()[0].m_advance;
  set("W_ToolOptions_Size", L"200");
  EXPECT_EQ(m_tool->getSize(), 200);
  TRectD after = chars()[1].m_glyph->getBBox();
  EXPECT_NEAR(after.getLx(), before.getLx() * 200 / 70, 1e-6);
  EXPECT_NEAR(chars()[0].m_advance, advance * 200 / 70, 1e-6);
  EXPECT_NEAR(chars()[1].m_position.x, advance * 200 / 70, 1e-6);
}

TEST_F(TextToolTest, AFamilyChangeKeepsTheTypefaceOrTakesRegular) {
  set("W_ToolOptions_TypeFace", L"Bold");
  ASSERT_EQ(TFontManager::instance()->getCurrentTypeface(), L"Bold");
  set("W_ToolOptions_FontName", L"DejaVu Serif");
  EXPECT_EQ(TFontManager::instance()->getCurrentFamily(), L"DejaVu Serif");
  EXPECT_EQ(option("W_ToolOptions_TypeFace")->getValue(), L"Bold");
  EXPECT_EQ(TFontManager::instance()->getCurrentTypeface(), L"Bold");
  // A family without Bold falls back to its "Regular".
  set("W_ToolOptions_FontName", L"DejaVu Math TeX Gyre");
  EXPECT_EQ(option("W_ToolOptions_TypeFace")->getValue(), L"Regular");
  EXPECT_EQ(TFontManager::instance()->getCurrentTypeface(), L"Regular");
  // An unknown family leaves the option on the family in use.
  option("W_ToolOptions_FontName")->addValue(L"No Such Family");
  ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
  set("W_ToolOptions_FontName", L"No Such Family");
  ws::setMessageBoxHook(nullptr);
  EXPECT_EQ(option("W_ToolOptions_FontName")->getValue(), L"DejaVu Math TeX Gyre");
}

TEST_F(TextToolTest, GlyphRegionsLeaveTheHolesOpen) {
  click(TPointD(0, 0));
  type("OAB");
  struct Case {
    int index;
    int holes;
  };
  for (const Case &c : {Case{0, 1}, Case{1, 1}, Case{2, 2}}) {
    const TVectorImageP &glyph = chars()[c.index].m_glyph;
    ASSERT_EQ(glyph->getRegionCount(), 1) << c.index;
    TRegion *outer = glyph->getRegion(0);
    EXPECT_EQ(outer->getStyle(), m_red) << c.index;
    ASSERT_EQ(outer->getSubregionCount(), c.holes) << c.index;
    for (int i = 0; i < c.holes; ++i) EXPECT_EQ(outer->getSubregion(i)->getStyle(), 0) << c.index;
    for (int i = 0; i < glyph->getStrokeCount(); ++i) EXPECT_EQ(glyph->getStroke(i)->getStyle(), m_red);
  }
}

TEST_F(TextToolTest, CommitIsOneUndoStepWithIdsAndFills) {
  click(TPointD(0, 0));
  type("O\nB");
  TPointD oCentre = chars()[0].m_position + TPointD(chars()[0].m_advance / 2, 70 * 0.35);
  // A click outside commits and opens a new box there.
  click(TPointD(400, 400));
  EXPECT_TRUE(m_tool->isEditing());
  EXPECT_TRUE(chars().empty());
  TVectorImageP image = currentVectorImage();
  int strokes = image->getStrokeCount();
  EXPECT_EQ(strokes, 2 + 3);  // O: two contours, B: three.
  std::vector<int> ids;
  for (int i = 0; i < strokes; ++i) ids.push_back(image->getStroke(i)->getId());
  // The ring of the O is red, its hole open.
  EXPECT_EQ(image->getRegionStyle(oCentre), 0);
  TRectD oBox = image->getStroke(0)->getBBox() + image->getStroke(1)->getBBox();
  EXPECT_EQ(image->getRegionStyle(TPointD(oBox.x0 + 2, (oBox.y0 + oBox.y1) / 2)), m_red);

  TUndoManager::manager()->undo();
  EXPECT_EQ(currentVectorImage()->getStrokeCount(), 0);
  TUndoManager::manager()->redo();
  image = currentVectorImage();
  ASSERT_EQ(image->getStrokeCount(), strokes);
  for (int i = 0; i < strokes; ++i) EXPECT_EQ(image->getStroke(i)->getId(), ids[i]);
  EXPECT_EQ(image->getRegionStyle(TPointD(oBox.x0 + 2, (oBox.y0 + oBox.y1) / 2)), m_red);
  EXPECT_EQ(image->getRegionStyle(oCentre), 0);
}

TEST(UndoTextTool, SizeCountsTheReservedStrokesAndFills) {
  struct Case {
    int strokes, before, after;
  };
  for (const Case &c : {Case{0, 0, 0}, Case{3, 0, 0}, Case{2, 1, 4}}) {
    std::vector<std::unique_ptr<TStroke>> strokes;
    strokes.reserve(size_t(c.strokes));
    for (int i = 0; i < c.strokes; ++i) strokes.push_back(std::make_unique<TStroke>());
    ToolUtils::RegionStyles before(size_t(c.before)), after(size_t(c.after));
    UndoTextTool undo(std::move(strokes), std::move(before), std::move(after));
    EXPECT_EQ(undo.getSize(), 564 + 12 * c.strokes + 16 * (c.before + c.after));
  }
}

TEST_F(TextToolTest, UndoStopsAtAStrokeThatIsGone) {
  click(TPointD(0, 0));
  type("B");
  key(Escape);
  TVectorImageP image = currentVectorImage();
  ASSERT_EQ(image->getStrokeCount(), 3);
  image->deleteStroke(1);
  TUndoManager::manager()->undo();
  // The first saved stroke went, the search stopped at the missing one.
  EXPECT_EQ(currentVectorImage()->getStrokeCount(), 1);
}

TEST_F(TextToolTest, CodesOutsideTheTableTypeNothing) {
  click(TPointD(0, 0));
  for (int code : {0, 7, 31, 127, -1, -40, -23, 0x110000, 0x7fffffff, 0xD800})
    EXPECT_TRUE(m_tool->keyDown(code, 0, TPoint()));
  EXPECT_TRUE(chars().empty());
  // A character the font lacks still types (the missing-glyph box).
  key(0x10FFFD);
  EXPECT_EQ(chars().size(), 1u);
}

TEST_F(TextToolTest, ShortcutsStayOffWhileABoxIsOpenAcrossFocusChanges) {
  click(TPointD(0, 0));
  EXPECT_FALSE(areShortcutsEnabled());
  m_tool->onFocusChange(false);
  EXPECT_TRUE(areShortcutsEnabled());
  // Keys while the focus is elsewhere do not type.
  type("x");
  EXPECT_TRUE(chars().empty());
  m_tool->onFocusChange(true);
  EXPECT_FALSE(areShortcutsEnabled());
  // A click back into the box keeps them off as well.
  type("b");
  enableShortcuts(true);
  click(TPointD(1, 10));
  EXPECT_FALSE(areShortcutsEnabled());
  key(Escape);
  EXPECT_TRUE(areShortcutsEnabled());
}

TEST_F(TextToolTest, AFailedCommitKeepsThePendingText) {
  click(TPointD(0, 0));
  type("AB");
  // The current frame becomes a raster: nothing to write into.
  TApplication *app = TApplication::instance();
  TLevelP level = app->getCurrentLevel()->getLevel();
  level->setFrame(TFrameId(1), TImageP(new TRasterImage(TRaster32P(4, 4))));
  app->updateCurrentImage();
  ASSERT_FALSE(currentVectorImage());
  m_tool->rightButtonDown(TPointD(0, 0), TMouseEvent());
  EXPECT_EQ(chars().size(), 2u);
  m_tool->onDeactivate();
  EXPECT_EQ(chars().size(), 2u);
  m_tool->onActivate();
  EXPECT_EQ(chars().size(), 2u);
  // A press elsewhere lays the text out there.
  click(TPointD(300, -200));
  expectNear(chars()[0].m_position, TPointD(300, -200), "moved");
  // Back to a drawing: the next press outside writes it.
  level->setFrame(TFrameId(1), TImageP(new TVectorImage()));
  app->updateCurrentImage();
  click(TPointD(-300, 200));
  EXPECT_TRUE(chars().empty());
  EXPECT_GT(currentVectorImage()->getStrokeCount(), 0);
}

TEST_F(TextToolTest, RotatedModeTurnsTheFrameClockwise) {
  m_tool->setVerticalGlyphsForTests(true);
  setVertical(true);
  TPointD o(0, 0);
  click(o);
  type("AB");
  // Laid out as horizontal text in the unturned frame.
  expectNear(chars()[1].m_position, o + TPointD(chars()[0].m_advance, 0), "B frame");
  key(Escape);
  // Turned by -90 degrees: the text runs downwards, left of x = size.
  TRectD box = currentVectorImage()->getBBox();
  EXPECT_LT(box.y1, 1);
  EXPECT_GT(box.getLy(), box.getLx());
}

// Run alone (as ctest runs each test), the tool meets a font library that
// finds no font: it shows the library's message and stays inert.
TEST(TextToolFonts, NoFontLeavesTheToolInertWithAMessage) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string dir = kovtest::makeTempDir();
    std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" << dir
                                       << "/none</dir>\n<cachedir>" << dir << "/cache</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
    static std::wstring message;
    ws::setMessageBoxHook([](const std::wstring &, const std::wstring &text) { message = text; });
    makeScene(1);
    TToolManager::instance()->setCurrentTool("T_Text");
    auto *tool = dynamic_cast<TextTool *>(TToolManager::instance()->getCurrentTool());
    if (!tool || tool->areFontsAvailable()) _exit(2);  // fonts listed before this test
    FakeViewer viewer;
    tool->m_viewer = &viewer;
    tool->leftButtonDown(TPointD(0, 0), TMouseEvent());
    tool->keyDown('A', 0, TPoint());
    bool inert = !tool->isEditing() && tool->getChars().empty() && tool->getCursorId() == 4 &&
                 !tool->onPropertyChanged("W_ToolOptions_Size") && !message.empty();
    tool->m_viewer = nullptr;
    _exit(inert ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the fonts were listed earlier in this process";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The click that writes a text opens a new, empty box: Ctrl+Z and Ctrl+Y
// (control characters 26 and 25 while the box holds the keys) close it and
// undo or redo as the shell binds them; the box leaves nothing behind.
TEST_F(TextToolTest, AnEmptyBoxHandsTheUndoKeysOn) {
  struct Steps {
    void undo() { TUndoManager::manager()->undo(); }
    void redo() { TUndoManager::manager()->redo(); }
  };
  static Steps steps;
  TGuiCommand("MI_Undo").setAction(new TCommandAction<Steps>(&steps, &Steps::undo));
  TGuiCommand("MI_Redo").setAction(new TCommandAction<Steps>(&steps, &Steps::redo));
  TMainshell::setAccelerator("Ctrl+Z", "MI_Undo");
  TMainshell::setAccelerator("Ctrl+Y", "MI_Redo");
  TVectorImageP image = currentVectorImage();
  click(TPointD(0, 0));
  type("A");
  click(TPointD(300, 0));
  const int written = image->getStrokeCount();
  ASSERT_GT(written, 0);
  ASSERT_TRUE(m_tool->isEditing());
  ASSERT_TRUE(chars().empty());
  EXPECT_FALSE(areShortcutsEnabled());
  key(26);
  EXPECT_EQ(image->getStrokeCount(), 0);
  EXPECT_FALSE(m_tool->isEditing());
  EXPECT_TRUE(areShortcutsEnabled());
  click(TPointD(0, 0));
  key(25);
  EXPECT_EQ(image->getStrokeCount(), written);
  EXPECT_FALSE(m_tool->isEditing());
  // A box holding text types them as before: nothing.
  click(TPointD(0, 0));
  type("B");
  key(26);
  EXPECT_EQ(chars().size(), 1u);
  EXPECT_EQ(image->getStrokeCount(), written);
  key(Escape);
  TGuiCommand("MI_Undo").setAction(nullptr);
  TGuiCommand("MI_Redo").setAction(nullptr);
  enableShortcuts(true);
}

// Text written at row 31 of a level whose last drawing is at row 3 makes
// the drawings and cells down to it; one undo takes them all away with the
// text, redo makes them again.
TEST_F(TextToolTest, UndoOfTextBelowTheLevelTakesAwayTheFramesItMade) {
  TApplication *app = TApplication::instance();
  TXsheet *sheet = app->getXsheet();
  TLevelP level = sheet->getCell(0, 1).getLevel()->getLevel();
  auto cellsBelow = [&] {
    int cells = 0;
    for (int r = 3; r <= 30; ++r) cells += sheet->getCell(r, 1).isEmpty() ? 0 : 1;
    return cells;
  };
  app->setCurrentCell(30, 1);
  ASSERT_FALSE(currentVectorImage());
  click(TPointD(0, 0));
  type("o");
  key(Escape);
  ASSERT_TRUE(currentVectorImage());
  EXPECT_EQ(currentVectorImage()->getStrokeCount(), 2);
  EXPECT_EQ(level->getFrameCount(), 31);
  EXPECT_EQ(cellsBelow(), 28);
  ASSERT_TRUE(TUndoManager::manager()->undo());
  EXPECT_EQ(level->getFrameCount(), 3);
  EXPECT_EQ(cellsBelow(), 0);
  EXPECT_FALSE(currentVectorImage());
  EXPECT_FALSE(TUndoManager::manager()->undo()) << "one step";
  ASSERT_TRUE(TUndoManager::manager()->redo());
  EXPECT_EQ(level->getFrameCount(), 31);
  EXPECT_EQ(cellsBelow(), 28);
  ASSERT_TRUE(currentVectorImage());
  EXPECT_EQ(currentVectorImage()->getStrokeCount(), 2);
}

namespace {

// The filled regions of a drawing: style and area of each, sorted.
std::vector<std::pair<int, long>> fillsOf(const TVectorImageP &image) {
  std::vector<std::pair<int, long>> fills;
  std::function<void(const TRegion *)> add = [&](const TRegion *r) {
    if (r->getStyle() != 0) fills.emplace_back(r->getStyle(), std::lround(r->getArea()));
    for (int k = 0; k < r->getSubregionCount(); ++k) add(r->getSubregion(k));
  };
  image->findRegions();
  for (int i = 0; i < image->getRegionCount(); ++i) add(image->getRegion(i));
  std::sort(fills.begin(), fills.end());
  return fills;
}

}  // namespace

// Redo gives back the letters filled, on an existing drawing as on the
// drawings the text made below the level (which undo took away).
TEST_F(TextToolTest, RedoGivesBackTheFillsAlsoOnADrawingItMade) {
  for (int row : {0, 5}) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    makeScene(3);
    TApplication *app = TApplication::instance();
    app->setCurrentStyleIndex(m_red);
    app->setCurrentCell(row, 1);
    click(TPointD(0, 0));
    type("AB");
    key(Escape);
    ASSERT_TRUE(currentVectorImage());
    const auto after = fillsOf(currentVectorImage());
    ASSERT_EQ(after.size(), 2u) << "A and B filled";
    ASSERT_TRUE(TUndoManager::manager()->undo());
    ASSERT_TRUE(TUndoManager::manager()->redo());
    ASSERT_TRUE(currentVectorImage());
    EXPECT_EQ(fillsOf(currentVectorImage()), after);
  }
}

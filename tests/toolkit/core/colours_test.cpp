// Colours, their shading rule, tooltip placement and the cursor table.
#include "qkconsts.h"
#include "tcursor.h"
#include "texception.h"
#include "tfilepath.h"
#include "tguicolor.h"
#include "twidget.h"
#include "twidgetimp.h"
#include "wscursor.h"

#include <gtest/gtest.h>

namespace {

// Checks colour arithmetic, tooltip placement, the table of cursors and how a mouse object shows
// them. The expected shades fit a factor k = 1000 / (1 + |shade|) in integers: darker gives c * k
// / 1000, lighter gives 65535 - (65535 - c) * k / 1000. The cursor tests look ids up in the table
// and compare the handles with the one ws reports as current, so they need an X display.
TEST(GuiColor, ShadesDarkerAndLighterByTheIntegerRule) {
  struct Case {
    TGuiColor color;
    int shade;
    unsigned short r, g, b;
  };
  // Shade 2 on red 30000: k = 333, 35535 * 333 / 1000 = 11833, and 65535 - 11833 = 53702. Shade -3
  // on blue 65535: 65535 * 250 / 1000 = 16383, the fraction cut off.
  const Case cases[] = {
      {TGuiColor(0, 0, 0), 1, 32768, 32768, 32768},      // k = 500
      {TGuiColor(65535, 65535, 65535), -1, 32767, 32767, 32767},
      {TGuiColor(1000, 2000, 3000), 0, 1000, 2000, 3000},
      {TGuiColor(30000, 0, 65535), -3, 7500, 0, 16383},  // k = 250
      {TGuiColor(30000, 0, 65535), 2, 53702, 43712, 65535},  // k = 333
  };
  for (const Case &c : cases) {
    unsigned short r, g, b;
    c.color.computeShade(c.shade, r, g, b);
    EXPECT_EQ(r, c.r) << "shade " << c.shade;
    EXPECT_EQ(g, c.g) << "shade " << c.shade;
    EXPECT_EQ(b, c.b) << "shade " << c.shade;
  }
  EXPECT_EQ(TGuiColor::m_maxShade, 3);
}

TEST(GuiColor, ConstantsAndConversions) {
  EXPECT_TRUE(TWidget::White.isStock());
  EXPECT_EQ(TWidget::White.red(), 65535);
  EXPECT_EQ(QkConsts::VembaBgColor.green(), 54227);
  EXPECT_FALSE(QkConsts::VembaHighlightColor.isStock());
  EXPECT_EQ(QkConsts::Yellow.blue(), 38550);
  EXPECT_EQ(QkConsts::Cyan.green(), 52942);
  for (const TGuiColor *gray : {&QkConsts::Gray30, &QkConsts::Gray127, &QkConsts::Gray240})
    EXPECT_EQ(gray->red() % 257, 0);
  EXPECT_EQ(QkConsts::Gray150.red(), 150 * 257);
  EXPECT_EQ(QkConsts::KovKelmColors[0].blue(), 44204);
  EXPECT_FALSE(QkConsts::KovKelmColors[2].isStock());
  TPixelRGBM32 p = QkConsts::VembaBgColor.getColor();
  // 43947 / 257 = 171 = 0xAB, the same value as the top byte in the native colour checked below.
  EXPECT_EQ(int(p.r), 43947 / 257);
  EXPECT_EQ(int(p.m), 255);
  EXPECT_EQ(QkConsts::VembaBgColor.toNative(), 0xABD3E5u) << "the high byte of each channel";
  TGuiColor copy;
  copy = QkConsts::Pink;
  EXPECT_EQ(copy.green(), 32768);
  EXPECT_TRUE(copy.isStock());
}

// The tip's corner goes 1 right of and 20 below the pointer if it fits. At x = 1250 it would end
// at 1351, so it is pushed left to 1280 - 100 = 1180. At y = 1000 it would end at 1040, so it goes
// above the pointer instead, to 1000 - 20 = 980. At y = 924 it ends at 964 and stays below.
TEST(Tooltip, OpensBelowRightOfThePointerAndStaysOnTheScreen) {
  const TDimension screen(1280, 1024), tip(100, 20);
  EXPECT_EQ(TWidgetImp::placeTooltip(TPoint(50, 50), tip, screen), TPoint(51, 70));
  EXPECT_EQ(TWidgetImp::placeTooltip(TPoint(1250, 50), tip, screen), TPoint(1180, 70));
  EXPECT_EQ(TWidgetImp::placeTooltip(TPoint(50, 1000), tip, screen), TPoint(51, 980));
  EXPECT_EQ(TWidgetImp::placeTooltip(TPoint(50, 924), tip, screen), TPoint(51, 944));
}

TEST(CursorTable, StockIdsAndIdsOutsideTheTableAreRefused) {
  for (unsigned id : {0u, 4u}) {
    try {
      TCursorFactory::defineCursorAs(id, 2);
      FAIL() << id;
    } catch (const TException &e) {
      EXPECT_EQ(e.getMessage(),
                L"defineCursor exception: trying overriding stock cursor index " + std::to_wstring(id));
    }
  }
  // An id too large for the table is refused by both ways of defining a cursor, while getCursor
  // answers it with null instead of throwing.
  EXPECT_THROW(TCursorFactory::defineCursorAs(100, 2), TException);
  EXPECT_THROW(TCursorFactory::defineCursor(250, TFilePath("/no/such.cur")), TException);
  EXPECT_EQ(TCursorFactory::getCursor(100), nullptr);
  TCursor *hand = TCursorFactory::getCursor(2);
  EXPECT_THROW(TCursorFactory::defineCursor(7, TFilePath("/no/such.cur")), TException);
  EXPECT_EQ(TCursorFactory::getCursor(7), nullptr) << "a failed load leaves the table alone";
  // Id 10 becomes a second name for the cursor of id 2: the same object, not a copy.
  TCursorFactory::defineCursorAs(10, 2);
  EXPECT_EQ(TCursorFactory::getCursor(10), hand);
  // An empty source entry is no error; the new id is simply empty too.
  TCursorFactory::defineCursorAs(11, 60);
  EXPECT_EQ(TCursorFactory::getCursor(11), nullptr);
}

// The cursors shown are those of the X display the tests run under.
TEST(Mouse, RemembersIdsAndShowsThemWhenBusyModeEnds) {
  const ws::CursorHandle hand = TCursorFactory::getCursor(2)->getHandle(),
                         wait = TCursorFactory::getCursor(3)->getHandle();
  ASSERT_NE(hand, 0u) << "needs an X display";
  ASSERT_NE(hand, wait);
  TMouse mouse;
  mouse.setCursor(2);
  EXPECT_EQ(mouse.getCursorId(), 2u);
  EXPECT_EQ(ws::getCursor(), hand);
  mouse.setCursorMode(TMouse::Busy);
  EXPECT_EQ(ws::getCursor(), wait);
  // While busy the id is only stored, so the wait cursor stays; leaving busy mode then shows
  // whichever id was stored last.
  mouse.setCursor(1);
  EXPECT_EQ(mouse.getCursorId(), 1u) << "remembered while busy";
  EXPECT_EQ(ws::getCursor(), wait) << "not shown while busy";
  mouse.setCursor(2);
  mouse.setCursorMode(TMouse::Normal);
  EXPECT_EQ(mouse.getCursorMode(), TMouse::Normal);
  EXPECT_EQ(ws::getCursor(), hand) << "the id set while busy shows when busy mode ends";
  mouse.setCursor(500);
  EXPECT_EQ(mouse.getCursorId(), 500u);
  EXPECT_EQ(ws::getCursor(), hand) << "an id outside the table shows nothing new";
}

TEST(Mouse, ARepeatedIdIsNotShownAgain) {
  TMouse mouse;
  mouse.setCursor(2);
  const ws::CursorHandle hand = TCursorFactory::getCursor(2)->getHandle();
  ASSERT_NE(hand, 0u) << "needs an X display";
  // Changes the shown cursor behind the mouse object's back. As its stored id is still 2, setting
  // 2 again is skipped and the foreign cursor stays until a different id is set.
  ws::setCursor(TCursorFactory::getCursor(4)->getHandle());  // shown by someone else
  mouse.setCursor(2);
  EXPECT_EQ(ws::getCursor(), TCursorFactory::getCursor(4)->getHandle());
  mouse.setCursor(3);
  EXPECT_EQ(ws::getCursor(), TCursorFactory::getCursor(3)->getHandle());
}

}  // namespace

#include "ttooltippopup.h"

#include "qkconsts.h"
#include "tmainshell.h"
#include "ttoolkithooks.h"
#include "twidgetimp.h"
#include "wspointer.h"
#include "wswindow.h"

namespace {

TToolTipPopup *g_tooltip = nullptr;
// The window of the widget the tip speaks for, its top-level, and where it
// was on the screen when the tip showed.
ws::WinId g_owner = 0, g_ownerTop = 0;
ws::Rect g_ownerRect;
// The pointer moves the program had seen when the tip showed.
unsigned long g_pointerMoves = 0;

void showTooltip(const std::wstring &text, const TPoint &anchor, TWidget *owner) {
  TMainshell *shell = TMainshell::theShell;
  if (!shell) return;
  g_owner = owner && owner->getImp() ? owner->getImp()->m_window : 0;
  g_ownerTop = g_owner ? ws::getTopLevel(g_owner) : 0;
  g_ownerRect = g_owner ? ws::getScreenRect(g_owner) : ws::Rect();
  if (!g_tooltip) {
    g_tooltip = new TToolTipPopup(shell);
    g_tooltip->setBackgroundColor(QkConsts::Yellow);
  }
  g_tooltip->setText(text);
  TDimension size = g_tooltip->getPreferredSize();
  TPoint pos = TWidgetImp::placeTooltip(anchor, size, TWidget::getScreenSize());
  if (TWidgetImp *imp = g_tooltip->getImp())
    ws::moveWindow(imp->m_window, pos.x, pos.y, size.lx, size.ly, true);
  else
    g_tooltip->setPlacement(TRect(TPoint(0, 0), size));
  g_pointerMoves = ws::pointerMoves();
  g_tooltip->popup(pos);
}

void closeTooltip() {
  if (g_tooltip && g_tooltip->isOpen()) g_tooltip->close();
}

void checkTooltip() {
  if (!g_tooltip || !g_tooltip->isOpen() || !g_owner) return;
  // A widget moved or sized (its window resized, a layout changed) leaves
  // its tip where it no longer speaks for anything.
  if (!ws::isVisible(g_owner) || !ws::isInputEnabled(g_owner) || ws::getTopLevel(g_owner) != g_ownerTop ||
      !(ws::getScreenRect(g_owner) == g_ownerRect))
    closeTooltip();
}

// Any move of the pointer closes the tip, also one that reaches no widget
// (over a window that takes no input, out of the program's windows).
void checkTooltipPointer() {
  if (g_tooltip && g_tooltip->isOpen() && ws::pointerMoves() != g_pointerMoves) closeTooltip();
}

const bool g_hooksInstalled = [] {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  hooks.showTooltip = showTooltip;
  hooks.closeTooltip = closeTooltip;
  hooks.checkTooltip = checkTooltip;
  hooks.checkTooltipPointer = checkTooltipPointer;
  return true;
}();

}  // namespace

TToolTipPopup::TToolTipPopup(TWidget *parent) : TPopup(parent, "ToolTipPopup", true, true, false) {
  (void)g_hooksInstalled;
  m_isMenu = false;
  m_menuRelated = true;
}

TToolTipPopup::~TToolTipPopup() {
  if (g_tooltip == this) g_tooltip = nullptr;
}

TToolTipPopup *TToolTipPopup::current() { return g_tooltip; }

void TToolTipPopup::create() {
  TPopup::create();
  if (TWidgetImp *imp = getImp()) ws::setInputTransparent(imp->m_window);
}

void TToolTipPopup::draw() {
  setColor(getForegroundColor());
  drawRect(0, 0, getLx() - 1, getLy() - 1);
  drawText(TPoint(4, 4), m_text);
}

TDimension TToolTipPopup::getPreferredSize() {
  TDimension text = getTextSize(m_text);
  return TDimension(text.lx + 8, text.ly + 6);
}

/*
 * Lays out a toolbar's buttons and separators in wrapping rows and builds buttons from stored
 * descriptions. A resize reaches configureNotify, which walks the sons in order: a button keeps
 * its own size, while a separator is stretched to the row or the width. TToolButtonInfo keeps its
 * own action and gives a clone to the button it creates, so one info can make several buttons.
 */
#include "ttoolbar.h"

#include <algorithm>

#include "qkconsts.h"
#include "tbuttonset.h"
#include "tcommandsource.h"
#include "ticonbutton.h"
#include "tstringtable.h"

const TGuiColor TToolbar::ToolbarColor(30000, 20000, 20000, 0);

TToolbar::Space::Space(TWidget *parent) : TWidget(parent, "toolbarSpace") {
  setGeometry(TRect(getPosition(), TDimension(5, 5)));
}

void TToolbar::Space::draw() {
  setColor(QkConsts::Gray150);
  fillRect(0, 0, getLx() - 1, getLy() - 1);
}

TToolbar::TToolbar(TWidget *parent, const std::string &name) : TWidget(parent, name), m_home(parent) {
  setBackgroundColor(TWidget::White);
}

void TToolbar::configureNotify(const TDimension &size) {
  int w = size.lx, h = size.ly;
  bool wide = w > h;
  int left = wide ? 2 : 1;
  // rowTop is the top of the current row and next the top of the row below; they are equal while
  // the row holds no button.
  int rowTop = h - 3, next = h - 3, x = left;
  for (int i = 0; i < getSonCount(); ++i) {
    TWidget *son = getSon(i);
    if (dynamic_cast<Space *>(son)) {
      if (wide) {
        son->setGeometry(TRect(x, next, x, rowTop));
        x += 2;
        if (x > w) {
          rowTop = next;
          x = left;
        }
      } else {
        // In a tall toolbar the rule ends the row: with next at 15 it lies at y 15 and the
        // following row starts at 12.
        son->setGeometry(TRect(3, next, w - 4, next));
        next -= 3;
        rowTop = next;
        x = left;
      }
      continue;
    }
    int bw = son->getLx(), bh = son->getLy();
    // rowTop > next means a button is already in this row, so one wider than the toolbar stays put
    // instead of leaving an empty row.
    if (x + bw > w && rowTop > next) {
      rowTop = next;
      x = left;
    }
    // A 20-pixel button under rowTop 37 covers y 18 to 37 and puts next at 15, a gap of two; the
    // tallest button of the row decides.
    next = std::min(next, rowTop - bh - 2);
    son->setGeometry(TRect(x, rowTop - bh + 1, x + bw - 1, rowTop));
    x += bw + 2;
  }
}

void TToolbar::close() {
  if (!getParent()) dock(m_home);
}

TToolButtonInfo::TToolButtonInfo(const std::string &name) : m_name(name) {}

TToolButtonInfo::TToolButtonInfo(const TToolButtonInfo &other)
    : m_name(other.m_name),
      m_icon(other.m_icon),
      m_pressedIcon(other.m_pressedIcon),
      m_action(other.m_action ? other.m_action->clone() : nullptr),
      m_set(other.m_set) {}

TToolButtonInfo &TToolButtonInfo::operator=(const TToolButtonInfo &other) {
  if (this == &other) return *this;
  m_name = other.m_name;
  m_icon = other.m_icon;
  m_pressedIcon = other.m_pressedIcon;
  // The clone is made before setAction deletes the action held here.
  setAction(other.m_action ? other.m_action->clone() : nullptr);
  m_set = other.m_set;
  return *this;
}

TToolButtonInfo::~TToolButtonInfo() { delete m_action; }

void TToolButtonInfo::setIcon(const TRaster32P &icon, const TRaster32P &pressedIcon) {
  m_icon = icon;
  m_pressedIcon = pressedIcon;
}

void TToolButtonInfo::setIcon(const TRaster32P &icon) {
  m_icon = icon;
  m_pressedIcon = TRaster32P();
}

void TToolButtonInfo::setAction(TGenericCommandAction *action) {
  if (action == m_action) return;
  delete m_action;
  m_action = action;
}

TWidget *TToolButtonInfo::createToolButton(TWidget *parent) const {
  TIconButton *button = m_pressedIcon ? new TIconButton(parent, m_icon, m_pressedIcon, "button")
                                      : new TIconButton(parent, m_icon, "button");
  if (m_action) button->addAction(m_action->clone());
  if (const TStringTable *table = TStringTable::instance())
    if (const StringTableItem *item = table->getItem(m_name))
      button->setHelp(item->m_secondText, item->m_thirdText);
  if (m_set) m_set->addButton(button, m_name);
  return button;
}

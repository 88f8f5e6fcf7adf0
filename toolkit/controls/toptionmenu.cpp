#include "toptionmenu.h"

#include <algorithm>

#include "qkconsts.h"
#include "tcommandsource.h"
#include "tpopupmenu.h"
#include "tstringtable.h"

namespace {

// A popup entry's command: choose its option.
template <class Menu, class Value>
class OptionItemAction final : public TGenericCommandAction {
public:
  OptionItemAction(Menu *menu, const Value &value) : m_menu(menu), m_value(value) {}
  void execute() override { m_menu->setText(m_value); }
  TGenericCommandAction *clone() const override { return new OptionItemAction(m_menu, m_value); }

private:
  Menu *m_menu;
  Value m_value;
};

// After removing index `removed` from a list now `size` long: the index of
// the option that takes the current place, or -1 when none is left.
int successor(int removed, int size) { return size == 0 ? -1 : std::min(removed, size - 1); }

}  // namespace

using OptionMenuItemAction = OptionItemAction<TOptionMenu, std::string>;
using OptionMenuWItemAction = OptionItemAction<TOptionMenuW, std::wstring>;

TOptionMenuBase::~TOptionMenuBase() {
  // The popup is a son: deleting it also takes it out of the son list.
  delete m_popup;
}

void TOptionMenuBase::leftButtonDown(const TMouseEvent &) {
  delete m_popup;
  m_popup = new TPopupMenu(this, "popupMenu");
  m_popup->setLeftAlignment(false);
  m_popup->setBackgroundColor(TWidget::White);
  int current = fillPopup(m_popup);
  m_popup->popup(popupPosition(getAbsolutePosition(), current), getLx() - 14);
}

void TOptionMenuBase::drawBox(const std::wstring &shownText) {
  int lx = getLx(), ly = getLy(), lw = m_labelWidth;
  if (lw > 0) {
    // Up to the box, so that no unpainted strip is left beside the label.
    setColor(getBackgroundColor());
    fillRect(0, 0, lw - 1, ly - 1);
    setColor(TWidget::Black);
    drawText(TRect(0, 2, lw - 11, ly - 1), m_label, TWidget::Right);
  }
  setColor(TWidget::White);
  fillRect(lw, 0, lx - 1, ly - 1);
  setColor(TWidget::Black);
  drawLine(TPoint(lx - 14, 0), TPoint(lx - 14, ly - 1));
  drawLine(TPoint(lx - 13, 0), TPoint(lx - 2, 0));
  drawLine(TPoint(lx - 13, ly - 1), TPoint(lx - 2, ly - 1));
  drawLine(TPoint(lx - 1, 1), TPoint(lx - 1, ly - 2));
  setColor(QkConsts::VembaBgColor);
  drawLine(TPoint(lx - 1, 0), TPoint(lx - 1, 0));
  drawLine(TPoint(lx - 1, ly - 1), TPoint(lx - 1, ly - 1));
  setColor(QkConsts::Gray210);
  fillRect(lx - 13, 1, lx - 2, ly - 2);
  setColor(TWidget::Black);
  for (int k = 0; k < 3; ++k) {
    drawHLine(TPoint(lx - 8 - k, k + 2), 2 * k + 1);
    drawHLine(TPoint(lx - 8 - k, ly - 3 - k), 2 * k + 1);
  }
  drawText(TRect(lw - 1, 2, lx - 14, ly - 1), shownText, TWidget::Center);
}

// ---------------------------------------------------------------- TOptionMenu

TOptionMenu::TOptionMenu(TWidget *parent, const std::string &name) : TOptionMenuBase(parent, name) {}

TOptionMenu::~TOptionMenu() { delete m_action; }

void TOptionMenu::repaint() { drawBox(m_text); }

bool TOptionMenu::isOption(const std::string &value) const {
  return std::any_of(m_options.begin(), m_options.end(), [&](auto &o) { return o.first == value; });
}

void TOptionMenu::addOption(const std::string &value) { addOption(value, TStringTable::translate(value)); }

void TOptionMenu::addOption(const std::string &value, const std::wstring &shownText) {
  m_options.emplace_back(value, shownText);
  if (m_value.empty()) {
    m_value = value;
    m_text = shownText;
  }
}

void TOptionMenu::setText(const std::string &value) {
  auto it = std::find_if(m_options.begin(), m_options.end(), [&](auto &o) { return o.first == value; });
  if (it == m_options.end()) return;
  m_value = it->first;
  m_text = it->second;
  invalidate();
  if (m_action) m_action->notify(m_value);
}

void TOptionMenu::deleteOption(const std::string &value) {
  auto it = std::find_if(m_options.begin(), m_options.end(), [&](auto &o) { return o.first == value; });
  if (it == m_options.end()) return;
  bool wasCurrent = it->first == m_value;
  int index = int(it - m_options.begin());
  m_options.erase(it);
  if (!wasCurrent) return;
  int next = successor(index, int(m_options.size()));
  m_value = next < 0 ? std::string() : m_options[next].first;
  m_text = next < 0 ? std::wstring() : m_options[next].second;
}

void TOptionMenu::deleteAllOptions() {
  m_options.clear();
  m_value.clear();
  m_text.clear();
}

int TOptionMenu::fillPopup(TPopupMenu *popup) {
  int current = 0;
  for (size_t i = 0; i < m_options.size(); ++i) {
    auto *item = new TPopupMenuItem(popup, m_options[i].first);
    item->setTitle(m_options[i].second);
    item->addAction(new OptionMenuItemAction(this, m_options[i].first));
    item->setBackgroundColor(TWidget::White);
    if (m_options[i].first == m_value && current == 0) current = int(i);
  }
  return current;
}

// --------------------------------------------------------------- TOptionMenuW

TOptionMenuW::TOptionMenuW(TWidget *parent, const std::string &name) : TOptionMenuBase(parent, name) {}

TOptionMenuW::~TOptionMenuW() { delete m_action; }

void TOptionMenuW::repaint() { drawBox(m_value); }

bool TOptionMenuW::isOption(const std::wstring &value) const {
  return std::find(m_options.begin(), m_options.end(), value) != m_options.end();
}

void TOptionMenuW::addOption(const std::wstring &value) {
  m_options.push_back(value);
  if (m_value.empty()) m_value = value;
}

void TOptionMenuW::setText(const std::wstring &value) {
  if (!isOption(value)) return;
  m_value = value;
  invalidate();
  if (m_action) m_action->notify(m_value);
}

void TOptionMenuW::deleteOption(const std::wstring &value) {
  auto it = std::find(m_options.begin(), m_options.end(), value);
  if (it == m_options.end()) return;
  bool wasCurrent = *it == m_value;
  int index = int(it - m_options.begin());
  m_options.erase(it);
  if (!wasCurrent) return;
  int next = successor(index, int(m_options.size()));
  m_value = next < 0 ? std::wstring() : m_options[next];
}

void TOptionMenuW::deleteAllOptions() {
  m_options.clear();
  m_value.clear();
}

int TOptionMenuW::fillPopup(TPopupMenu *popup) {
  int current = 0;
  bool found = false;
  for (size_t i = 0; i < m_options.size(); ++i) {
    auto *item = new TPopupMenuItem(popup, "item" + std::to_string(i + 1));
    item->setTitle(m_options[i]);
    item->addAction(new OptionMenuWItemAction(this, m_options[i]));
    item->setBackgroundColor(TWidget::White);
    if (!found && m_options[i] == m_value) {
      found = true;
      current = int(i);
      item->select(true);
    }
  }
  return current;
}

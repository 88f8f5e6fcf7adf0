/*
 * Lets the user pick one text from a list that pops up beside a text field. A press on the box
 * sizes the menu to the options and opens it; the menu tracks the row and, on release, hands it
 * back through choose, which fills the field and calls the actions. Box and menu share one option
 * vector, so options added or deleted later reach the menu without being copied.
 */
#include "tcombobox.h"

#include "qkconsts.h"
#include "texception.h"
#include "ttextfield.h"

TComboMenu::TComboMenu(TComboBox *comboBox, std::shared_ptr<TComboOptions> options)
    : TPopup(comboBox, "comboMenu", true, true, false), m_comboBox(comboBox), m_options(std::move(options)) {
  setBackgroundColor(TWidget::White);
}

void TComboMenu::repaint() {
  clear();
  int lx = getLx(), ly = getLy();
  setColor(TWidget::Black);
  drawRect(0, 0, lx - 1, ly - 1);
  // Rows run down from the top, 20 pixels each: with 3 options the menu is 64 high and the texts
  // sit at y 44, 24 and 4.
  int y = ly - 20;
  for (size_t i = 0; i < m_options->size(); ++i, y -= 20) {
    if (int(i) == m_highlighted) {
      setColor(QkConsts::Cyan);
      fillRect(1, y - 2, lx - 2, y + 16);
    }
    setColor(TWidget::Black);
    drawText(TPoint(10, y), (*m_options)[i].first);
  }
}

void TComboMenu::leftButtonDrag(const TMouseEvent &event) {
  // Measured from the top edge, as y grows upward: in a menu 64 high, y 30 gives 34 / 20 = row 1.
  // The row is not bounded here; choose turns down one outside the options.
  int row = (getLy() - event.m_pos.y) / 20;
  if (row == m_highlighted) return;
  m_highlighted = row;
  invalidate();
}

void TComboMenu::leftButtonUp(const TMouseEvent &) {
  close();
  m_comboBox->choose(m_highlighted);
}

TComboBox::TComboBox(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_options(std::make_shared<TComboOptions>()) {
  setGeometry(TRect(getPosition(), TDimension(215, 13)));
  m_field = new TTextField(this, name);
  m_menu = new TComboMenu(this, m_options);
}

TComboBox::~TComboBox() {
  // Each entry is deleted, so the same action must not be added twice.
  for (auto *action : m_actions) delete action;
}

void TComboBox::configureNotify(const TDimension &size) {
  m_field->setGeometry(TRect(100, 0, size.lx - 16, size.ly - 1));
}

void TComboBox::draw() {
  int lx = getLx(), ly = getLy();
  setColor(TWidget::Black);
  drawText(TPoint(90 - getTextSize(getName()).lx, 1), getName());
  drawLine(TPoint(lx - 15, 0), TPoint(lx - 2, 0));
  drawLine(TPoint(lx - 15, ly - 1), TPoint(lx - 2, ly - 1));
  drawLine(TPoint(lx - 15, 1), TPoint(lx - 15, ly - 2));
  drawLine(TPoint(lx - 1, 1), TPoint(lx - 1, ly - 2));
  setColor(QkConsts::Gray210);
  fillRect(lx - 14, 1, lx - 2, ly - 2);
  setColor(TWidget::Black);
  int cx = (lx - 15 + lx - 1) / 2, cy = (ly - 1) / 2;
  for (int k = 0; k < 3; ++k) {
    drawLine(TPoint(cx - k, cy - 4 + k), TPoint(cx + k, cy - 4 + k));
    drawLine(TPoint(cx - k, cy + 4 - k), TPoint(cx + k, cy + 4 - k));
  }
}

void TComboBox::leftButtonDown(const TMouseEvent &) {
  if (m_options->empty()) return;
  int n = int(m_options->size());
  // As wide as the field: a box 215 wide gives 100, and the field spans x 100 to 199.
  m_menu->setGeometry(TRect(m_menu->getPosition(), TDimension(getLx() - 115, 20 * n + 4)));
  TPoint at = getAbsolutePosition();
  m_menu->popup(TPoint(at.x + 100, at.y + getLy()));
}

void TComboBox::addOption(const std::string &text, const std::string &id) { m_options->emplace_back(text, id); }
void TComboBox::deleteOptions() { m_options->clear(); }
void TComboBox::addAction(TComboBoxActionInterface *action) { m_actions.push_back(action); }
std::string TComboBox::getText() const { return toUtf8String(m_field->getText()); }
void TComboBox::setText(const std::string &text) { m_field->setText(text); }

void TComboBox::choose(int row) {
  if (row < 0 || row >= int(m_options->size())) return;
  setText((*m_options)[row].first);
  sendCommand();
}

void TComboBox::sendCommand() {
  std::string text = getText();
  // Walks the vector itself, so notify must not add actions to this box.
  for (auto *action : m_actions) action->notify(this, text);
}

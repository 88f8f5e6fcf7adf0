/*
 * Lets the user set a number, or an ordered pair, by dragging in a groove or typing. TValueScale
 * maps values to groove pixels and back; the mouse handlers and repaint both go through it, so
 * they agree on where a handle is. Dragging and typing keep the stored value, number field and
 * groove in step, then sendCommand tells the actions, with changing true during the change and
 * false on button release. configureNotify must have set the groove before the mapping means
 * anything.
 */
#include "tvaluefield.h"

#include <algorithm>
#include <cmath>

#include "qkconsts.h"
#include "tnumfield.h"
#include "tstringtable.h"

int TValueScale::valueToPos(double value) const {
  int span = x1 < x0 ? -1 : x1 - x0;
  double range = maximum - minimum;
  // An empty range has only one place: the low end.
  double offset = range > 0 ? (value - minimum) * span / range : 0.0;
  // Rounds to the nearest pixel: with a range of 0 to 1 on pixels 100 to 200, 0.256 gives 25.6 +
  // 0.5 = 26.1, cut to 26, so 126.
  double p = double(x0) + std::trunc(offset + 0.5);
  if (std::isnan(p)) p = x0;
  // Clamped while still a double, because converting a huge or infinite number to int is
  // undefined.
  p = std::clamp(p, double(std::min(x0, x1)), double(std::max(x0, x1)));
  return int(p);
}

double TValueScale::posToValue(int x) const {
  int span = x1 < x0 ? -1 : x1 - x0;
  // The way back is coarser: on the same scale 126 gives 0.26, not the 0.256 that was drawn there.
  // Pixels beyond the groove end at minimum or maximum through clamp.
  double value = span == 0 ? minimum : minimum + (maximum - minimum) * (x - x0) / span;
  return clamp(value);
}

// NaN fails both tests and comes back unchanged, which is why the setters turn it away first.
double TValueScale::clamp(double value) const {
  if (value <= minimum) return minimum;
  if (value >= maximum) return maximum;
  return value;
}

namespace {

void takeHelpAndLabel(TWidget *widget, const std::string &name, std::wstring &label) {
  const TStringTable *table = TStringTable::instance();
  const StringTableItem *item = table ? table->getItem(name) : nullptr;
  if (item) {
    widget->setHelp(item->m_secondText, item->m_thirdText);
    label = item->m_text;
  } else {
    label = TStringTable::translate(name);
  }
}

void orderRange(double &minimum, double &maximum) {
  if (minimum > maximum) std::swap(minimum, maximum);
}

// The groove's line, its end points and the clearing above and below it.
void drawGroove(TWidget *w, const TRect &g) {
  int lx = w->getLx(), ly = w->getLy();
  w->setColor(w->getBackgroundColor());
  w->fillRect(0, 0, g.x0 - 1, ly - 1);
  w->fillRect(g.x1 + 1, 0, lx - 1, ly - 1);
  w->setColor(TWidget::White);
  w->drawLine(TPoint(g.x0, 7), TPoint(g.x1, 7));
  w->setColor(QkConsts::Gray150);
  w->drawLine(TPoint(g.x0, 6), TPoint(g.x1, 6));
  w->drawLine(TPoint(g.x0, 8), TPoint(g.x1, 8));
  // The end dots lie inside the side strips filled above, so they must be drawn after them.
  w->drawLine(TPoint(g.x0 - 1, 7), TPoint(g.x0 - 1, 7));
  w->drawLine(TPoint(g.x1 + 1, 7), TPoint(g.x1 + 1, 7));
  w->setColor(w->getBackgroundColor());
  w->fillRect(g.x0, 0, g.x1, 5);
  w->fillRect(g.x0, 9, g.x1, ly - 1);
}

void invalidateGrooveOf(TWidget *w, const TRect &groove) {
  if (!w->isMapped() && w->isHidden()) return;
  // A handle at the end of the groove sticks out four pixels, so the area to redraw is wider than
  // the groove itself.
  w->invalidate(groove.isEmpty() ? groove : TRect(groove.x0 - 8, groove.y0, groove.x1 + 8, groove.y1));
}

}  // namespace

// ---------------------------------------------------------------- TValueField

class ValueFieldTextAction final : public TNumField::Action {
public:
  explicit ValueFieldTextAction(TValueField *field) : m_field(field) {}
  void notify(double) override { m_field->onTextFieldChange(); }

private:
  TValueField *m_field;
};

TValueField::TValueField(TWidget *parent, const std::string &name) : TWidget(parent, name) {
  setGeometry(TRect(getPosition(), TDimension(260, 17)));
  takeHelpAndLabel(this, name, m_label);
  m_numField = new TNumField(this, name);
  m_numField->setRange(m_minimum, m_maximum);
  m_numField->setValue(m_value);
  m_numField->addAction(new ValueFieldTextAction(this));
}

TValueField::~TValueField() {
  for (auto *action : m_actions) delete action;
}

// Made afresh from the present range and groove, so a resize or a new range needs no other update
// of the mapping.
TValueScale TValueField::scale() const { return {m_minimum, m_maximum, m_groove.x0, m_groove.x1}; }
int TValueField::valueToPos(double value) const { return scale().valueToPos(value); }
double TValueField::posToValue(int x) const { return scale().posToValue(x); }

void TValueField::sendCommand(bool changing) {
  // Copied first, so an action that sets a new value does not alter what the later ones are told
  // for this change.
  double value = m_value;
  for (auto *action : m_actions) action->notify(this, value, changing);
}

void TValueField::invalidateGroove() { invalidateGrooveOf(this, m_groove); }

void TValueField::changeTo(double value) {
  m_value = value;
  m_numField->setValue(value);
  invalidateGroove();
  sendCommand(true);
}

void TValueField::getValueRange(double &minimum, double &maximum) const {
  minimum = m_minimum;
  maximum = m_maximum;
}

void TValueField::setValue(double value) {
  if (std::isnan(value)) return;
  value = scale().clamp(value);
  // An equal value stops here, so an action that sets the same value again does not start another
  // round of commands.
  if (value == m_value) return;
  changeTo(value);
}

void TValueField::setValueRange(double minimum, double maximum) {
  if (std::isnan(minimum) || std::isnan(maximum)) return;
  orderRange(minimum, maximum);
  m_minimum = minimum;
  m_maximum = maximum;
  double clamped = scale().clamp(m_value);
  // Narrowing 0 to 1 down to 0 to 0.5 turns a value of 0.8 into 0.5 and sends a command; a value
  // still inside skips this step.
  if (clamped != m_value) changeTo(clamped);
  m_numField->setRange(minimum, maximum);
}

void TValueField::addAction(TValueFieldActionInterface *action) { m_actions.push_back(action); }

void TValueField::setLabel(const std::string &label) {
  m_label = TStringTable::translate(label);
  invalidate();
}

void TValueField::onTextFieldChange() {
  // The number field already holds this value, so it is read and not written back as changeTo
  // would.
  m_value = m_numField->getValue();
  invalidateGroove();
  sendCommand(true);
}

void TValueField::configureNotify(const TDimension &size) {
  m_numField->setGeometry(TRect(m_labelWidth, 2, m_labelWidth + 34, size.ly - 4));
  // Ends 6 pixels short of the right edge, which leaves room for the handle, as it reaches 4 past
  // its position.
  m_groove = TRect(m_labelWidth + 47, 0, size.lx - 7, size.ly - 1);
}

void TValueField::leftButtonDown(const TMouseEvent &event) {
  int x = event.m_pos.x;
  if (x < m_groove.x0 - 2 || x > m_groove.x1 + 2) return;
  // A press within 4 pixels of the handle keeps the value and remembers the offset: with the
  // handle at 126 and a press at 123, m_grab is 3, so dragging to 133 puts the handle at 136.
  // Farther away, the handle jumps to the mouse.
  m_grab = valueToPos(m_value) - x;
  if (std::abs(m_grab) <= 4) return;
  m_grab = 0;
  double v = posToValue(x);
  if (v != m_value) changeTo(v);
}

void TValueField::leftButtonDrag(const TMouseEvent &event) {
  int t = event.m_pos.x + m_grab;
  // While the handle's pixel is unchanged the exact value stays; going through posToValue could
  // turn 0.256 into 0.26.
  if (t == valueToPos(m_value)) return;
  double v = posToValue(t);
  if (v != m_value) changeTo(v);
}

void TValueField::leftButtonUp(const TMouseEvent &) { sendCommand(false); }

void TValueField::repaint() {
  int ly = getLy();
  drawGroove(this, m_groove);
  setColor(TWidget::Black);
  drawText(TRect(0, 2, m_labelWidth - 10, ly - 2), m_label, TWidget::Right);
  int p = valueToPos(m_value);
  TPoint handle[] = {TPoint(p, 10), TPoint(p - 4, 6), TPoint(p - 4, 1),
                     TPoint(p + 4, 1), TPoint(p + 4, 6), TPoint(p, 10)};
  fillPolygon(QkConsts::Gray210, TWidget::Black, handle, 6);
}

// ------------------------------------------------------------ TValuePairField

class ValuePairTextAction final : public TNumField::Action {
public:
  ValuePairTextAction(TValuePairField *field, bool first) : m_field(field), m_first(first) {}
  void notify(double) override { m_field->onTextFieldChange(m_first); }

private:
  TValuePairField *m_field;
  bool m_first;
};

TValuePairField::TValuePairField(TWidget *parent, const std::string &name) : TWidget(parent, name) {
  setGeometry(TRect(getPosition(), TDimension(260, 17)));
  takeHelpAndLabel(this, name, m_label);
  m_field0 = new TNumField(this, name);
  m_field1 = new TNumField(this, name);
  for (TNumField *f : {m_field0, m_field1}) f->setRange(m_minimum, m_maximum);
  m_field0->setValue(m_value0);
  m_field1->setValue(m_value1);
  m_field0->addAction(new ValuePairTextAction(this, true));
  m_field1->addAction(new ValuePairTextAction(this, false));
}

TValuePairField::~TValuePairField() {
  for (auto *action : m_actions) delete action;
}

TValueScale TValuePairField::scale() const { return {m_minimum, m_maximum, m_groove.x0, m_groove.x1}; }
int TValuePairField::valueToPos(double value) const { return scale().valueToPos(value); }
double TValuePairField::posToValue(int x) const { return scale().posToValue(x); }

void TValuePairField::sendCommand(bool changing) {
  double a = m_value0, b = m_value1;
  for (auto *action : m_actions) action->notify(this, a, b, changing);
}

void TValuePairField::invalidateGroove() { invalidateGrooveOf(this, m_groove); }

void TValuePairField::getValueRange(double &minimum, double &maximum) const {
  minimum = m_minimum;
  maximum = m_maximum;
}

void TValuePairField::setValues(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return;
  // Crossed values meet halfway: 0.8 and 0.6 both become 0.7. Unlike TValueField::setValue, a
  // command goes out even if nothing changed.
  if (a > b) a = b = (a + b) / 2;
  m_value0 = scale().clamp(a);
  m_value1 = scale().clamp(b);
  m_field0->setValue(m_value0);
  m_field1->setValue(m_value1);
  invalidateGroove();
  sendCommand(true);
}

void TValuePairField::setValueRange(double minimum, double maximum) {
  if (std::isnan(minimum) || std::isnan(maximum)) return;
  orderRange(minimum, maximum);
  m_minimum = minimum;
  m_maximum = maximum;
  // Clamping both to the same limits keeps them in order. This method does not call sendCommand
  // itself, unlike the one in TValueField.
  m_value0 = scale().clamp(m_value0);
  m_value1 = scale().clamp(m_value1);
  for (TNumField *f : {m_field0, m_field1}) f->setRange(minimum, maximum);
  m_field0->setValue(m_value0);
  m_field1->setValue(m_value1);
  if (isMapped()) invalidate();
}

void TValuePairField::addAction(TValuePairFieldActionInterface *action) { m_actions.push_back(action); }

void TValuePairField::setLabel(const std::string &label) {
  m_label = TStringTable::translate(label);
  invalidate();
}

void TValuePairField::onTextFieldChange(bool first) {
  if (first) {
    m_value0 = m_field0->getValue();
    // The typed end wins and pushes the other along: with 0.2 and 0.6, typing 0.9 in the first
    // field gives 0.9 and 0.9.
    if (m_value0 > m_value1) {
      m_value1 = m_value0;
      m_field1->setValue(m_value1);
    }
  } else {
    m_value1 = m_field1->getValue();
    if (m_value1 < m_value0) {
      m_value0 = m_value1;
      m_field0->setValue(m_value0);
    }
  }
  invalidateGroove();
  sendCommand(true);
}

void TValuePairField::configureNotify(const TDimension &size) {
  m_field0->setGeometry(TRect(m_labelWidth + 5, 2, m_labelWidth + 39, size.ly - 3));
  m_field1->setGeometry(TRect(size.lx - 36, 2, size.lx - 2, size.ly - 3));
  // Derived from the two fields, so they must be placed first. At a width of 260 the second field
  // starts at 224 and the groove ends at 194, leaving room for the W_Max text.
  m_groove = TRect(m_field0->getGeometry().x1 + 7, 0, m_field1->getGeometry().x0 - 30, size.ly - 1);
}

void TValuePairField::leftButtonDown(const TMouseEvent &event) {
  int x = event.m_pos.x;
  if (x < m_groove.x0 - 2 || x > m_groove.x1 + 2) return;
  int p0 = valueToPos(m_value0), p1 = valueToPos(m_value1);
  // The midpoint picks the handle: with handles at 120 and 180, a press at 149 takes the first and
  // one at 150 the second. If both share a pixel, a press left of it takes the first, so they can
  // be pulled apart either way.
  m_active = x < (p0 + p1) / 2 ? 1 : 2;
  int p = m_active == 1 ? p0 : p1;
  if (std::abs(p - x) <= 4) {
    m_grab = p - x;
    return;
  }
  m_grab = 0;
  if (m_active == 1)
    setValues(posToValue(x), m_value1);
  else
    setValues(m_value0, posToValue(x));
}

void TValuePairField::leftButtonDrag(const TMouseEvent &event) {
  int t = event.m_pos.x + m_grab;
  // Dragging one handle past the other goes through setValues, so both move to the mean.
  if (m_active == 1 && t != valueToPos(m_value0))
    setValues(posToValue(t), m_value1);
  else if (m_active == 2 && t != valueToPos(m_value1))
    setValues(m_value0, posToValue(t));
}

void TValuePairField::leftButtonUp(const TMouseEvent &) { sendCommand(false); }

void TValuePairField::repaint() {
  int ly = getLy();
  drawGroove(this, m_groove);
  setColor(TWidget::Black);
  int x0f = m_field0->getGeometry().x0, x0s = m_field1->getGeometry().x0;
  drawText(TRect(x0f - 33, 2, x0f - 3, ly - 1), TStringTable::translate("W_Min"), TWidget::Right);
  drawText(TRect(0, 3, x0f - 35, ly - 1), m_label, TWidget::Left);
  drawText(TRect(x0s - 33, 2, x0s - 3, ly - 1), TStringTable::translate("W_Max"), TWidget::Right);
  int p0 = valueToPos(m_value0), p1 = valueToPos(m_value1);
  // The two halves face away from each other, p0 - 4 to p0 and p1 to p1 + 4, so both stay visible
  // at equal values.
  TPoint left[] = {TPoint(p0, 10), TPoint(p0 - 4, 6), TPoint(p0 - 4, 1), TPoint(p0, 1), TPoint(p0, 10)};
  TPoint right[] = {TPoint(p1, 10), TPoint(p1, 1), TPoint(p1 + 4, 1), TPoint(p1 + 4, 6), TPoint(p1, 10)};
  fillPolygon(QkConsts::Gray210, TWidget::Black, left, 5);
  fillPolygon(QkConsts::Gray210, TWidget::Black, right, 5);
}

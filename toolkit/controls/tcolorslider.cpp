/*
 * Joins a gradient bar and a number field into one control for a colour channel. The bar holds the
 * channel type and the value, and most calls are passed on to it; typed numbers go from the field
 * to the bar's onFieldTyped(), and showValue() carries the bar's value back. The listener is
 * stored and deleted here.
 */
#include "tcolorslider.h"

#include "colorsliderpart.h"
#include "tnumfield.h"
#include "tstringtable.h"

TColorSlider::TColorSlider(TWidget *parent, Type type, const std::string &name)
    : TWidget(parent, name) {
  m_bar = new ColorSliderPart(this, type);
  m_field = new TNumField(this, "numfield");
  // The channel's own range: a hue reaches 359, saturation and value 100.
  m_field->setRange(0, m_bar->getMaximumValue());
  m_field->setPrecision(0);
  m_field->setValue(0);
  m_field->addAction(new TNumFieldAction<ColorSliderPart>(m_field, m_bar, &ColorSliderPart::onFieldTyped));
  if (const TStringTable *table = TStringTable::instance())
    if (const StringTableItem *item = table->getItem(name)) {
      m_bar->setHelp(item->m_secondText, item->m_thirdText);
      m_field->setHelp(item->m_secondText, item->m_thirdText);
      setHelp(item->m_secondText, item->m_thirdText);
    }
}

TColorSlider::~TColorSlider() { delete m_action; }

void TColorSlider::setColorValue(const Color &color) { m_bar->setColorValue(color); }

void TColorSlider::setAction(Action *action) {
  if (m_action && m_action != action) delete m_action;
  m_action = action;
}

TColorSlider::Type TColorSlider::getType() const { return m_bar->getType(); }
void TColorSlider::setType(Type type) {
  m_bar->setType(type);
  // The field's limit must follow the channel: switching from hue to saturation lowers it from 359
  // to 100.
  m_field->setRange(0, m_bar->getMaximumValue());
}

void TColorSlider::showValue() {
  // Compared as whole numbers, so a field that already shows the value is not set again.
  if (int(m_field->getValue()) != m_bar->getValue()) m_field->setValue(m_bar->getValue());
}

void TColorSlider::enableLabel(bool on) {
  m_labelEnabled = on;
  if (on)
    m_field->show();
  else
    m_field->hide();
}

void TColorSlider::invalidate() {
  TWidget::invalidate();
  m_bar->invalidate();
  m_field->invalidate();
}

void TColorSlider::draw() {
  if (!m_labelEnabled) return;
  setColor(TWidget::Black);
  drawText(TPoint(0, 0), TStringTable::translate(getName()));
}

void TColorSlider::configureNotify(const TDimension &size) {
  // With the label on, a 200 x 20 slider gives the caption x 0 to 9, the field 10 to 34 and the
  // bar 35 to 199. A vertical one splits y the same way, and a square one counts as horizontal.
  // With the label off the bar fills everything.
  int d = m_labelEnabled ? 35 : 0;
  if (size.lx < size.ly) {
    m_bar->setGeometry(TRect(0, d, size.lx - 1, size.ly - 1));
    if (m_labelEnabled) m_field->setGeometry(TRect(0, 10, size.lx - 1, 34));
  } else {
    m_bar->setGeometry(TRect(d, 0, size.lx - 1, size.ly - 1));
    if (m_labelEnabled) m_field->setGeometry(TRect(10, 0, 34, size.ly - 1));
  }
}

#include "tcolorslider.h"

#include "colorsliderpart.h"
#include "tstringtable.h"

TColorSlider::TColorSlider(TWidget *parent, Type type, const std::string &name)
    : TWidget(parent, name) {
  m_bar = new ColorSliderPart(this, type);
  if (const TStringTable *table = TStringTable::instance())
    if (const StringTableItem *item = table->getItem(name)) {
      m_bar->setHelp(item->m_secondText, item->m_thirdText);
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
void TColorSlider::setType(Type type) { m_bar->setType(type); }

void TColorSlider::enableLabel(bool on) { m_labelEnabled = on; }

void TColorSlider::invalidate() {
  TWidget::invalidate();
  m_bar->invalidate();
}

void TColorSlider::draw() {
  if (!m_labelEnabled) return;
  setColor(TWidget::Black);
  drawText(TPoint(0, 0), TStringTable::translate(getName()));
}

void TColorSlider::configureNotify(const TDimension &size) {
  int d = m_labelEnabled ? 35 : 0;
  if (size.lx < size.ly)
    m_bar->setGeometry(TRect(0, d, size.lx - 1, size.ly - 1));
  else
    m_bar->setGeometry(TRect(d, 0, size.lx - 1, size.ly - 1));
}

#include "tlabel.h"

#include "texception.h"
#include "tstringtable.h"

TLabel::TLabel(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_text(TStringTable::translate(name)) {
  setGeometry(TRect(getPosition(), TDimension(120, 25)));
}

void TLabel::draw() {
  clear();
  int lx = getLx(), ly = getLy();
  if (m_border) {
    setColor(getBackgroundColor());
    TRect frame = (lx < 1 || ly < 1) ? TRect(0, 0, lx - 1, ly - 1) : TRect(2, 2, lx - 3, ly - 3);
    draw3DRect(frame, false, 2);
  }
  setColor(TWidget::Black);
  drawText(TPoint(10, 5), m_text);
}

void TLabel::setText(const std::wstring &text) {
  m_text = text;
  invalidate();
}

void TLabel::setText(const std::string &text) { setText(convertToWstring(text)); }

#include "tparamwidgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qkconsts.h"
#include "tcheckbox.h"
#include "texception.h"
#include "tfxparamview.h"
#include "tnumfield.h"
#include "toptionmenu.h"
#include "tpicturetable.h"
#include "trop.h"
#include "tstringtable.h"

// ---------------------------------------------------------------- pictures

namespace ParamPictures {

TRaster32P grip() {
  static const char *const rows[] = {
      "",
      " lddl lddl lddl lddl lddl lddl",
      " lddl lddl lddl lddl lddl lddl",
      " lddl lddl lddl lddl lddl lddl",
      "",
  };
  static const TRaster32P picture = PictureTable::make(
      rows, 30, 5, {{'l', TPixelRGBM32(250, 250, 250)}, {'d', TPixelRGBM32(120, 120, 120)}});
  return picture;
}

TRaster32P picker() {
  static const char *const rows[] = {
      "                        ", "                 bbbb   ", "                bbbbbb  ",
      "               bbbbbbbb ", "               bbbbbbbb ", "             b bbbbbbbb ",
      "            bbbbbbbbbb  ", "             bbbbbbbb   ", "            bwbbbbb     ",
      "           bwwwbbbb     ", "          bwwwb  bb     ", "         bwwwb    b     ",
      "        bwwwb           ", "       bwwwb            ", "      bwwwb             ",
      "     bwwwb              ", "    bwwwb               ", "   bwwwb                ",
      "  bwwwb                 ", "  bwwb                  ", " bbbb                   ",
      " bb                     ", "                        ", "                        ",
  };
  static const TRaster32P picture = PictureTable::onBackground(
      PictureTable::make(rows, 24, 24, {{'b', TPixelRGBM32(30, 30, 30)}, {'w', TPixelRGBM32(245, 245, 245)}}),
      QkConsts::Gray210);
  return picture;
}

}  // namespace ParamPictures

TPixelD toParamColour(const TPixelRGBM32 &c) { return TPixelD(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.m / 255.0); }

TPixelRGBM32 toWidgetColour(const TPixelD &c) {
  // Truncated, with anything above 254 made 255; the small tolerance keeps
  // channels that came from 8 bits exact.
  auto channel = [](double v) {
    const double scaled = v * 255 + 1e-6;
    if (!(scaled >= 1)) return 0;
    if (scaled > 254 + 2e-6) return 255;
    return int(scaled);
  };
  return TPixelRGBM32(channel(c.r), channel(c.g), channel(c.b), channel(c.m));
}

namespace {

// Places a son and lays it out at once (also before it has a window).
void place(TWidget *son, const TRect &rect) {
  son->setGeometry(rect);
  son->configureNotify(son->getSize());
}

}  // namespace

// ------------------------------------------------------------ edit gesture

void ParamGesture::begin(TParam *param) {
  m_param = param;
  m_before = TParamP(param->clone());
  m_changed = false;
}

void ParamGesture::end() {
  TParamP before = m_before;
  TParam *param = m_param;
  const bool changed = m_changed;
  m_before = TParamP();
  m_param = nullptr;
  m_changed = false;
  if (!before || !changed) return;
  TParamP after(param->clone());
  param->enableNotification(false);
  param->copy(*before);
  param->enableNotification(true);
  param->copy(*after);
}

// ------------------------------------------------------------- number box

class ValueFieldEditor final : public TNumField {
public:
  explicit ValueFieldEditor(TValueField2 *box) : TNumField(box, box->getName()), m_box(box) {}

  void onFocusChange(bool on) override {
    if (on) setValue(m_box->getValue());
    TNumField::onFocusChange(on);
    if (!on) commit();
  }
  void keyDown(int key, unsigned long shift, const TPoint &pos) override {
    if (key == 13) {
      commit();
      giveKeysBack();
      return;
    }
    TNumField::keyDown(key, shift, pos);
  }

private:
  void commit() {
    if (isHidden()) return;
    hide();
    m_box->commitTyped(getValue());
  }
  TValueField2 *m_box;
};

TValueField2::TValueField2(TWidget *parent, const std::string &name)
    : TWidget(parent, name),
      m_minimum(std::numeric_limits<double>::lowest()),
      m_maximum(std::numeric_limits<double>::max()),
      m_editor(new ValueFieldEditor(this)) {
  m_editor->hide();
  m_editor->setRange(m_minimum, m_maximum);
  m_editor->setValue(0);
}

TValueField2::~TValueField2() {
  for (TValueField2ActionI *action : m_actions) delete action;
}

double TValueField2::dragDelta(int dx, double step, bool shift, bool ctrl) {
  double delta = dx * step;
  if (shift) return delta * 10;
  if (ctrl) return delta * 0.1;
  return delta;
}

double TValueField2::clamp(double value) const { return std::clamp(value, m_minimum, m_maximum); }

void TValueField2::notify(int phase) {
  // An action may rebuild the rows: keep a copy of the value.
  const double value = m_value;
  for (TValueField2ActionI *action : std::vector<TValueField2ActionI *>(m_actions))
    action->notify(this, value, phase);
}

void TValueField2::report(int phase) { notify(phase); }

void TValueField2::setValue(double value, int phase, bool tell) {
  if (std::isnan(value) || value == m_value) return;
  m_value = value;
  m_editor->setValue(value);
  invalidate();
  if (tell) notify(phase);
}

void TValueField2::setRange(double minimum, double maximum, double step) {
  if (std::isnan(minimum) || std::isnan(maximum)) return;
  if (minimum > maximum) std::swap(minimum, maximum);
  m_minimum = minimum;
  m_maximum = maximum;
  if (step > 0 && std::isfinite(step)) m_step = step;
  m_editor->setRange(minimum, maximum);
}

void TValueField2::setDecimals(int decimals) {
  m_decimals = std::clamp(decimals, 0, 10);
  m_editor->setPrecision(m_decimals);
  m_editor->setIsInteger(m_decimals == 0);
  m_editor->setValue(m_value);
  invalidate();
}

void TValueField2::addAction(TValueField2ActionI *action) {
  if (action) m_actions.push_back(action);
}

void TValueField2::configureNotify(const TDimension &size) {
  place(m_editor, TRect(0, 7, size.lx - 2, size.ly - 2));
}

void TValueField2::repaint() {
  clear();
  if (!m_editor->isHidden()) return;
  const int W = getLx(), H = getLy();
  setColor(TWidget::White);
  fillRect(0, 7, W - 1, H - 1);
  const std::wstring text = TNumField::format(m_value, m_decimals == 0, m_decimals);
  const TDimension size = getTextSize(text);
  setColor(TWidget::Black);
  drawText(TPoint(W - 3 - size.lx, (H - 7 - size.ly) / 2 + 8), text);
  const TRaster32P grip = PictureTable::onBackground(ParamPictures::grip(), getBackgroundColor());
  rectwrite(grip, TPoint((W - grip->getLx()) / 2, 1));
  setColor(QkConsts::Gray150);
  drawRect(0, 0, W - 1, 6);
}

void TValueField2::leftButtonDown(const TMouseEvent &event) {
  if (!m_editor->isHidden()) return;
  const int x = event.m_pos.x;
  if (x < -2 || x > 38) return;
  m_pressPos = m_lastPos = event.m_pos;
  m_pressValue = m_value;
  m_pressed = true;
  notify(0);
  invalidate();
}

void TValueField2::leftButtonDrag(const TMouseEvent &event) {
  if (!m_editor->isHidden() || !m_pressed) return;
  const double delta =
      dragDelta(event.m_pos.x - m_lastPos.x, m_step, event.isShiftPressed(), event.isCtrlPressed());
  m_lastPos = event.m_pos;
  const double value = clamp(m_value + delta);
  if (value == m_value || std::isnan(value)) return;
  m_value = value;
  m_editor->setValue(value);
  invalidate();
  notify(1);
}

void TValueField2::leftButtonUp(const TMouseEvent &event) {
  if (!m_pressed) return;
  m_pressed = false;
  invalidate();
  // A gesture that changed the value ends with the final value, wherever
  // the pointer is.
  if (m_value != m_pressValue) {
    notify(2);
    return;
  }
  const TPoint p = event.m_pos;
  if (p == m_pressPos && p.x >= 0 && p.x <= 36 && p.y >= 3 && p.y <= getLy() - 1) {
    m_editor->setValue(m_value);
    m_editor->show();
    TWidget::setFocusOwner(m_editor);
  }
}

void TValueField2::commitTyped(double value) {
  invalidate();
  value = clamp(value);
  if (std::isnan(value) || value == m_value) return;
  m_value = value;
  m_editor->setValue(value);
  notify(2);
}

// -------------------------------------------------------------------- rows

ParamWidget::ParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name)
    : TWidget(parent, name) {
  setBackgroundColor(background);
  std::wstring label;
  if (const StringTableItem *item = TStringTable::instance()->getItem(name)) {
    label = item->m_text;
    setHelp(item->m_secondText, item->m_thirdText);
  } else {
    label = TStringTable::translate(name);
  }
  m_label = shortenLabel(label, [this](const std::wstring &text) { return getTextSize(text).lx; });
}

void ParamWidget::drawLabel(const TRect &rect, const std::wstring &suffix) {
  setColor(TWidget::Black);
  drawText(rect, m_label + suffix, Right);
}

// ------------------------------------------------------------- number row

DoubleParamWidget::DoubleParamWidget(TWidget *parent, const TGuiColor &background,
                                     const std::string &name)
    : ParamWidget(parent, background, name), m_field(new TValueField2(this, name)) {}

void DoubleParamWidget::configureNotify(const TDimension &size) {
  place(m_field, TRect(80, 0, 116, size.ly - 1));
}

void DoubleParamWidget::enableSlider(bool on) {
  m_sliderOn = on;
  invalidate();
}

int DoubleParamWidget::thumbPosition() const {
  const double min = m_field->getMinimum(), max = m_field->getMaximum();
  const double t = SliderStart + (m_field->getValue() - min) * (SliderEnd - SliderStart) / (max - min) + 0.5;
  if (!(t >= SliderStart)) return SliderStart;
  if (t > SliderEnd) return SliderEnd;
  return int(t);
}

double DoubleParamWidget::valueAt(int x) const {
  const double min = m_field->getMinimum(), max = m_field->getMaximum();
  const double v = min + double(x - SliderStart) * (max - min) / (SliderEnd - SliderStart);
  return std::clamp(v, min, max);
}

void DoubleParamWidget::repaint() {
  clear();
  const int H = getLy();
  drawLabel(TRect(0, 9, 71, H - 1));
  if (!m_sliderOn) return;
  const int s = SliderStart, e = SliderEnd;
  setColor(TWidget::White);
  drawLine(TPoint(s, 13), TPoint(e, 13));
  setColor(QkConsts::Gray150);
  drawLine(TPoint(s, 12), TPoint(e, 12));
  drawLine(TPoint(s, 14), TPoint(e, 14));
  drawLine(TPoint(s - 1, 13), TPoint(s - 1, 13));
  drawLine(TPoint(e + 1, 13), TPoint(e + 1, 13));
  const int t = thumbPosition();
  const TPoint thumb[] = {{t, 10}, {t - 4, 6}, {t - 4, 1}, {t + 4, 1}, {t + 4, 6}, {t, 10}};
  fillPolygon(QkConsts::Gray210, TWidget::Black, thumb, 6);
}

void DoubleParamWidget::leftButtonDown(const TMouseEvent &event) {
  const int x = event.m_pos.x;
  if (!m_sliderOn || x < SliderStart - 2 || x > SliderEnd + 2) return;
  m_sliding = true;
  m_pressValue = m_field->getValue();
  // Every gesture starts with phase 0, also a grab of the thumb.
  m_field->report(0);
  const int t = thumbPosition();
  if (std::abs(t - x) <= 4) {
    m_grabOffset = t - x;
    return;
  }
  m_grabOffset = 0;
  m_field->setValue(valueAt(x), 1, true);
  invalidate();
}

void DoubleParamWidget::slide(int x, int phase) {
  const int position = x + m_grabOffset;
  if (position == thumbPosition()) return;
  m_field->setValue(valueAt(position), phase, true);
  invalidate();
}

void DoubleParamWidget::leftButtonDrag(const TMouseEvent &event) {
  const int x = event.m_pos.x;
  if (!m_sliding || x < SliderStart - 2 || x > SliderEnd + 2) return;
  slide(x, 1);
}

void DoubleParamWidget::leftButtonUp(const TMouseEvent &event) {
  if (!m_sliding) return;
  m_sliding = false;
  slide(event.m_pos.x, 1);
  if (m_field->getValue() != m_pressValue) m_field->report(2);
}

// ----------------------------------------------------------- colour editor

ColorWidget::ColorWidget(TWidget *parent, const std::string &name) : TWidget(parent, name) {
  static const char *const names[] = {"R", "G", "B", "M"};
  for (int i = 0; i < 4; ++i) {
    TValueField2 *field = new TValueField2(this, names[i]);
    field->setRange(0, 255, 1);
    field->setDecimals(0);
    field->setValue(255, 0, false);
    field->addAction(new TValueField2Action<ColorWidget>(this, &ColorWidget::onField));
    m_fields[i] = field;
  }
}

ColorWidget::~ColorWidget() {
  for (ColorWidgetActionI *action : m_actions) delete action;
}

void ColorWidget::configureNotify(const TDimension &size) {
  const int H = size.ly;
  for (int i = 0; i < 4; ++i) place(m_fields[i], TRect(62 + 46 * i, 0, 90 + 46 * i, H - 1));
}

void ColorWidget::repaint() {
  clear();
  const int H = getLy();
  TWidget::setColor(QkConsts::Gray150);
  drawRect(0, 7, 39, H - 1);
  const int lx = 38, ly = H - 9;
  if (lx > 0 && ly > 0) {
    TRaster32P swatch(lx, ly);
    auto laid = [&](const TPixelRGBM32 &back) {
      auto channel = [&](int c, int b) { return std::min(255, int(std::lround(c + b * (255 - m_colour.m) / 255.0))); };
      return TPixelRGBM32(channel(m_colour.r, back.r), channel(m_colour.g, back.g),
                          channel(m_colour.b, back.b), 255);
    };
    TRop::checkBoard(swatch, laid(TPixelRGBM32::Black), laid(TPixelRGBM32::White), TDimension(5, 5));
    rectwrite(swatch, TPoint(1, 8));
  }
  TWidget::setColor(TWidget::Black);
  static const wchar_t *const letters[] = {L"R", L"G", L"B", L"A"};
  for (int i = 0; i < 4; ++i) {
    const TDimension size = getTextSize(std::wstring(letters[i]));
    drawText(TPoint(51 + 46 * i, 7 + (H - 7 - size.ly) / 2), std::wstring(letters[i]));
  }
}

void ColorWidget::setColor(const TPixelRGBM32 &colour) {
  m_colour = colour;
  const int channels[] = {colour.r, colour.g, colour.b, colour.m};
  for (int i = 0; i < 4; ++i) m_fields[i]->setValue(channels[i], 0, false);
  invalidate();
}

void ColorWidget::addAction(ColorWidgetActionI *action) {
  if (action) m_actions.push_back(action);
}

void ColorWidget::onField(TValueField2 *field, double value, int phase) {
  const int v = std::clamp(int(value), 0, 255);
  if (field == m_fields[0]) m_colour.r = static_cast<unsigned char>(v);
  if (field == m_fields[1]) m_colour.g = static_cast<unsigned char>(v);
  if (field == m_fields[2]) m_colour.b = static_cast<unsigned char>(v);
  if (field == m_fields[3]) m_colour.m = static_cast<unsigned char>(v);
  invalidate();
  const TPixelRGBM32 colour = m_colour;
  for (ColorWidgetActionI *action : std::vector<ColorWidgetActionI *>(m_actions))
    action->notify(this, colour, phase);
}

// ------------------------------------------------------------ point editor

PointWidget::PointWidget(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_x(new TValueField2(this, "x")), m_y(new TValueField2(this, "y")) {
  m_x->addAction(new TValueField2Action<PointWidget>(this, &PointWidget::onField));
  m_y->addAction(new TValueField2Action<PointWidget>(this, &PointWidget::onField));
}

PointWidget::~PointWidget() {
  for (PointWidgetActionI *action : m_actions) delete action;
}

void PointWidget::configureNotify(const TDimension &size) {
  place(m_x, TRect(0, 0, 39, size.ly - 1));
  place(m_y, TRect(62, 0, 101, size.ly - 1));
}

void PointWidget::repaint() {
  clear();
  setColor(TWidget::Black);
  drawText(TPoint(50, 6), std::wstring(L"Y"));
}

void PointWidget::setPoint(const TPointD &point) {
  m_point = point;
  m_x->setValue(point.x, 0, false);
  m_y->setValue(point.y, 0, false);
  invalidate();
}

void PointWidget::addAction(PointWidgetActionI *action) {
  if (action) m_actions.push_back(action);
}

void PointWidget::onField(TValueField2 *field, double value, int phase) {
  if (field == m_x) m_point.x = value;
  if (field == m_y) m_point.y = value;
  invalidate();
  const TPointD point = m_point;
  for (PointWidgetActionI *action : std::vector<PointWidgetActionI *>(m_actions))
    action->notify(this, point, phase);
}

// ------------------------------------------------------ colour, choice ...

PixelParamWidget::PixelParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name)
    : ParamWidget(parent, background, name), m_colorWidget(new ColorWidget(this, name)) {}

void PixelParamWidget::configureNotify(const TDimension &size) {
  place(m_colorWidget, TRect(80, 0, size.lx - 1, size.ly - 1));
}

void PixelParamWidget::repaint() {
  clear();
  drawLabel(TRect(0, 3, 71, getLy() - 1));
}

void PixelParamWidget::leftButtonDown(const TMouseEvent &) {
  // The colour widget's own presses never reach the row.
  if (auto *view = dynamic_cast<TFxParamView *>(getParent())) view->select(m_param, true);
}

IntEnumParamWidget::IntEnumParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name)
    : ParamWidget(parent, background, name), m_menu(new TOptionMenu(this, name)) {}

void IntEnumParamWidget::configureNotify(const TDimension &) { place(m_menu, TRect(79, 7, 232, 20)); }

void IntEnumParamWidget::repaint() {
  clear();
  drawLabel(TRect(0, 3, 71, getLy() - 1));
}

BoolParamWidget::BoolParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name)
    : ParamWidget(parent, background, name), m_checkBox(new TCheckBox(this, name)) {}

void BoolParamWidget::configureNotify(const TDimension &size) {
  place(m_checkBox, TRect(79, 0, size.lx - 1, size.ly - 1));
}

PointParamWidget::PointParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name)
    : ParamWidget(parent, background, name), m_pointWidget(new PointWidget(this, name)) {}

void PointParamWidget::configureNotify(const TDimension &size) {
  place(m_pointWidget, TRect(70, 0, size.lx - 2, size.ly - 1));
}

void PointParamWidget::repaint() {
  clear();
  drawLabel(TRect(0, 3, 61, getLy() - 1), L" X");
}

// ----------------------------------------------------------- gradient row

SpectrumParamWidget::SpectrumParamWidget(TWidget *parent, const TGuiColor &background,
                                         const std::string &name, const TSpectrumParamP &param)
    : ParamWidget(parent, background, name), m_param(param),
      m_colorWidget(new ColorWidget(this, "colorWidget")) {
  m_newKeyColour = m_param->getValue(0).getValue(0);
  m_colorWidget->setColor(m_newKeyColour);
  m_colorWidget->addAction(new ColorWidgetAction<SpectrumParamWidget>(this, &SpectrumParamWidget::onColor));
}

void SpectrumParamWidget::configureNotify(const TDimension &size) {
  place(m_colorWidget, TRect(79, 0, size.lx, 21));
}

TPixelD SpectrumParamWidget::keyColor(int key) const { return m_param->getColor(key)->getValueD(m_frame); }

int SpectrumParamWidget::keyX(int key) const {
  const double position = m_param->getPosition(key)->getValue(m_frame);
  return 82 + int(std::lround(gradientWidth() * position));
}

void SpectrumParamWidget::repaint() {
  clear();
  const int H = getLy(), w = gradientWidth();
  drawLabel(TRect(0, 30, 71, H - 1));
  if (w <= 0) return;
  const TSpectrum spectrum = m_param->getValue(m_frame);
  TRaster32P band(w, 9);
  TRop::checkBoard(band, TPixelRGBM32::Black, TPixelRGBM32::White, TDimension(5, 5));
  TRaster32P colours(w, 9);
  for (int i = 0; i < w; ++i) {
    const TPixelRGBM32 c = spectrum.getValue(double(i) / w);
    for (int y = 0; y < 9; ++y) colours->pixels(y)[i] = c;
  }
  TRop::over(band, colours);
  rectwrite(band, TPoint(82, 30));
  const int n = m_param->getKeyCount();
  auto triangle = [&](int key, const TGuiColor &fill) {
    const int x = keyX(key);
    const TPoint points[] = {{x - 5, 24}, {x, 29}, {x + 5, 24}};
    fillPolygon(fill, TWidget::Black, points, 3);
  };
  for (int i = 0; i < n; ++i)
    if (i != m_removal && i != m_selected) triangle(i, getBackgroundColor());
  if (m_selected >= 0 && m_selected < n && m_selected != m_removal) triangle(m_selected, TWidget::Black);
}

void SpectrumParamWidget::leftButtonDown(const TMouseEvent &event) {
  const int w = gradientWidth(), x = event.m_pos.x;
  m_keyPressed = false;
  if (w <= 0 || x < 82 || x > getLx() - 20) return;
  m_selected = m_removal = -1;
  TParam *param = m_param.getPointer();
  m_gesture.begin(param);
  const int n = m_param->getKeyCount();
  for (int i = 0; i < n; ++i)
    if (std::abs(keyX(i) - x) <= 5) {
      m_selected = i;
      break;
    }
  if (m_selected < 0) {
    const TPixelD colour = toParamColour(m_newKeyColour);
    m_gesture.change(param, [&] { m_param->addKey(double(x - 82) / w, colour); });
    m_selected = m_param->getKeyCount() - 1;
  }
  m_colorWidget->setColor(toWidgetColour(keyColor(m_selected)));
  m_keyPressed = true;
  invalidate();
}

void SpectrumParamWidget::leftButtonDrag(const TMouseEvent &event) {
  if (!m_keyPressed || m_selected < 0 || m_selected >= m_param->getKeyCount()) return;
  const int y = event.m_pos.y, w = gradientWidth();
  if (y < 15 || y > 45) {
    m_removal = m_selected;
  } else {
    m_removal = -1;
    const double position = double(std::clamp(event.m_pos.x - 82, 0, w)) / w;
    const TPixelD colour = keyColor(m_selected);
    m_gesture.change(m_param.getPointer(), [&] { m_param->setValue(m_frame, m_selected, position, colour); });
  }
  invalidate();
}

void SpectrumParamWidget::leftButtonUp(const TMouseEvent &) {
  if (!m_keyPressed) return;
  m_keyPressed = false;
  if (m_removal >= 0 && m_param->getKeyCount() >= 2) {
    m_gesture.change(m_param.getPointer(), [&] { m_param->removeKey(m_selected); });
    m_selected = 0;
    m_colorWidget->setColor(toWidgetColour(keyColor(0)));
  }
  m_gesture.end();
  invalidate();
}

void SpectrumParamWidget::onColor(ColorWidget *, const TPixelRGBM32 &colour, int phase) {
  if (m_selected < 0 || m_selected >= m_param->getKeyCount()) return;
  const double position = m_param->getPosition(m_selected)->getValue(m_frame);
  const TPixelD c = toParamColour(colour);
  m_gesture.edit(m_param.getPointer(), phase, [&] { m_param->setValue(m_frame, m_selected, position, c); });
  invalidate();
}

/*
 * Implements the style editor's tabbed window, its colour page and its page of style parameters.
 * The window keeps one current page, and the mode chosen by setStyleIndex decides which headers
 * are drawn and can be clicked. On the colour page the square and the sliders all report to
 * onColorChange, which brings the other controls into step and then tells the controller. The
 * parameter page works in both directions too: update fills the fields from the style, and
 * ParamChangeAction carries a changed field back.
 */
#include "stylepages.h"

#include <algorithm>

#include "colorsquare.h"
#include "qkconsts.h"
#include "stylelibrarypages.h"
#include "styleicons.h"
#include "tbuttonset.h"
#include "tcolorstyle.h"
#include "ticonbutton.h"
#include "tstringtable.h"

// Looks the texts up under the widget's own name, so the name must be set before the call. Without
// a table or an entry the texts are left alone, but the context help reference is still set.
void setPageHelp(TWidget *page) {
  if (const TStringTable *table = TStringTable::instance())
    if (const StringTableItem *item = table->getItem(page->getName()))
      page->setHelp(item->m_secondText, item->m_thirdText);
  page->setContextHelpReference(page->getName());
}

// ------------------------------------------------------------- MyTabbedWindow

namespace {
constexpr int HeaderWidth = 44, StripHeight = 24;
}

MyTabbedWindow::MyTabbedWindow(TWidget *parent) : TWidget(parent, "tabbedWindow") {
  setBackgroundColor(QkConsts::KovKelmColors[1]);
  m_emptyPage = new TWidget(this, "emptyPage");
  m_emptyPage->setBackgroundColor(QkConsts::KovKelmColors[2]);
  m_emptyPage->hide();
}

void MyTabbedWindow::addPage(TWidget *page, const TRaster32P &icon) {
  if (!m_pages.empty()) page->hide();
  m_pages.push_back({page, page->getName(), icon});
}

// Index -1 stands for the empty page. Any other index outside the list gives null, which callers
// have to test.
TWidget *MyTabbedWindow::getCurrentPage() const {
  if (m_current == -1) return m_emptyPage;
  return m_current >= 0 && m_current < int(m_pages.size()) ? m_pages[m_current].page : nullptr;
}

// Drawing, clicks, tooltips and help all take their limit from here, so a header that is not drawn
// does not react either.
int MyTabbedWindow::drawnHeaderCount() const {
  switch (m_mode) {
    case AllPages: return int(m_pages.size());
    case FirstPageOnly: return m_pages.empty() ? 0 : 1;
    default: return 0;
  }
}

// The old page is hidden before m_current changes, since getCurrentPage depends on it. The layout
// comes last because it sizes only the current page; one that was hidden during a resize gets its
// new size here.
void MyTabbedWindow::showPage(int index) {
  if (TWidget *page = getCurrentPage()) page->hide();
  m_current = index;
  if (TWidget *page = getCurrentPage()) page->show();
  layout();
}

void MyTabbedWindow::refreshIfPatterns() {
  if (auto *patterns = dynamic_cast<PatternPage *>(getCurrentPage())) patterns->refresh();
}

// Leaves the shown page alone while the mode stays the same. Going from style 5 with page 2 open
// to style 0 stores 2 and shows the empty page; going back to style 5 opens page 2 again.
// Switching to style 21 moves to page 0, which then stays open under a later style with all pages.
void MyTabbedWindow::setStyleIndex(int styleIndex) {
  Mode mode = styleIndex == 0 ? NoPage : styleIndex == 21 ? FirstPageOnly : AllPages;
  if (mode == m_mode) return;
  m_mode = mode;
  if (mode == FirstPageOnly && !m_pages.empty())
    showPage(0);
  else if (mode == NoPage) {
    if (m_current >= 0) m_pageBeforeEmpty = m_current;
    showPage(-1);
  } else if (m_current < 0 && !m_pages.empty()) {
    // Back from the empty page to the one shown before it: a lit header
    // always has its page under it.
    showPage(std::min(m_pageBeforeEmpty, int(m_pages.size()) - 1));
  }
  refreshIfPatterns();
  invalidate();
}

void MyTabbedWindow::layout() {
  // With a height of 200 the page ends at y = 174, just under the divider that repaint draws at
  // 175.
  if (TWidget *page = getCurrentPage()) page->setGeometry(TRect(1, 1, getLx() - 2, getLy() - 26));
}

void MyTabbedWindow::configureNotify(const TDimension &) {
  layout();
  invalidate();
}

void MyTabbedWindow::drawHeaderIcon(const TRaster32P &icon, const TPoint &pos, const TGuiColor &fill) {
  if (!icon) return;
  // The icon's raster is shared, so the background is replaced in a copy. A pixel counts as
  // background when all three channels exceed 190.
  TRaster32P copy = icon->clone();
  TPixelRGBM32 background = fill.getColor();
  for (int y = 0; y < copy->getLy(); ++y)
    for (TPixelRGBM32 *p = copy->pixels(y), *end = p + copy->getLx(); p != end; ++p)
      if (p->r > 190 && p->g > 190 && p->b > 190) *p = background;
  rectwrite(copy, pos);
}

void MyTabbedWindow::repaint() {
  int w = getLx(), h = getLy(), c = h - StripHeight, d = c + 2;
  const TGuiColor &strip = QkConsts::KovKelmColors[1], &area = QkConsts::KovKelmColors[2];
  setColor(strip);
  fillRect(0, d, w - 1, h - 1);
  setColor(area);
  fillRect(0, 0, w - 1, c + 1);
  int count = drawnHeaderCount();
  // Runs from last to first, so that a header is drawn over the one after it where they touch.
  for (int n = count - 1; n >= 0; --n) {
    int x = headerX(n), x1 = x + HeaderWidth;
    TPoint polygon[] = {{x, d},           {x, c + 18},      {x + 2, c + 21}, {x + 5, c + 23}, {x1 - 5, c + 23},
                        {x1 - 2, c + 21}, {x1, c + 18},     {x1, d},         {x, d}};
    const TGuiColor &fill = n == m_current ? area : strip;
    fillPolygon(fill, TWidget::Black, polygon, 9);
    // Paints over the base edge of the open header, so that it runs into the page area without a
    // line.
    if (n == m_current) {
      setColor(area);
      drawLine(TPoint(x, d), TPoint(x1, d));
    }
    const TRaster32P &icon = m_pages[n].icon;
    if (icon)
      drawHeaderIcon(icon, TPoint(x + (HeaderWidth - icon->getLx()) / 2, (StripHeight - icon->getLy()) / 2 + d),
                     fill);
  }
  setColor(TWidget::Black);
  if (m_mode == NoPage)
    drawLine(TPoint(0, d), TPoint(w - 1, d));
  else if (m_mode == FirstPageOnly) {
    drawLine(TPoint(0, d), TPoint(9, d));
    drawLine(TPoint(55, d), TPoint(w - 1, d));
  } else {
    drawLine(TPoint(0, d), TPoint(9, d));
    // Starts one pixel further right when the last header is the open one, so that the black line
    // does not touch its open base.
    int end = headerX(count) + (count > 0 && m_current == count - 1 ? 1 : 0);
    drawLine(TPoint(end, d), TPoint(w - 1, d));
  }
  drawLine(TPoint(0, c - 1), TPoint(w - 1, c - 1));
}

void MyTabbedWindow::leftButtonDown(const TMouseEvent &event) {
  int n = (event.m_pos.x - 10) / HeaderWidth;
  // Only headers the mode draws open their pages: style 0 is never
  // replaced, the background takes only a plain colour.
  if (n < -1 || n >= drawnHeaderCount() || (n == -1 && m_mode != AllPages)) return;
  showPage(n);
  // A click on the pattern page's header reads its folder again, even if that page was open
  // already.
  refreshIfPatterns();
  invalidate();
}

std::wstring MyTabbedWindow::getTooltipString(const TPoint &pos) {
  int n = (pos.x - 10) / HeaderWidth;
  if (n < 0 || n >= drawnHeaderCount() || !m_pages[n].page) return std::wstring();
  return m_pages[n].page->getShortHelp();
}

std::string MyTabbedWindow::getContextHelpReference(const TPoint &pos) {
  int n = (pos.x - 10) / HeaderWidth;
  if (n < 0 || n >= drawnHeaderCount() || !m_pages[n].page) return std::string();
  return m_pages[n].page->getContextHelpReference(pos);
}

// -------------------------------------------------------------- ColorSwitcher

namespace {
constexpr int ChipSize = 6, ChipStep = 12;
}

ColorSwitcher::ColorSwitcher(TWidget *parent, TStyleControl::Controller *controller)
    : TWidget(parent, "colorSwitcher"), m_controller(controller) {}

void ColorSwitcher::draw() {
  int n = m_controller->getColorParamCount();
  TColorStyle *style = m_controller->getStyle();
  if (n < 2 || !style) return;
  for (int i = 0; i < n; ++i) {
    int x = ChipStep * i;
    TRaster32P chip(ChipSize, ChipSize);
    chip->fill(style->getColorParamValue(i));
    rectwrite(chip, TPoint(x, 1));
    // The current chip gets a second frame over its own outermost pixels, and the colour set here
    // also serves the outer frame below.
    if (i == m_controller->getColorParamIndex()) {
      setColor(QkConsts::KovKelmColors[2]);
      drawRect(x, 1, x + ChipSize - 1, ChipSize);
    } else
      setColor(QkConsts::KovKelmColors[1]);
    drawRect(x - 1, 0, x + ChipSize, ChipSize + 1);
  }
}

void ColorSwitcher::leftButtonDown(const TMouseEvent &event) {
  int n = m_controller->getColorParamCount();
  if (n < 2) return;
  const TPoint &p = event.m_pos;
  // The gaps between chips select nothing: chip 1 answers to x from 12 to 17 and y from 1 to 6.
  for (int i = 0; i < n; ++i)
    if (ChipStep * i <= p.x && p.x <= ChipStep * i + ChipSize - 1 && 1 <= p.y && p.y <= ChipSize) {
      m_controller->setColorParamIndex(i);
      break;
    }
  invalidate();
}

// --------------------------------------------------------------- ColorSubPage

namespace {

// The icon with its three corner pixels at every corner in the page colour.
TRaster32P makeRoundedIcon(const TRaster32P &icon) {
  // Works on a copy because the icon is shared. The corner positions use the width for both
  // directions and so expect a square icon.
  TRaster32P copy = icon->clone();
  int w = copy->getLx();
  TPixelRGBM32 c = QkConsts::KovKelmColors[2].getColor();
  const TPoint corners[] = {{0, 0},         {1, 0},         {0, 1},         {w - 1, 0},     {w - 2, 0},
                            {w - 1, 1},     {0, w - 1},     {1, w - 1},     {0, w - 2},     {w - 1, w - 1},
                            {w - 2, w - 1}, {w - 1, w - 2}};
  for (const TPoint &p : corners)
    if (p.x >= 0 && p.x < w && p.y >= 0 && p.y < copy->getLy()) copy->pixels(p.y)[p.x] = c;
  return copy;
}

// The order has to follow TColorSlider::Type, because the constructor turns the index into the
// type.
const char *const ChannelNames[7] = {"W_ColorChooser_Red",   "W_ColorChooser_Green",      "W_ColorChooser_Blue",
                                     "W_ColorChooser_Alpha", "W_ColorChooser_Hue",        "W_ColorChooser_Saturation",
                                     "W_ColorChooser_Value"};
// The channel each of the six buttons picks.
const TColorSlider::Type ButtonChannels[6] = {TColorSlider::Red, TColorSlider::Green,      TColorSlider::Blue,
                                              TColorSlider::Hue, TColorSlider::Saturation, TColorSlider::Value};
// The slider row each button sits in.
const int ButtonRows[6] = {0, 1, 2, 4, 5, 6};

}  // namespace

ColorSubPage::ColorSubPage(TWidget *parent, TStyleControl::Controller *controller)
    : TWidget(parent, "W_StyleControl_PlainColor"), m_controller(controller) {
  setBackgroundColor(QkConsts::KovKelmColors[2]);
  setPageHelp(this);
  m_square = new ColorSquare(this, "colorSquare");
  m_square->setAction(new TColorSliderAction<ColorSubPage>(this, &ColorSubPage::onColorChange));
  m_switcher = new ColorSwitcher(this, controller);
  m_mainSlider = new TColorSlider(this, TColorSlider::Red, "colorSlider");
  m_mainSlider->enableLabel(false);
  m_mainSlider->setAction(new TColorSliderAction<ColorSubPage>(this, &ColorSubPage::onColorChange));
  for (int i = 0; i < 7; ++i) {
    m_sliders[i] = new TColorSlider(this, TColorSlider::Type(i), ChannelNames[i]);
    m_sliders[i]->setAction(new TColorSliderAction<ColorSubPage>(this, &ColorSubPage::onColorChange));
  }
  TRaster32P off = makeRoundedIcon(StyleIcons::emptyCircle()), on = makeRoundedIcon(StyleIcons::filledCircle());
  m_buttonSet = new TButtonSet();
  for (int i = 0; i < 6; ++i) {
    auto *button = new TIconButton(this, off, on, "button");
    m_buttons[i] = button;
    m_buttonSet->addButton(button, std::to_string(i));
  }
  m_buttonSet->setAction(new TButtonSetActionT<ColorSubPage>(this, &ColorSubPage::onChannelButton));
  m_buttonSet->setValue("0");
}

ColorSubPage::~ColorSubPage() { delete m_buttonSet; }

// Neither the square nor a slider bar reports a colour set this way, so onColorChange can call
// this without going in circles. The switcher is only repainted, as it reads its colours from the
// controller.
void ColorSubPage::setColorValue(const TColorSlider::Color &color) {
  m_color = color;
  for (TColorSlider *slider : m_sliders) slider->setColorValue(color);
  m_mainSlider->setColorValue(color);
  m_square->setColorValue(color);
  m_switcher->invalidate();
}

// The value is the button's index as text, so "3" picks hue; anything but a single digit from 0 to
// 5 is ignored. The slider gets the colour again after setType, because a change of type leaves
// the bar's value and marker as they were.
void ColorSubPage::onChannelButton(const std::string &value) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '5') return;
  TColorSlider::Type channel = ButtonChannels[value[0] - '0'];
  m_mainSlider->setType(channel);
  m_mainSlider->setColorValue(m_color);
  m_square->setMode(channel);
}

void ColorSubPage::onColorChange(const TColorSlider::Color &color, bool changing) {
  setColorValue(color);
  m_controller->setColor(color.getPixel(), changing);
}

void ColorSubPage::configureNotify(const TDimension &size) {
  int w = size.lx, h = size.ly;
  m_square->setGeometry(TRect(0, h - 138, 127, h - 11));
  m_switcher->setGeometry(TRect(0, 0, 127, 19));
  m_mainSlider->setGeometry(TRect(132, h - 138, 147, h - 11));
  // These are lower edges, since y runs up; each row is 12 high. The step is 19, but 21 on both
  // sides of the fourth row, which sets alpha apart. ButtonRows passes over that row, so button 3
  // goes to row 4.
  const int rowTops[7] = {h - 20, h - 39, h - 58, h - 79, h - 100, h - 119, h - 138};
  for (int i = 0; i < 7; ++i) m_sliders[i]->setGeometry(TRect(176, rowTops[i], w - 5, rowTops[i] + 11));
  for (int i = 0; i < 6; ++i) {
    TWidget *button = m_buttons[i];
    int y0 = rowTops[ButtonRows[i]];
    button->setGeometry(TRect(TPoint(156, y0), button->getSize()));
  }
}

// --------------------------------------------------------------- SettingsPage

SettingsPage::SettingsPage(TWidget *parent, TStyleControl::Controller *controller)
    : TWidget(parent, "W_StyleControl_Settings"), m_controller(controller) {
  setBackgroundColor(QkConsts::KovKelmColors[2]);
  setPageHelp(this);
  for (int i = 0; i < MaxParams; ++i) {
    m_fields[i] = new TValueField(this, "param");
    m_fields[i]->addAction(new ParamChangeAction(this, i));
    m_fields[i]->hide();
  }
}

void SettingsPage::update() {
  TColorStyle *style = m_controller->getStyle();
  // Without a style the count is 0 and every field gets hidden. A style with more than MaxParams
  // parameters shows only the first MaxParams.
  int n = style ? style->getParamCount() : 0;
  // Showing a style must not change it: the fields' own reports of the
  // values set here are not passed on.
  m_filling = true;
  for (int i = 0; i < MaxParams; ++i) {
    TValueField *field = m_fields[i];
    if (i >= n) {
      field->hide();
      continue;
    }
    field->setLabel(toUtf8String(style->getParamNames(i)));
    field->show();
    double min = 0, max = 1;
    style->getParamRange(i, min, max);
    // The range goes before the value, so that the value meets its own limits and not those of the
    // style shown before.
    field->setValueRange(min, max);
    field->setValue(style->getParamValue(i));
  }
  // Until this runs, reports from the fields are dropped, so any new way out of the loop has to
  // reach it.
  m_filling = false;
}

void SettingsPage::configureNotify(const TDimension &size) {
  int w = size.lx, h = size.ly;
  // Fields are 20 high and 25 apart: for h = 200 the first spans y from 150 to 169, the second
  // from 125 to 144.
  for (int i = 0; i < MaxParams; ++i) m_fields[i]->setGeometry(TRect(10, h - 50 - 25 * i, w - 11, h - 31 - 25 * i));
}

void SettingsPage::ParamChangeAction::notify(TValueField *, double value, bool changing) {
  if (m_page->m_filling) return;
  m_page->m_controller->setParam(m_index, value, changing);
}

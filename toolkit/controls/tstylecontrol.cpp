/*
 * Edits one style of a vector palette and keeps the pages, the two sample chips and the owner's
 * notification in step with it. TStyleControl::setStyle hands palette and index to Data::show,
 * which loads the edited style and a private copy of it as the previous one. Pages and samples are
 * given Data as their controller; its setStyle, setColor and setParam write to the palette and
 * then call onChangeStyleParam. Data also holds the widget pointers used by the control's layout
 * and getters, so the constructor must fill them before a palette is shown.
 */
#include "tstylecontrol.h"

#include <algorithm>

#include "qkconsts.h"
#include "stylelibrarypages.h"
#include "stylepages.h"
#include "styleicons.h"
#include "tcolorstyle.h"
#include "tstringtable.h"
#include "tvectorpalette.h"

// m_currentStyle is a borrowed pointer to the style the palette holds at m_editedIndex, so code
// that puts a new style there must also update the pointer and the current sample.
class TStyleControl::Data final : public TStyleControl::Controller {
public:
  explicit Data(TStyleControl *owner) : m_owner(owner) {}
  // Only the previous style is deleted, being this object's own clone; the current one belongs to
  // the palette.
  virtual ~Data() { delete m_previousStyle; }

  TColorStyle *getStyle() const override { return m_currentStyle; }
  int getColorParamIndex() const override { return m_colorParamIndex; }
  int getColorParamCount() const override { return m_currentStyle ? m_currentStyle->getColorParamCount() : 0; }

  TPixelRGBM32 getColor() const override {
    if (!m_currentStyle) return TPixelRGBM32::Black;
    // The index can exceed the count after setStyle brought in a style with fewer parameters; the
    // main colour answers then.
    if (m_colorParamIndex >= 0 && m_colorParamIndex < getColorParamCount())
      return m_currentStyle->getColorParamValue(m_colorParamIndex);
    return m_currentStyle->getMainColor();
  }

  void setStyle(const TColorStyle &style) override {
    // Nothing to write into before a palette was given; style 0 (no style)
    // is never replaced.
    if (!m_palette || m_styleIndex == 0) return;
    // The clone is made before the palette is touched, as the argument may be the very style being
    // replaced; the caller keeps its own object.
    m_currentStyle = style.clone();
    m_palette->setStyle(m_editedIndex, m_currentStyle);
    m_currentSample->setStyle(m_currentStyle);
    m_currentSample->invalidate();
    m_settingsPage->update();
    m_colorPage->setColorValue(TColorSlider::Color(getColor()));
    m_colorPage->getSwitcher()->invalidate();
    m_owner->onChangeStyleParam(false);
  }

  void setColorParamIndex(int index) override {
    if (!m_currentStyle || index == m_colorParamIndex || index < 0 || index >= getColorParamCount()) return;
    m_colorParamIndex = index;
    m_colorPage->setColorValue(TColorSlider::Color(getColor()));
  }

  void setColor(const TPixelRGBM32 &color, bool changing) override {
    if (!m_currentStyle || !m_palette) return;
    if (m_currentStyle->hasMainColor()) {
      if (m_colorParamIndex >= 0 && m_colorParamIndex < getColorParamCount())
        m_currentStyle->setColorParamValue(m_colorParamIndex, color);
      else
        m_currentStyle->setMainColor(color);
      m_currentStyle->invalidateIcon();
    } else {
      // A texture or pattern has no colour of its own: the colour makes it
      // a plain colour style.
      m_currentStyle = new TSolidColorStyle(color);
      m_palette->setStyle(m_editedIndex, m_currentStyle);
      m_currentSample->setStyle(m_currentStyle);
      m_settingsPage->update();
    }
    m_currentSample->invalidate();
    m_owner->onChangeStyleParam(changing);
  }

  void setParam(int index, double value, bool changing) override {
    if (!m_palette) return;
    TColorStyle *style = m_palette->getStyle(m_editedIndex);
    if (!style) return;
    style->setParamValue(index, value);
    style->invalidateIcon();
    m_owner->onChangeStyleParam(changing);
  }

  void show(TVectorPalette *palette, int index) {
    m_palette = palette;
    m_styleIndex = index;
    // An index outside the palette falls back to style 4, but m_styleIndex keeps the number given:
    // in a palette of 10 styles, index 12 edits style 4 while getCurrentStyleIndex answers 12.
    m_editedIndex = index >= 0 && index < palette->getStyleCount() ? index : 4;
    m_currentStyle = palette->getStyle(m_editedIndex);
    m_colorParamIndex = 0;
    m_currentSample->setStyle(m_currentStyle);
    m_currentSample->invalidate();
    delete m_previousStyle;
    // A clone, so that later edits of the palette's style leave the previous one as it was. The
    // sample holds a bare pointer to it and must be given the new one once the old is deleted.
    m_previousStyle = m_currentStyle ? m_currentStyle->clone() : nullptr;
    m_previousSample->setStyle(m_previousStyle);
    m_previousSample->invalidate();
    m_colorPage->setColorValue(TColorSlider::Color(getColor()));
    m_settingsPage->update();
    m_pageWindow->setStyleIndex(index);
  }

  TStyleControl *m_owner;
  int m_styleIndex = 0;
  // The palette index written: the style index, or 4 when it is outside.
  int m_editedIndex = 0;
  TVectorPaletteP m_palette;
  MyTabbedWindow *m_pageWindow = nullptr;
  StyleSample *m_currentSample = nullptr, *m_previousSample = nullptr;
  ColorSubPage *m_colorPage = nullptr;
  SettingsPage *m_settingsPage = nullptr;
  TextureSubPage *m_texturePage = nullptr;
  StyleChooser *m_specialPage = nullptr;
  PatternPage *m_patternPage = nullptr;
  TColorStyle *m_previousStyle = nullptr;
  TColorStyle *m_currentStyle = nullptr;
  int m_colorParamIndex = 0;
};

// -------------------------------------------------------------- TStyleControl

TStyleControl::TStyleControl(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_data(new Data(this)) {
  setBackgroundColor(QkConsts::KovKelmColors[2]);
  Data &d = *m_data;
  d.m_pageWindow = new MyTabbedWindow(this);
  // The pages and samples take m_data as their controller, so Data is created before them, in the
  // initializer list.
  d.m_colorPage = new ColorSubPage(d.m_pageWindow, m_data);
  d.m_settingsPage = new SettingsPage(d.m_pageWindow, m_data);
  d.m_texturePage = new TextureSubPage(d.m_pageWindow, m_data);
  d.m_specialPage = new StyleChooser(d.m_pageWindow, m_data);
  d.m_patternPage = new PatternPage(d.m_pageWindow, m_data);
  d.m_pageWindow->addPage(d.m_colorPage, StyleIcons::plainColorHeader());
  d.m_pageWindow->addPage(d.m_texturePage, StyleIcons::textureHeader());
  d.m_pageWindow->addPage(d.m_specialPage, StyleIcons::specialHeader());
  d.m_pageWindow->addPage(d.m_patternPage, StyleIcons::customHeader());
  d.m_pageWindow->addPage(d.m_settingsPage, StyleIcons::settingsHeader());
  d.m_currentSample = new StyleSample(this, m_data, false);
  d.m_currentSample->setHelp(TStringTable::translate("W_CurrentStyle"), std::wstring());
  d.m_currentSample->setContextHelpReference("W_CurrentStyle");
  d.m_previousSample = new StyleSample(this, m_data, true);
  d.m_previousSample->setHelp(TStringTable::translate("W_PreviousStyle"), std::wstring());
  d.m_previousSample->setContextHelpReference("W_PreviousStyle");
}

TStyleControl::~TStyleControl() { delete m_data; }

void TStyleControl::setStyle(TVectorPalette *palette, int index) {
  // Data::show falls back to index 4, which needs at least five styles (0 to 4).
  if (!palette || palette->getStyleCount() < 5) return;
  m_data->show(palette, index);
}

const TColorStyle *TStyleControl::getCurrentStyle() const { return m_data->m_currentStyle; }
int TStyleControl::getCurrentStyleIndex() const { return m_data->m_styleIndex; }

void TStyleControl::refreshCurrentPage() {
  if (m_data->m_pageWindow->getCurrentPage() == m_data->m_patternPage) m_data->m_patternPage->refresh();
}

void TStyleControl::onChangeStyleParam(bool) {}

void TStyleControl::configureNotify(const TDimension &size) {
  int w = size.lx, h = size.ly;
  // The last 27 columns are kept for the divider and the samples: at w 200 the page window spans x
  // 0 to 172, the divider painted by draw stands at 173 and the samples fill 174 to 199. With y
  // up, the previous sample lies at the bottom and the current one above it, with one free row
  // between.
  m_data->m_pageWindow->setGeometry(TRect(0, 0, w - 28, h - 1));
  m_data->m_previousSample->setGeometry(TRect(w - 26, 0, w - 1, 25));
  m_data->m_currentSample->setGeometry(TRect(w - 26, 27, w - 1, 52));
  invalidate();
}

void TStyleControl::draw() {
  int w = getLx(), h = getLy();
  setColor(TWidget::Black);
  // The divider stops at the lower of the two horizontal lines near the top; the box above them is
  // filled from h - 21.
  drawLine(TPoint(w - 27, 0), TPoint(w - 27, h - 25));
  drawLine(TPoint(w - 27, h - 22), TPoint(w - 1, h - 22));
  drawLine(TPoint(w - 27, h - 25), TPoint(w - 1, h - 25));
  setColor(QkConsts::KovKelmColors[1]);
  fillRect(w - 27, h - 21, w - 1, h - 1);
}

TStyleControl::Controller *TStyleControl::getController() const { return m_data; }
MyTabbedWindow *TStyleControl::getPageWindow() const { return m_data->m_pageWindow; }
ColorSubPage *TStyleControl::getColorPage() const { return m_data->m_colorPage; }
SettingsPage *TStyleControl::getSettingsPage() const { return m_data->m_settingsPage; }
TextureSubPage *TStyleControl::getTexturePage() const { return m_data->m_texturePage; }
StyleChooser *TStyleControl::getSpecialPage() const { return m_data->m_specialPage; }
PatternPage *TStyleControl::getPatternPage() const { return m_data->m_patternPage; }
StyleSample *TStyleControl::getCurrentSample() const { return m_data->m_currentSample; }
StyleSample *TStyleControl::getPreviousSample() const { return m_data->m_previousSample; }

// ---------------------------------------------------------------- StyleSample

StyleSample::StyleSample(TWidget *parent, TStyleControl::Controller *controller, bool previous)
    : TWidget(parent, "colorSample"), m_controller(controller), m_previous(previous) {}

void StyleSample::repaint() {
  if (!m_style) {
    clear();
    return;
  }
  // The icon is asked for at the widget's size, up to 26 each way.
  rectwrite(m_style->getIcon(TDimension(std::min(26, getLx()), std::min(26, getLy()))), TPoint(0, 0));
}

void StyleSample::leftButtonDown(const TMouseEvent &) {
  // The controller clones the style, so the previous sample keeps its own and can be clicked again
  // after further edits.
  if (m_previous && m_style) m_controller->setStyle(*m_style);
}

#pragma once
// The style editor's page window (icon headers on a strip) and its own
// pages: the plain colour (colour square, colour switcher, a vertical slider
// and seven channel sliders) and the settings (the style's numbers). All
// pages reach the palette through the editor's controller.
#include <string>
#include <vector>

#include "tcolorslider.h"
#include "traster.h"
#include "tstylecontrol.h"
#include "tvaluefield.h"

class ColorSquare;
class TButtonSet;

class MyTabbedWindow final : public TWidget {
public:
  // 0: every header, 1: only the first, 2: none (the empty page).
  enum Mode { AllPages = 0, FirstPageOnly = 1, NoPage = 2 };

  explicit MyTabbedWindow(TWidget *parent);

  // The first page added is shown, later ones hidden.
  void addPage(TWidget *page, const TRaster32P &icon);
  // The empty page for index -1, else the page of the current index or null.
  TWidget *getCurrentPage() const;
  int getCurrentIndex() const { return m_current; }
  int getPageCount() const { return int(m_pages.size()); }
  TWidget *getPage(int i) const { return m_pages[i].page; }
  TWidget *getEmptyPage() const { return m_emptyPage; }
  Mode getMode() const { return m_mode; }
  // Mode 2 for style 0, 1 for style 21 (the background), else 0.
  void setStyleIndex(int styleIndex);
  // The left edge of header n.
  static int headerX(int n) { return 10 + 44 * n; }

  void repaint() override;
  // Opens the page whose header is drawn under the pointer.
  void leftButtonDown(const TMouseEvent &event) override;
  void configureNotify(const TDimension &size) override;
  std::wstring getTooltipString(const TPoint &pos) override;
  std::string getContextHelpReference(const TPoint &pos) override;

private:
  struct Page {
    TWidget *page;
    std::string name;
    TRaster32P icon;
  };
  void showPage(int index);
  void layout();
  int drawnHeaderCount() const;
  void drawHeaderIcon(const TRaster32P &icon, const TPoint &pos, const TGuiColor &fill);
  void refreshIfPatterns();

  std::vector<Page> m_pages;
  int m_current = 0;
  // The page to show again when the empty page gives way.
  int m_pageBeforeEmpty = 0;
  Mode m_mode = AllPages;
  TWidget *m_emptyPage;
};

// Chips of the style's colour parameters; a click picks the one the page edits.
class ColorSwitcher final : public TWidget {
public:
  ColorSwitcher(TWidget *parent, TStyleControl::Controller *controller);
  void draw() override;
  void leftButtonDown(const TMouseEvent &event) override;

private:
  TStyleControl::Controller *m_controller;
};

class ColorSubPage final : public TWidget {
public:
  ColorSubPage(TWidget *parent, TStyleControl::Controller *controller);
  ~ColorSubPage() override;

  // Shows the colour on every slider and the square; notifies nobody.
  void setColorValue(const TColorSlider::Color &color);
  const TColorSlider::Color &getColorValue() const { return m_color; }
  // "0" to "5": red, green, blue, hue, saturation, value for the square
  // and the vertical slider.
  void onChannelButton(const std::string &value);
  // A colour from the square or a slider: shown everywhere, then written.
  void onColorChange(const TColorSlider::Color &color, bool changing);

  ColorSquare *getSquare() const { return m_square; }
  ColorSwitcher *getSwitcher() const { return m_switcher; }
  TColorSlider *getMainSlider() const { return m_mainSlider; }
  // Red, green, blue, alpha, hue, saturation, value.
  TColorSlider *getChannelSlider(int i) const { return m_sliders[i]; }
  TButtonSet *getButtonSet() const { return m_buttonSet; }
  TWidget *getChannelButton(int i) const { return m_buttons[i]; }

  void configureNotify(const TDimension &size) override;

private:
  TStyleControl::Controller *m_controller;
  ColorSquare *m_square;
  ColorSwitcher *m_switcher;
  TColorSlider *m_mainSlider;
  TColorSlider *m_sliders[7];
  TWidget *m_buttons[6];
  TButtonSet *m_buttonSet;
  TColorSlider::Color m_color;
};

class SettingsPage final : public TWidget {
public:
  static constexpr int MaxParams = 10;

  SettingsPage(TWidget *parent, TStyleControl::Controller *controller);

  // Fills the fields for the current style without writing anything back.
  void update();
  TValueField *getField(int i) const { return m_fields[i]; }

  void configureNotify(const TDimension &size) override;

  // Reports a field's changes to the controller as parameter `index`.
  class ParamChangeAction final : public TValueFieldActionInterface {
  public:
    ParamChangeAction(SettingsPage *page, int index) : m_page(page), m_index(index) {}
    void notify(TValueField *field, double value, bool changing) override;

  private:
    SettingsPage *m_page;
    int m_index;
  };

private:
  TStyleControl::Controller *m_controller;
  TValueField *m_fields[MaxParams];
  bool m_filling = false;
};

// The page's two help texts from the string table entry of its name, and
// the name as its context help reference.
void setPageHelp(TWidget *page);

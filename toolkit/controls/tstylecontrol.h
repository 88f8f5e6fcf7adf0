#pragma once
// TStyleControl: edits one colour style of a vector palette in place. Every
// change the user makes (a colour, a number, a whole style from a library
// page, the previous style put back) goes straight into the palette and is
// reported through onChangeStyleParam. Five pages in a page window (plain
// colour, textures, special styles, custom styles, settings) and, in a
// narrow column at the right, the previous and the current style.
#include <string>

#include "tcommandsource.h"
#include "tpixel.h"
#include "twidget.h"

class TColorStyle;
class TVectorPalette;
class MyTabbedWindow;
class ColorSubPage;
class SettingsPage;
class StyleSample;
class TextureSubPage;
class StyleChooser;
class PatternPage;

class TStyleControl : public TWidget, public TCommandSource {
public:
  // What the pages see of the style being edited.
  class Controller {
  public:
    // The style being edited; null before the first setStyle.
    virtual TColorStyle *getStyle() const = 0;
    // Which colour parameter the plain-colour page edits.
    virtual int getColorParamIndex() const = 0;
    virtual int getColorParamCount() const = 0;
    // The colour being edited (black without a style).
    virtual TPixelRGBM32 getColor() const = 0;
    // Puts a copy of `style` in place of the edited one, then reports
    // (changing false). Style 0 (no style) is never replaced.
    virtual void setStyle(const TColorStyle &style) = 0;
    virtual void setColorParamIndex(int index) = 0;
    virtual void setColor(const TPixelRGBM32 &color, bool changing) = 0;
    virtual void setParam(int index, double value, bool changing) = 0;

  protected:
    ~Controller() = default;
  };
  class Data;

  TStyleControl(TWidget *parent, const std::string &name);
  ~TStyleControl() override;

  // Edits style `index` of the palette (style 4 when the index is outside
  // it) and keeps a copy of it as the previous style. Showing the style
  // writes nothing and reports nothing. A null palette, or one of fewer
  // than five styles, is ignored.
  void setStyle(TVectorPalette *palette, int index);
  // The style being edited (null before setStyle) and the index given.
  const TColorStyle *getCurrentStyle() const;
  int getCurrentStyleIndex() const;
  // Re-reads the custom-style folder when that page is the current one.
  void refreshCurrentPage();

  // Told of every change of the style: changing is true while the user
  // presses, drags or types, false at the end of the gesture.
  virtual void onChangeStyleParam(bool changing);

  void draw() override;
  void configureNotify(const TDimension &size) override;

  Controller *getController() const;
  MyTabbedWindow *getPageWindow() const;
  ColorSubPage *getColorPage() const;
  SettingsPage *getSettingsPage() const;
  TextureSubPage *getTexturePage() const;
  StyleChooser *getSpecialPage() const;
  PatternPage *getPatternPage() const;
  StyleSample *getCurrentSample() const;
  StyleSample *getPreviousSample() const;

private:
  Data *m_data;
};

// One style's chip (at most 26 x 26). The previous-style sample puts its
// style back into the palette when clicked.
class StyleSample final : public TWidget {
public:
  StyleSample(TWidget *parent, TStyleControl::Controller *controller, bool previous);
  void setStyle(const TColorStyle *style) { m_style = style; }
  const TColorStyle *getStyle() const { return m_style; }
  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;

private:
  TStyleControl::Controller *m_controller;
  bool m_previous;
  const TColorStyle *m_style = nullptr;
};

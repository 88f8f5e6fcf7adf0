#pragma once
// The widgets of the effect parameter view's rows: a drag-to-change number
// box (TValueField2), a colour editor (ColorWidget), a point editor
// (PointWidget), and one labelled row per parameter kind.
//
// Value-carrying widgets report to their actions with a phase: 0 when a
// gesture starts (a press), 1 for each intermediate value (a drag), 2 for
// the final value (the release after a change, or a typed value). A widget
// owns its actions. Positions y up, in each widget's own coordinates.
#include <string>
#include <vector>

#include "tcommandsource.h"
#include "tpixel.h"
#include "traster.h"
#include "tspectrumparam.h"
#include "twidget.h"

class TNumField;
class TOptionMenu;
class TCheckBox;
class TValueField2;
class ColorWidget;
class PointWidget;

class TValueField2ActionI {
public:
  virtual ~TValueField2ActionI() = default;
  virtual void notify(TValueField2 *field, double value, int phase) = 0;
};

template <class T>
class TValueField2Action final : public TValueField2ActionI {
public:
  using Method = void (T::*)(TValueField2 *, double, int);
  TValueField2Action(T *target, Method method) : m_target(target), m_method(method) {}
  void notify(TValueField2 *field, double value, int phase) override {
    (m_target->*m_method)(field, value, phase);
  }

private:
  T *m_target;
  Method m_method;
};

class ColorWidgetActionI {
public:
  virtual ~ColorWidgetActionI() = default;
  virtual void notify(ColorWidget *widget, const TPixelRGBM32 &colour, int phase) = 0;
};

template <class T>
class ColorWidgetAction final : public ColorWidgetActionI {
public:
  using Method = void (T::*)(ColorWidget *, const TPixelRGBM32 &, int);
  ColorWidgetAction(T *target, Method method) : m_target(target), m_method(method) {}
  void notify(ColorWidget *widget, const TPixelRGBM32 &colour, int phase) override {
    (m_target->*m_method)(widget, colour, phase);
  }

private:
  T *m_target;
  Method m_method;
};

class PointWidgetActionI {
public:
  virtual ~PointWidgetActionI() = default;
  virtual void notify(PointWidget *widget, const TPointD &point, int phase) = 0;
};

template <class T>
class PointWidgetAction final : public PointWidgetActionI {
public:
  using Method = void (T::*)(PointWidget *, const TPointD &, int);
  PointWidgetAction(T *target, Method method) : m_target(target), m_method(method) {}
  void notify(PointWidget *widget, const TPointD &point, int phase) override {
    (m_target->*m_method)(widget, point, phase);
  }

private:
  T *m_target;
  Method m_method;
};

// One undo step per edit gesture: the changes of a gesture are told as drag
// steps (the parameter undo manager makes no step of them); its end puts
// back the value from before the gesture silently and sets the final one,
// which makes the one step.
class ParamGesture {
public:
  // Remembers the parameter's value before the gesture.
  void begin(TParam *param);
  template <class F>
  void change(TParam *param, F change) {
    if (!m_before || m_param != param) begin(param);
    param->enableDragging(true);
    try {
      change();
    } catch (...) {
      param->enableDragging(false);
      throw;
    }
    param->enableDragging(false);
    m_changed = true;
  }
  // The one undo step, when the gesture changed anything.
  void end();
  // Before a typed value: without changes so far, the value now is the
  // one before it.
  void refreshUnchanged(TParam *param) {
    if (!m_changed) begin(param);
  }
  // The protocol of the value widgets: phase 0 begins, 1 changes, 2 changes
  // and ends.
  template <class F>
  void edit(TParam *param, int phase, F set) {
    if (phase == 0) {
      begin(param);
      return;
    }
    if (phase == 2) refreshUnchanged(param);
    change(param, set);
    if (phase == 2) end();
  }

private:
  TParam *m_param = nullptr;
  TParamP m_before;
  bool m_changed = false;
};

// The built-in pictures of the rows and the view.
namespace ParamPictures {
// 30 x 5: the grip drawn at the foot of a number box.
TRaster32P grip();
// 24 x 24: the colour picker's button.
TRaster32P picker();
}  // namespace ParamPictures

// A number box: the value written over a grip. Dragging changes the value by
// the horizontal movement times the step (x10 with Shift, x0.1 with Ctrl); a
// click opens a number field to type a value.
class TValueField2 : public TWidget {
public:
  TValueField2(TWidget *parent, const std::string &name);
  ~TValueField2() override;

  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void configureNotify(const TDimension &size) override;

  // Nothing when the value is the same; otherwise stored, shown, and with
  // notify the actions hear (value, phase).
  void setValue(double value, int phase, bool notify);
  double getValue() const { return m_value; }
  // Also the typing range of the editor. A NaN bound is ignored.
  void setRange(double minimum, double maximum, double step);
  double getMinimum() const { return m_minimum; }
  double getMaximum() const { return m_maximum; }
  double getStep() const { return m_step; }
  void setDecimals(int decimals);
  int getDecimals() const { return m_decimals; }
  // Owned; told in the order added.
  void addAction(TValueField2ActionI *action);
  // Tells every action the current value with a phase.
  void report(int phase);
  TNumField *getEditor() const { return m_editor; }
  bool isPressed() const { return m_pressed; }

  // The change a drag of dx pixels makes.
  static double dragDelta(int dx, double step, bool shift, bool ctrl);

private:
  friend class ValueFieldEditor;
  void notify(int phase);
  void commitTyped(double value);
  double clamp(double value) const;

  double m_value = 0, m_minimum, m_maximum, m_step = 1;
  int m_decimals = 2;
  TPoint m_pressPos, m_lastPos;
  double m_pressValue = 0;
  TNumField *m_editor;
  std::vector<TValueField2ActionI *> m_actions;
  bool m_pressed = false;
};

// A row: a label from the string table (its key is the row's name), cut to
// 72 pixels with "...".
class ParamWidget : public TWidget {
public:
  ParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name);

  const std::wstring &getLabel() const { return m_label; }
  // The label shortened to fit 72 pixels as measured by `width`.
  template <class Width>
  static std::wstring shortenLabel(std::wstring label, Width width) {
    if (width(label) <= 72) return label;
    label.resize(label.size() > 3 ? label.size() - 3 : 0);
    const int dots = width(std::wstring(L"..."));
    while (!label.empty() && width(label) + dots >= 73) label.pop_back();
    return label + L"...";
  }

protected:
  // Draws the label right-aligned in the rectangle.
  void drawLabel(const TRect &rect, const std::wstring &suffix = std::wstring());

private:
  std::wstring m_label;
};

class DoubleParamWidget : public ParamWidget {
public:
  static constexpr int SliderStart = 130, SliderEnd = 299;

  DoubleParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name);

  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void configureNotify(const TDimension &size) override;

  TValueField2 *getField() const { return m_field; }
  // Off for numbers without a finite, non-empty range.
  void enableSlider(bool on);
  bool isSliderEnabled() const { return m_sliderOn; }
  // The thumb's x for the box's value.
  int thumbPosition() const;

private:
  double valueAt(int x) const;
  void slide(int x, int phase);

  TValueField2 *m_field;
  bool m_sliderOn = true;
  bool m_sliding = false;
  int m_grabOffset = 0;
  double m_pressValue = 0;
};

// Four channel boxes (R, G, B and matte) beside a swatch of the colour.
class ColorWidget : public TWidget {
public:
  ColorWidget(TWidget *parent, const std::string &name);
  ~ColorWidget() override;

  void repaint() override;
  void configureNotify(const TDimension &size) override;

  using TWidget::setColor;
  // Shows the colour (changed boxes repainted); tells nobody.
  void setColor(const TPixelRGBM32 &colour);
  const TPixelRGBM32 &getColor() const { return m_colour; }
  // Owned.
  void addAction(ColorWidgetActionI *action);
  TValueField2 *getField(int channel) const { return m_fields[channel]; }

private:
  void onField(TValueField2 *field, double value, int phase);

  TValueField2 *m_fields[4];
  TPixelRGBM32 m_colour = TPixelRGBM32(255, 255, 255, 255);
  std::vector<ColorWidgetActionI *> m_actions;
};

class PointWidget : public TWidget {
public:
  PointWidget(TWidget *parent, const std::string &name);
  ~PointWidget() override;

  void repaint() override;
  void configureNotify(const TDimension &size) override;

  void setPoint(const TPointD &point);
  const TPointD &getPoint() const { return m_point; }
  void addAction(PointWidgetActionI *action);
  TValueField2 *getXField() const { return m_x; }
  TValueField2 *getYField() const { return m_y; }

private:
  void onField(TValueField2 *field, double value, int phase);

  TValueField2 *m_x, *m_y;
  TPointD m_point;
  std::vector<PointWidgetActionI *> m_actions;
};

class PixelParamWidget : public ParamWidget {
public:
  PixelParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name);
  void repaint() override;
  void configureNotify(const TDimension &size) override;
  // Outside the colour widget: the row's colour becomes the picker's target.
  void leftButtonDown(const TMouseEvent &event) override;

  ColorWidget *getColorWidget() const { return m_colorWidget; }
  // The parameter handed to the view when the row is clicked.
  void setParam(TParam *param) { m_param = param; }

private:
  ColorWidget *m_colorWidget;
  TParam *m_param = nullptr;
};

class IntEnumParamWidget : public ParamWidget {
public:
  IntEnumParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name);
  void repaint() override;
  void configureNotify(const TDimension &size) override;
  TOptionMenu *getMenu() const { return m_menu; }

private:
  TOptionMenu *m_menu;
};

class BoolParamWidget : public ParamWidget {
public:
  BoolParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name);
  void configureNotify(const TDimension &size) override;
  TCheckBox *getCheckBox() const { return m_checkBox; }

private:
  TCheckBox *m_checkBox;
};

class PointParamWidget : public ParamWidget {
public:
  PointParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name);
  void repaint() override;
  void configureNotify(const TDimension &size) override;
  PointWidget *getPointWidget() const { return m_pointWidget; }

private:
  PointWidget *m_pointWidget;
};

// A colour gradient: keys shown as triangles under the gradient. A press
// selects the key under the pointer or adds one; dragging moves it, and out
// of the band above or below marks it for removal on the release (when
// another key remains). Each gesture is one undo step.
class SpectrumParamWidget : public ParamWidget {
public:
  static constexpr int Height = 44;

  SpectrumParamWidget(TWidget *parent, const TGuiColor &background, const std::string &name,
                      const TSpectrumParamP &param);

  void repaint() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  void configureNotify(const TDimension &size) override;

  void setFrame(int frame) { m_frame = frame; }
  int getFrame() const { return m_frame; }
  int getSelectedKey() const { return m_selected; }
  int getRemovalMark() const { return m_removal; }
  ColorWidget *getColorWidget() const { return m_colorWidget; }
  // The gradient's width and the x of a key's triangle tip.
  int gradientWidth() const { return getLx() - 102; }
  int keyX(int key) const;

private:
  void onColor(ColorWidget *widget, const TPixelRGBM32 &colour, int phase);
  TPixelD keyColor(int key) const;

  TCommandSource m_commands;
  TSpectrumParamP m_param;
  int m_frame = 0;
  TPixelRGBM32 m_newKeyColour;
  int m_selected = -1, m_removal = -1;
  ColorWidget *m_colorWidget;
  ParamGesture m_gesture;
  bool m_keyPressed = false;
};

// Colours between parameters (channels 0..1) and widgets (0..255).
TPixelD toParamColour(const TPixelRGBM32 &colour);
TPixelRGBM32 toWidgetColour(const TPixelD &colour);

#pragma once
// TColorSlider: edits one channel of a colour (red, green, blue, alpha, hue,
// saturation or value) with a gradient bar, a marker and an optional label.
// Horizontal or vertical by its shape (vertical when narrower than high).
// TColorSlider::Color is the value every colour control passes around.
#include <string>

#include "tpixel.h"
#include "twidget.h"

class ColorSliderPart;
class TNumField;

class TColorSlider : public TWidget {
public:
  // The channel; the colour square numbers its modes the same way.
  enum Type { Red = 0, Green, Blue, Alpha, Hue, Saturation, Value };

  // A pixel's four channels (not premultiplied) with hue (degrees, 0 to 359,
  // 360 taken as 0), saturation and value (percent). The two halves are kept
  // in step only by updateHsv and updateRgb.
  struct Color {
    unsigned char b = 0, g = 0, r = 0, m = TPixelRGBM32::maxChannelValue;
    int hue = 0, saturation = 0, value = 0;

    // Opaque black.
    Color() = default;
    // The pixel's channels, hue, saturation and value derived from them.
    Color(const TPixelRGBM32 &pixel);
    Color &operator=(const TPixelRGBM32 &pixel);

    TPixelRGBM32 getPixel() const { return TPixelRGBM32(r, g, b, m); }
    // Hue, saturation and value from red, green and blue.
    void updateHsv();
    // Red, green and blue from hue, saturation and value; alpha unchanged.
    // A hue outside 0..360 gives black.
    void updateRgb();
  };

  // Told of every change made by the user: `changing` is true while the
  // pointer is pressed or dragged, false on release and after a typed value.
  class Action {
  public:
    virtual ~Action() = default;
    virtual void notify(const Color &color, bool changing) = 0;
  };

  TColorSlider(TWidget *parent, Type type, const std::string &name = "colorSlider");
  ~TColorSlider() override;

  // Shows `color` without notifying anyone.
  void setColorValue(const Color &color);
  // Owned; the previous action is deleted unless it is the same one.
  void setAction(Action *action);
  Type getType() const;
  // Rebuilds the gradient; the value follows at the next setColorValue.
  void setType(Type type);
  // With the label on, the first 35 pixels along the long side hold it.
  void enableLabel(bool on);
  bool isLabelEnabled() const { return m_labelEnabled; }
  ColorSliderPart *getBar() const { return m_bar; }
  // The field for typing the value; its range is the channel's.
  TNumField *getField() const { return m_field; }
  Action *getAction() const { return m_action; }

  void invalidate() override;
  void draw() override;
  void configureNotify(const TDimension &size) override;
  void notify(bool) {}

private:
  friend class ColorSliderPart;
  // Shows the bar's value in the field when the field's differs.
  void showValue();
  Action *m_action = nullptr;
  ColorSliderPart *m_bar = nullptr;
  TNumField *m_field = nullptr;
  bool m_labelEnabled = true;
};

// Calls a member of T with every colour change.
template <class T>
class TColorSliderAction final : public TColorSlider::Action {
public:
  using Method = void (T::*)(const TColorSlider::Color &, bool);
  TColorSliderAction(T *owner, Method method) : m_owner(owner), m_method(method) {}
  void notify(const TColorSlider::Color &color, bool changing) override {
    (m_owner->*m_method)(color, changing);
  }

private:
  T *m_owner;
  Method m_method;
};

// Hue, saturation and value on one common scale n: hue 0..n stands for
// 0..360 degrees, saturation and value 0..n for 0..1.
struct THsvScaled {
  int hue = 0, saturation = 0, value = 0;
};

// The pixel's red, green and blue as hue, saturation and value on scale n.
void rgbToHsv(THsvScaled &out, const TPixelRGBM32 &pixel, int n);
// Red, green and blue of the scaled triple; alpha 255.
void hsvToRgb(TPixelRGBM32 &out, const THsvScaled &in, int n);

// Colour-field listeners offered to applications; no control emits them.
class TColorFieldActionInterface {
public:
  virtual ~TColorFieldActionInterface() = default;
  virtual void onChange(const TPixelRGBM32 &color) = 0;
};
class TColorField2ActionInterface {
public:
  virtual ~TColorField2ActionInterface() = default;
  virtual void onChange(const TPixelRGBM32 &color, bool changing) = 0;
};
class TColorField3ActionInterface {
public:
  virtual ~TColorField3ActionInterface() = default;
  virtual void onChange(const TColorSlider::Color &color, bool changing) = 0;
};

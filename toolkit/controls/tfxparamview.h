#pragma once
// TFxParamView: edits the parameters of one effect at one frame. A title,
// one row per visible parameter (number, colour, choice, switch, point,
// colour gradient), a vertical scroll bar and a screen colour picker. Each
// row shows its parameter's value at the current frame and follows its
// changes; each edit gesture in a row is one undo step. Positions y up.
#include <memory>
#include <string>

#include "ticonbutton.h"
#include "tfx.h"
#include "tpixel.h"
#include "twidget.h"

class TGenericCommandAction;
class TLabel;
class TScrollbar;
class TPixelParam;

// Told each colour picked from the screen: picking while the button is
// dragged, not picking for the final one.
class TColorPickerActionI {
public:
  virtual ~TColorPickerActionI() = default;
  virtual void notify(const TPixelRGBM32 &colour, bool picking) = 0;
};

template <class T>
class TColorPickerAction final : public TColorPickerActionI {
public:
  using Method = void (T::*)(const TPixelRGBM32 &, bool);
  TColorPickerAction(T *target, Method method) : m_target(target), m_method(method) {}
  void notify(const TPixelRGBM32 &colour, bool picking) override { (m_target->*m_method)(colour, picking); }

private:
  T *m_target;
  Method m_method;
};

// A button that picks the colour of the screen pixel under the pointer:
// while dragged from it, and at the release outside it. A click on it
// captures the pointer until the next release outside.
class ColorPicker : public TIconButton {
public:
  ColorPicker(TWidget *parent, const std::string &name);
  ~ColorPicker() override;

  void repaint() override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;

  // Owned (the one held before is deleted).
  void setAction(TColorPickerActionI *action);
  bool isCapturing() const { return m_capturing; }

private:
  // The colour at a point of the widget (y up); false off the screen.
  bool pick(const TPoint &pos, TPixelRGBM32 &colour) const;

  TColorPickerActionI *m_action = nullptr;
  bool m_capturing = false;
  bool m_picked = false;
  TPixelRGBM32 m_last;
};

class TFxParamView : public TWidget, public TFxObserver {
public:
  struct Data;

  TFxParamView(TWidget *parent, const std::string &name);
  ~TFxParamView() override;

  void repaint() override;
  void configureNotify(const TDimension &size) override;

  using TFxObserver::onChange;
  void onChange(const TFxChange &) override {}
  void onChange(const TFxParamAdded &) override;
  void onChange(const TFxParamRemoved &) override;

  // Builds one row per visible parameter; null removes the rows.
  void setFx(TFx *fx);
  TFx *getFx() const;
  // Every row shows its value at the frame.
  void setCurrentFrame(int frame);
  int getCurrentFrame() const;
  // A colour parameter becomes the colour picker's target; others change
  // nothing.
  void select(TParam *param, bool on);

  // Owned by the view; run by triggerActions.
  void addAction(TGenericCommandAction *action);
  void triggerActions();

  int getRowCount() const;
  // The row widget of row i (null outside), its parameter, its height.
  TWidget *getRow(int i) const;
  TParam *getRowParam(int i) const;
  TPixelParam *getColorPickerTarget() const;
  ColorPicker *getColorPicker() const;
  TScrollbar *getScrollbar() const;
  TLabel *getTitle() const;
  int getScrollOffset() const;

private:
  void rebuild();
  std::unique_ptr<Data> m_data;
};

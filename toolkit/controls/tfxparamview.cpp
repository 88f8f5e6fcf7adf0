/*
 * Shows an effect's parameters as rows of editing widgets and carries values both ways between
 * them. rebuild() makes a ParamControl for each visible parameter of a supported type; the control
 * owns the row widget, observes the parameter and refreshes the widget in update(). Edits of
 * numbers, colours and points come back through a ParamGesture. Data holds what the rows share:
 * the frame, the scroll offset, the picker's target and the list of controls. Rebuilding, resizing
 * and scrolling all end in configureNotify(), which places the rows. Colours picked from the
 * screen reach the target through Data::onPick().
 */
#include "tfxparamview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "qkconsts.h"
#include "tcheckbox.h"
#include "tcommandsource.h"
#include "tdoubleparam.h"
#include "tlabel.h"
#include "tnotanimatableparam.h"
#include "toptionmenu.h"
#include "tparamwidgets.h"
#include "tpixelparam.h"
#include "tpointparam.h"
#include "tscrollbar.h"
#include "tspectrumparam.h"
#include "tstringtable.h"
#include "twidgetimp.h"
#include "wsscreen.h"
#include "wswindow.h"

// ------------------------------------------------------------ colour picker

ColorPicker::ColorPicker(TWidget *parent, const std::string &name)
    : TIconButton(parent, ParamPictures::picker(), name) {}

// The capture must not outlast the button that asked for it.
ColorPicker::~ColorPicker() {
  if (m_capturing) ws::releaseCapture();
  delete m_action;
}

// Setting the action already held has to return early: going on would delete it and then store the
// dead pointer.
void ColorPicker::setAction(TColorPickerActionI *action) {
  if (action == m_action) return;
  delete m_action;
  m_action = action;
}

bool ColorPicker::pick(const TPoint &pos, TPixelRGBM32 &colour) const {
  if (!m_imp || !m_imp->m_window) return false;
  // Widget y runs up and client y runs down, so y is mirrored: in a widget 28 high, 0 becomes 27.
  // A drag may leave the widget, and then y = -5 becomes 32, which is still a valid client
  // position.
  int x = pos.x, y = getLy() - 1 - pos.y;
  ws::clientToScreen(m_imp->m_window, x, y);
  unsigned char r = 0, g = 0, b = 0;
  if (!ws::readScreenPixel(x, y, r, g, b)) return false;
  colour = TPixelRGBM32(r, g, b, 255);
  return true;
}

void ColorPicker::repaint() {
  // Shown pressed while it captures the pointer.
  if (m_capturing) m_pressed = true;
  clear();
  TIconButton::repaint();
}

// Each colour read is kept in m_last, so that a release off the screen still has one to end with.
// A failed read sends nothing and keeps the earlier colour.
void ColorPicker::leftButtonDrag(const TMouseEvent &event) {
  TPixelRGBM32 colour;
  if (!pick(event.m_pos, colour)) return;
  m_picked = true;
  m_last = colour;
  if (m_action) m_action->notify(colour, true);
}

// A release inside switches the capture on or off and sends no colour; a release outside ends the
// capture and sends the final one. m_pressed is cleared in both cases, and repaint() sets it again
// while the capture lasts.
void ColorPicker::leftButtonUp(const TMouseEvent &event) {
  m_pressed = false;
  if (getBounds().contains(event.m_pos)) {
    m_capturing = !m_capturing;
    if (m_capturing && m_imp && m_imp->m_window)
      ws::setCapture(m_imp->m_window);
    else
      ws::releaseCapture();
    invalidate();
    return;
  }
  m_capturing = false;
  ws::releaseCapture();
  TPixelRGBM32 colour;
  // Off the screen the last colour picked on it ends the pick.
  bool found = pick(event.m_pos, colour);
  if (!found && m_picked) colour = m_last, found = true;
  m_picked = false;
  if (found && m_action) m_action->notify(colour, false);
  invalidate();
}

// ------------------------------------------------------------ edit gestures

namespace {

// The type-free face of a row, which lets Data keep rows of different parameter types in one list.
// Layout and scroll range both count with getHeight(), so a taller row must override it.
class ParamControl {
public:
  virtual ~ParamControl() = default;
  virtual TWidget *getWidget() = 0;
  virtual TParam *getParam() = 0;
  virtual void update() = 0;
  virtual int getHeight() const { return 22; }
};

}  // namespace

// m_controls owns the controls, and deleting a control deletes its row widget. m_offset is
// measured in summed row heights without the gaps. m_pickerTarget may be null, and picks are then
// ignored.
struct TFxParamView::Data {
  TLabel *m_title;
  TFxP m_fx;
  std::vector<ParamControl *> m_controls;
  ColorPicker *m_picker;
  TCommandSource m_commands;
  int m_frame = 0;
  TGuiColor m_panel = QkConsts::Gray210;
  int m_offset = 0;
  TScrollbar *m_scrollbar;
  TFxParamView *m_view;
  TPixelParamP m_pickerTarget;
  ParamGesture m_pickGesture;

  explicit Data(TFxParamView *view);
  ~Data() { clearControls(); }

  // The list is emptied before the first delete, so code reached while the rows are being
  // destroyed finds no deleted control in m_controls.
  void clearControls() {
    std::vector<ParamControl *> controls;
    controls.swap(m_controls);
    for (ParamControl *control : controls) delete control;
  }
  // configureNotify() hands the offset back to the scroll bar; the equality test ends the exchange
  // should the bar report the same value again.
  void onScroll(int value) {
    if (value == m_offset) return;
    m_offset = value;
    m_view->configureNotify(m_view->getSize());
  }
  // The local copy keeps the parameter alive even if the change leads to m_pickerTarget being
  // replaced. Picks made during a drag go into one gesture, which the final pick closes.
  void onPick(const TPixelRGBM32 &picked, bool picking) {
    TPixelParamP target = m_pickerTarget;
    if (!target) return;
    TPixelRGBM32 colour = picked;
    colour.m = 255;
    m_pickGesture.change(target.getPointer(),
                         [&] { target->setValueD(m_frame, toParamColour(colour)); });
    if (!picking) m_pickGesture.end();
  }
  // The first scroll value that shows the last row with every row after
  // the hidden ones fitting the view.
  int scrollMaximum(int H) const;
};

namespace {

using Data = TFxParamView::Data;

// Ties a parameter held by the smart pointer P to its row widget W. update() is still pure virtual
// while this constructor runs, so each derived constructor calls it once its widget is set up.
template <class P, class W>
class ParamControlT : public ParamControl, public TParamObserver {
public:
  ParamControlT(Data *data, const P &param, W *widget) : m_data(data), m_param(param), m_widget(widget) {
    m_param->addObserver(this);
  }
  // The parameter can outlive the row, so the observer has to be taken off. m_param still holds
  // its reference here, as members are destroyed after this body.
  ~ParamControlT() override {
    delete m_widget;
    m_param->removeObserver(this);
  }
  TWidget *getWidget() override { return m_widget; }
  TParam *getParam() override { return m_param.getPointer(); }
  void onChange(const TParamChange &) override { update(); }

protected:
  Data *m_data;
  P m_param;
  W *m_widget;
  ParamGesture m_gesture;

  // The edit protocol of the boxes: 0 starts a gesture, 1 changes, 2 ends.
  template <class F>
  void edit(int phase, F set) {
    // The setters passed in capture locals of the caller by reference, so they must be run before
    // this call returns and not be kept.
    m_gesture.edit(m_param.getPointer(), phase, set);
  }
};

class DoubleParamControl final : public ParamControlT<TDoubleParamP, DoubleParamWidget> {
public:
  DoubleParamControl(Data *data, const TDoubleParamP &param, DoubleParamWidget *widget)
      : ParamControlT(data, param, widget) {
    double min, max, step;
    if (param->getValueRange(min, max, step)) {
      widget->getField()->setRange(min, max, step);
      // A slider needs two real ends and a span that fits a double. The range -1e308 to 1e308 has
      // finite ends, but its span overflows to infinity, so it gets no slider; nor does a range
      // ending at the type's lowest or largest value.
      const bool finite = std::isfinite(min) && std::isfinite(max) && max > min &&
                          min != std::numeric_limits<double>::lowest() &&
                          max != std::numeric_limits<double>::max() && std::isfinite(max - min);
      widget->enableSlider(finite);
    } else {
      // No range: the box takes any finite number; no slider.
      widget->enableSlider(false);
    }
    // The value is shown before the action is added, so this first setValue cannot come back as an
    // edit.
    update();
    widget->getField()->addAction(new TValueField2Action<DoubleParamControl>(this, &DoubleParamControl::onEdit));
  }
  void update() override {
    m_widget->getField()->setValue(m_param->getValue(m_data->m_frame, true), 0, false);
    m_widget->invalidate();
  }
  void onEdit(TValueField2 *, double value, int phase) {
    // NaN and infinity stop here and do not reach the parameter.
    if (!std::isfinite(value)) return;
    edit(phase, [&] { m_param->setValue(m_data->m_frame, value); });
  }
};

class PixelParamControl final : public ParamControlT<TPixelParamP, PixelParamWidget> {
public:
  PixelParamControl(Data *data, const TPixelParamP &param, PixelParamWidget *widget)
      : ParamControlT(data, param, widget) {
    widget->setParam(param.getPointer());
    widget->getColorWidget()->addAction(new ColorWidgetAction<PixelParamControl>(this, &PixelParamControl::onEdit));
    update();
  }
  // The parameter and the widget hold colours in different forms, so both directions convert:
  // toWidgetColour here, toParamColour in onEdit.
  void update() override {
    m_widget->getColorWidget()->setColor(toWidgetColour(m_param->getValueD(m_data->m_frame)));
  }
  void onEdit(ColorWidget *, const TPixelRGBM32 &colour, int phase) {
    edit(phase, [&] { m_param->setValueD(m_data->m_frame, toParamColour(colour)); });
  }
};

// Maps between the menu, which is given only names, and the parameter, which stores integers. An
// item's value is separate from its index, so both directions search the items through getItem.
class IntEnumParamControl final : public ParamControlT<TIntEnumParamP, IntEnumParamWidget> {
public:
  IntEnumParamControl(Data *data, const TIntEnumParamP &param, IntEnumParamWidget *widget)
      : ParamControlT(data, param, widget) {
    for (int i = 0; i < param->getItemCount(); ++i) {
      int value;
      std::string name;
      param->getItem(i, value, name);
      widget->getMenu()->addOption(name);
    }
    widget->getMenu()->setAction(new TOptionMenuAction<IntEnumParamControl>(this, &IntEnumParamControl::onChoose));
    update();
  }
  // The menu text is set only when it differs from the one shown. A value that matches no item
  // leaves the menu as it is.
  void update() override {
    for (int i = 0; i < m_param->getItemCount(); ++i) {
      int value;
      std::string name;
      m_param->getItem(i, value, name);
      if (value == m_param->getValue() && m_widget->getMenu()->getText() != name) {
        m_widget->getMenu()->setText(name);
        break;
      }
    }
  }
  // The first item with the chosen name wins, and choosing the value already held makes no
  // setValue call.
  void onChoose(std::string chosen) {
    for (int i = 0; i < m_param->getItemCount(); ++i) {
      int value;
      std::string name;
      m_param->getItem(i, value, name);
      if (name == chosen) {
        if (value != m_param->getValue()) m_param->setValue(value);
        return;
      }
    }
  }
};

class BoolParamControl final : public ParamControlT<TBoolParamP, BoolParamWidget> {
public:
  BoolParamControl(Data *data, const TBoolParamP &param, BoolParamWidget *widget)
      : ParamControlT(data, param, widget), m_action(this, &BoolParamControl::onToggle) {
    // The box is set before the action is attached, so showing the initial value is not taken for
    // a toggle.
    update();
    widget->getCheckBox()->addAction(&m_action);
  }
  void update() override { m_widget->getCheckBox()->select(m_param->getValue()); }
  void onToggle(TCheckBox *box, bool on) {
    box->select(on);
    m_param->setValue(on);
  }

private:
  TCheckBoxAction<BoolParamControl> m_action;
};

class PointParamControl final : public ParamControlT<TPointParamP, PointParamWidget> {
public:
  PointParamControl(Data *data, const TPointParamP &param, PointParamWidget *widget)
      : ParamControlT(data, param, widget) {
    widget->getPointWidget()->addAction(new PointWidgetAction<PointParamControl>(this, &PointParamControl::onEdit));
    update();
  }
  void update() override {
    m_widget->getPointWidget()->setPoint(m_param->getValue(m_data->m_frame));
    m_widget->getPointWidget()->invalidate();
  }
  void onEdit(PointWidget *, const TPointD &point, int phase) {
    // A point with one bad coordinate is dropped whole, so x and y are stored together or not at
    // all.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
    edit(phase, [&] { m_param->setValue(m_data->m_frame, point); });
  }
};

// No edit action is attached here: the widget receives the parameter itself when it is built, and
// the row only tells it the frame.
class SpectrumParamControl final : public ParamControlT<TSpectrumParamP, SpectrumParamWidget> {
public:
  SpectrumParamControl(Data *data, const TSpectrumParamP &param, SpectrumParamWidget *widget)
      : ParamControlT(data, param, widget) {
    update();
  }
  int getHeight() const override { return SpectrumParamWidget::Height; }
  void update() override { m_widget->setFrame(m_data->m_frame); }
  // Changes made elsewhere (undo) show at once.
  void onChange(const TParamChange &) override {
    update();
    m_widget->invalidate();
  }
};

}  // namespace

TFxParamView::Data::Data(TFxParamView *view)
    : m_title(new TLabel(view, "msg")), m_picker(new ColorPicker(view, "colorPicker")),
      m_scrollbar(new TScrollbar(view, "scrollbar")), m_view(view) {
  m_title->setText(std::wstring());
  m_title->setBackgroundColor(m_panel);
  m_picker->setBackgroundColor(m_panel);
  // The picker and the scroll bar call back into this object by its address, so Data must stay
  // where it was created.
  m_picker->setAction(new TColorPickerAction<Data>(this, &Data::onPick));
  m_picker->hide();
  m_scrollbar->setAction(new TScrollbarAction<Data>(this, &Data::onScroll));
}

// Walks up from the last row to find the first one that can head a view showing all the rest. With
// H = 110 and four rows of 22, used goes 38, 70, 102 and then 134, which is too much, so first is
// 2. Rows 0 and 1 add up to 44 and the result is 45, the smallest offset that hides both.
int TFxParamView::Data::scrollMaximum(int H) const {
  // Rows k.. fit when the title band plus their heights and gaps do.
  const int n = int(m_controls.size());
  int used = 38, first = n;
  for (int k = n - 1; k >= 0; --k) {
    used += m_controls[k]->getHeight() + 10;
    if (used > H) break;
    first = k;
  }
  // This covers the empty list too, where first starts at n = 0.
  if (first == 0) return 0;
  // When not even the last row fits, it still stays in view; only the rows before it can be
  // scrolled away.
  if (first == n) first = n - 1;
  // Hiding rows 0..first-1 takes an offset above the sum of their heights.
  int sum = 0;
  for (int k = 0; k < first; ++k) sum += m_controls[k]->getHeight();
  return sum + 1;
}

TFxParamView::TFxParamView(TWidget *parent, const std::string &name)
    : TWidget(parent, name), m_data(new Data(this)) {
  setBackgroundColor(m_data->m_panel);
}

// The effect may outlive the view, so it must drop this observer. The rows go while the view is
// still whole, and ~Data then finds an empty list.
TFxParamView::~TFxParamView() {
  if (m_data->m_fx) m_data->m_fx->removeObserver(this);
  m_data->clearControls();
}

TFx *TFxParamView::getFx() const { return m_data->m_fx.getPointer(); }

void TFxParamView::setFx(TFx *fx) {
  Data &d = *m_data;
  // The observer comes off before m_fx is replaced, since the assignment may release the last
  // reference to the old effect.
  if (d.m_fx) d.m_fx->removeObserver(this);
  d.m_fx = TFxP(fx);
  if (fx) fx->addObserver(this);
  // The old target belonged to the effect just dropped, and a pick must not go on editing it.
  d.m_pickerTarget = TPixelParamP();
  d.m_offset = 0;
  if (!fx) {
    // No effect, no rows: nothing stays bound to the effect dropped.
    d.clearControls();
    d.m_title->setText(std::wstring());
    d.m_picker->hide();
    d.m_scrollbar->setValue(0, 0, 0, 0);
    configureNotify(getSize());
    invalidate();
    return;
  }
  d.m_title->setText(TStringTable::translate(fx->getFxId()));
  d.m_title->invalidate();
  rebuild();
}

// Deletes the rows and makes them all anew, so widgets obtained from getRow() earlier are gone
// afterwards. The scroll offset is kept and clamped by configureNotify().
void TFxParamView::rebuild() {
  Data &d = *m_data;
  d.clearControls();
  d.m_pickerTarget = TPixelParamP();
  TFx *fx = d.m_fx.getPointer();
  int colourRows = 0;
  if (fx) {
    const std::string fxId = fx->getFxId();
    for (int i = 0; i < fx->getParamCount(); ++i) {
      if (fx->isParamHidden(i)) continue;
      TParamP param = fx->getParam(i);
      const std::string rowName = fxId + "." + fx->getParamName(i);
      ParamControl *control = nullptr;
      // Each typed pointer is null when the parameter is of another kind, so the chain chooses the
      // row by the parameter's real type. A parameter that matches none gets no row.
      if (TDoubleParamP p = param) {
        control = new DoubleParamControl(&d, p, new DoubleParamWidget(this, d.m_panel, rowName));
      } else if (TPixelParamP p = param) {
        control = new PixelParamControl(&d, p, new PixelParamWidget(this, d.m_panel, rowName));
        // The first colour row gives the picker its default target; select() can replace it later.
        if (colourRows++ == 0) d.m_pickerTarget = p;
      } else if (TIntEnumParamP p = param) {
        control = new IntEnumParamControl(&d, p, new IntEnumParamWidget(this, d.m_panel, rowName));
      } else if (TBoolParamP p = param) {
        control = new BoolParamControl(&d, p, new BoolParamWidget(this, d.m_panel, rowName));
      } else if (TPointParamP p = param) {
        control = new PointParamControl(&d, p, new PointParamWidget(this, d.m_panel, rowName));
      } else if (TSpectrumParamP p = param) {
        control = new SpectrumParamControl(&d, p, new SpectrumParamWidget(this, d.m_panel, rowName, p));
        // A gradient offers the colour of its first key, which exists only when there is at least
        // one key.
        if (colourRows++ == 0 && p->getKeyCount() > 0) d.m_pickerTarget = p->getColor(0);
      }
      if (control) d.m_controls.push_back(control);
    }
  }
  configureNotify(getSize());
  // When the view already has its window, rows made now must be mapped here, after the layout has
  // given them their places.
  if (m_imp)
    for (ParamControl *control : d.m_controls) control->getWidget()->map();
  if (colourRows > 0)
    d.m_picker->show();
  else
    d.m_picker->hide();
  invalidate();
}

void TFxParamView::onChange(const TFxParamAdded &) { rebuild(); }
void TFxParamView::onChange(const TFxParamRemoved &) { rebuild(); }

void TFxParamView::setCurrentFrame(int frame) {
  m_data->m_frame = frame;
  // The loop runs over a copy, so its iterators stay valid if m_controls changes meanwhile. An
  // update must still not delete the controls themselves.
  for (ParamControl *control : std::vector<ParamControl *>(m_data->m_controls)) control->update();
}

int TFxParamView::getCurrentFrame() const { return m_data->m_frame; }

void TFxParamView::select(TParam *param, bool) {
  if (TPixelParamP pixel = TParamP(param)) m_data->m_pickerTarget = pixel;
}

void TFxParamView::addAction(TGenericCommandAction *action) { m_data->m_commands.addAction(action); }
void TFxParamView::triggerActions() { m_data->m_commands.sendCommand(); }

int TFxParamView::getRowCount() const { return int(m_data->m_controls.size()); }

TWidget *TFxParamView::getRow(int i) const {
  return i >= 0 && i < getRowCount() ? m_data->m_controls[i]->getWidget() : nullptr;
}

TParam *TFxParamView::getRowParam(int i) const {
  return i >= 0 && i < getRowCount() ? m_data->m_controls[i]->getParam() : nullptr;
}

TPixelParam *TFxParamView::getColorPickerTarget() const { return m_data->m_pickerTarget.getPointer(); }
ColorPicker *TFxParamView::getColorPicker() const { return m_data->m_picker; }
TScrollbar *TFxParamView::getScrollbar() const { return m_data->m_scrollbar; }
TLabel *TFxParamView::getTitle() const { return m_data->m_title; }
int TFxParamView::getScrollOffset() const { return m_data->m_offset; }

void TFxParamView::configureNotify(const TDimension &size) {
  Data &d = *m_data;
  const int W = size.lx, H = size.ly;
  d.m_title->setGeometry(TRect(2, H - 30, W - 40, H - 3));
  d.m_picker->setGeometry(TRect(W - 30, H - 30, W - 5, H - 3));
  d.m_scrollbar->setGeometry(TRect(W - 15, 0, W - 1, H - 31));
  d.m_scrollbar->configureNotify(d.m_scrollbar->getSize());
  // The range comes from the rows' heights, so that every row can be
  // reached.
  const int maximum = d.scrollMaximum(H);
  // A taller view or fewer rows can shrink the range, so the old offset is pulled back into it
  // before the rows are placed.
  d.m_offset = std::clamp(d.m_offset, 0, maximum);
  const int visible = std::max(1, H - 38);
  int content = 38;
  for (ParamControl *control : d.m_controls) content += control->getHeight() + 10;
  // The page is to the range as the visible height is to the hidden height. For H = 110 and four
  // rows of 22 that is 45 * 72 / (166 - 72), cut to 34. Using double keeps the product from
  // overflowing int.
  const int page = maximum > 0 ? std::max(1, int(double(maximum) * visible / std::max(1, content - visible))) : 0;
  d.m_scrollbar->setValue(d.m_offset, 0, maximum, page);
  d.m_scrollbar->invalidate();
  int cursor = H - 38, sum = 0;
  for (ParamControl *control : d.m_controls) {
    TWidget *row = control->getWidget();
    const int h = control->getHeight();
    sum += h;
    // sum leaves out the gaps, just as scrollMaximum() does. At offset 45, rows of 22 reach 22 and
    // 44 and are hidden, while the third reaches 66 and takes the top place. Rows are hidden or
    // shown whole.
    if (sum < d.m_offset) {
      row->hide();
      continue;
    }
    // y runs up, so cursor falls from row to row. With H = 110 the first shown row of height 22
    // spans y 40 to 61 and the next 8 to 29, with 10 pixels between them.
    row->setGeometry(TRect(10, cursor - h - 10, W - 20, cursor - 11));
    row->configureNotify(row->getSize());
    row->show();
    cursor -= h + 10;
  }
}

void TFxParamView::repaint() {
  clear();
  const int W = getLx(), H = getLy();
  setColor(QkConsts::Gray150);
  // The lines lie just outside the children placed by configureNotify(): below the title, which
  // starts at H - 30, and left of the scroll bar, which starts at W - 15.
  drawHLine(TPoint(0, H - 32), W);
  drawVLine(TPoint(W - 16, 0), H - 31);
}

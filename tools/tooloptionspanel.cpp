/*
 * Shows the current tool's options and keeps controls and properties in step both ways. A tool
 * change reaches ToolOptionsPanel::onChange, which finds or builds the PropertiesControl of the
 * tool's property group; there a Builder visits the properties and makes the bound controls. An
 * edit runs the other way: the control writes its property, notifies the PropertiesControl, and
 * that tells the tool. The m_listening flag separates the two directions, so that values copied
 * into controls are not taken for edits. Controls hold plain pointers to their properties, so a
 * group must outlive the controls built for it.
 */
#include "tooloptionspanel.h"

#include <algorithm>

#include "propertyguard.h"
#include "qkconsts.h"
#include "tcheckbox.h"
#include "toptionmenu.h"
#include "tproperty.h"
#include "ttool.h"
#include "ttoolmanager.h"
#include "tvaluefield.h"

namespace tooloptions {
namespace {

// The preset menu's text once another option has been edited by hand. It is shown only if the menu
// already has it as an item.
const std::wstring kCustom = L"<custom>";

using propertyguard::CheckAction;
using propertyguard::MenuAction;
using propertyguard::PairAction;
using propertyguard::ValueAction;

// The test is written as a negated "inside" so that a NaN, which fails both comparisons, is
// refused as well. Both bounds are allowed values.
void checkRange(const TDoubleProperty *p, double value) {
  auto range = p->getRange();
  if (!(value >= range.first && value <= range.second))
    throw TProperty::RangeError("value outside the range of " + p->getName());
}

class PValueField final : public TValueField, public PWidget {
public:
  PValueField(TWidget *parent, TDoubleProperty *property)
      : TValueField(parent, property->getName()), m_property(property) {
    setSize(220, 30);
    auto range = property->getRange();
    setValueRange(range.first, range.second);
    addAction(new ValueAction<PValueField>(this));
  }
  void update() override { setValue(m_property->getValue()); }
  void onChange(TValueField *, double value, bool) {
    // Checked before the write: a refused value throws, the property keeps its old value and
    // nobody is notified.
    checkRange(m_property, value);
    m_property->setValue(value);
    notify(m_property->getName());
  }

private:
  TDoubleProperty *m_property;
};

class PValuePairField final : public TValuePairField, public PWidget {
public:
  PValuePairField(TWidget *parent, const std::string &name, TDoubleProperty *minimum,
                  TDoubleProperty *maximum)
      : TValuePairField(parent, name), m_min(minimum), m_max(maximum) {
    setValueRange(maximum->getRange().first, minimum->getRange().second);
    addAction(new PairAction<PValuePairField>(this));
  }
  void update() override { setValues(m_min->getValue(), m_max->getValue()); }
  void onChange(TValuePairField *, double v0, double v1, bool) {
    checkRange(m_min, v0);
    m_min->setValue(v0);
    checkRange(m_max, v1);
    m_max->setValue(v1);
    // One notification stands for both ends and carries the minimum's name, so a tool sees the
    // "_min" name even when only the maximum moved.
    notify(m_min->getName());
  }

private:
  TDoubleProperty *m_min, *m_max;
};

class PCheckBox final : public TCheckBox, public PWidget {
public:
  PCheckBox(TWidget *parent, TBoolProperty *property)
      : TCheckBox(parent, property->getName()), m_property(property), m_action(this) {
    addAction(&m_action);
  }
  void update() override { select(m_property->getValue()); }
  void onChange(TCheckBox *, bool selected) {
    m_property->setValue(selected);
    notify(m_property->getName());
  }

private:
  TBoolProperty *m_property;
  // A member, unlike the actions of the other controls here, which are made with new.
  CheckAction<PCheckBox> m_action;
};

class POptionMenu final : public TOptionMenuW, public PWidget {
public:
  POptionMenu(TWidget *parent, TEnumProperty *property)
      : TOptionMenuW(parent, property->getName()), m_property(property) {
    setSize(100, 13);
    for (const std::wstring &item : property->getRange()) addOption(item);
    setAction(new MenuAction<POptionMenu>(this));  // owned by the menu
  }
  // Rebuilds the items from the property each time, so a list that changed since the menu was made
  // shows up. The text is set last, once the new items are in place.
  void update() override {
    deleteAllOptions();
    for (const std::wstring &item : m_property->getRange()) addOption(item);
    setText(m_property->getValue());
  }
  void onChange(const std::wstring &value) {
    if (!m_property->isValue(value))
      throw TProperty::RangeError("text outside the items of " + m_property->getName());
    m_property->setValue(value);
    notify(m_property->getName());
  }

private:
  TEnumProperty *m_property;
};

}  // namespace
}  // namespace tooloptions

using namespace tooloptions;

// Turns each visited property into a control. Numbers whose names end in "_min" and "_max" are
// held back until both have come and then share one pair field, placed where the second was
// visited. Being nested, it can fill the private members of PropertiesControl directly.
class PropertiesControl::Builder final : public TProperty::Visitor {
public:
  explicit Builder(PropertiesControl *control) : m_control(control) {}

  void visit(TBoolProperty *p) override { add(new PCheckBox(m_control, p)); }

  void visit(TEnumProperty *p) override {
    auto *menu = new POptionMenu(m_control, p);
    add(menu);
    if (p->getName() == "preset") {
      m_control->m_presetMenu = menu;
      menu->setContextHelpReference("W_ToolOptions_PresetBrush");
    }
  }

  void visit(TDoubleProperty *p) override {
    const std::string &name = p->getName();
    std::string suffix;
    // Needs at least one character before the suffix: a property named just "_min" gets an
    // ordinary single field.
    if (name.size() > 4) {
      std::string last = name.substr(name.size() - 4);
      if (last == "_min" || last == "_max") suffix = last;
    }
    if (suffix.empty()) {
      add(new PValueField(m_control, p));
      return;
    }
    std::string base = name.substr(0, name.size() - 4);
    // "Size_min" is stored under "Size"; when "Size_max" arrives it finds that entry and the pair
    // is made. The order of the two does not matter, since the loop below sorts them by name. A
    // half whose partner never comes stays here and gets no control.
    auto it = m_pending.find(base);
    if (it == m_pending.end()) {
      m_pending[base] = p;
      return;
    }
    TDoubleProperty *first = it->second;
    m_pending.erase(it);
    TDoubleProperty *minimum = nullptr, *maximum = nullptr;
    for (TDoubleProperty *q : {first, p}) {
      if (q->getName() == base + "_min") minimum = q;
      if (q->getName() == base + "_max") maximum = q;
    }
    if (minimum && maximum) add(new PValuePairField(m_control, base, minimum, maximum));
  }

private:
  template <class C>
  void add(C *control) {
    control->setContextHelpReference(control->getName());
    // Loads the starting value while the control still has no listener, so filling it reports
    // nothing.
    control->update();
    m_control->m_controls.push_back(control);
  }

  PropertiesControl *m_control;
  std::map<std::string, TDoubleProperty *> m_pending;
};

PropertiesControl::PropertiesControl(TWidget *parent, TPropertyGroup *group)
    : TWidget(parent, "propertyControl"), m_group(group) {
  Builder builder(this);
  if (group) group->accept(builder);
  for (PWidget *control : m_controls) control->setListener(this);
}

PropertiesControl::~PropertiesControl() = default;

// Always leaves m_listening true, even when called from onPropertyChanged, so nothing after the
// call there can count on reports still being muted.
void PropertiesControl::update() {
  m_listening = false;
  for (PWidget *control : m_controls) control->update();
  m_listening = true;
}

void PropertiesControl::onPropertyChanged(const std::string &propertyName) {
  // Stops the recursion: changing the preset text or refreshing controls below may notify again,
  // and those reports must not reach the tool.
  if (!m_listening) return;
  m_listening = false;
  // Editing an ordinary option means the settings no longer match the chosen preset. Only the
  // menu's text changes here, not the preset property, so if the tool then asks for a refresh, the
  // menu goes back to whatever the property holds.
  if (propertyName != "preset" && m_presetMenu && m_presetMenu->getText() != kCustom &&
      m_presetMenu->isOption(kCustom))
    m_presetMenu->setText(kCustom);
  TTool *tool = TToolManager::instance()->getCurrentTool();
  // A true result from the tool means it may have changed other properties, so every control is
  // read again.
  if (tool && tool->onPropertyChanged(propertyName)) update();
  m_listening = true;
}

int PropertiesControl::tableWidth(const std::string &controlName) {
  static const std::map<std::string, int> widths = {{"W_ToolOptions_FontName", 200},
                                                    {"W_ToolOptions_TypeFace", 80},
                                                    {"W_ToolOptions_Size", 50},
                                                    {"W_ToolOptions_ShapeType", 150}};
  auto it = widths.find(controlName);
  return it == widths.end() ? -1 : it->second;
}

// Lays the sons out from left to right, 2 pixels apart, centred vertically and cut to leave a
// pixel above and below. In a row 26 high, a son 30 high becomes 24 and covers y 1 to 24, while
// one 13 high covers 6 to 18. After a first son 220 wide, the next starts at x 222.
void PropertiesControl::configureNotify(const TDimension &size) {
  int h = size.ly;
  if (h <= 1 || getSonCount() == 0) return;
  int x = 0;
  for (int i = 0; i < getSonCount(); ++i) {
    TWidget *son = getSon(i);
    int w = tableWidth(son->getName());
    if (w < 0) w = son->getLx();
    int g = std::min(son->getLy(), h - 2);
    int m = std::max(0, (h - g) / 2);
    son->setGeometry(TRect(x, m, x + w - 1, m + g - 1));
    x += w + 2;
  }
}

namespace {

TFrameDeclaration<ToolOptionsPanel> g_declaration("P_ToolOptionsPanel");

}  // namespace

ToolOptionsPanel::ToolOptionsPanel(TWidget *parent, const std::string &paneId, int)
    : TFrame(parent, paneId, 0) {
  setBackgroundColor(QkConsts::VembaBgColor);
}

ToolOptionsPanel::~ToolOptionsPanel() {
  if (m_attached) TObserverRegistry::instance()->detach(this);
}

void ToolOptionsPanel::activate() {
  if (!m_attached) {
    TObserverRegistry::instance()->attach(this);
    m_attached = true;
  }
  // Called directly because the tool may have changed before the pane joined the registry, and no
  // notification would come for that.
  onChange(TToolChange());
}

void ToolOptionsPanel::onChange(const TToolChange &) {
  TToolManager *manager = TToolManager::instance();
  TTool *tool = manager->getCurrentTool();
  m_icon = TRaster32P();
  if (!tool) {
    setShownContent(nullptr);
    invalidate();
    return;
  }
  m_icon = manager->getToolIcon(tool->getName());
  TPropertyGroup *group = tool->getProperties(manager->getTargetType());
  if (!group) {
    setShownContent(nullptr);
  } else {
    // Controls are built once per group and kept, so returning to a tool shows the same widgets
    // again. The key is the group's address; entries are not removed when tools change.
    auto it = m_controls.find(group);
    if (it == m_controls.end()) {
      auto *control = new PropertiesControl(this, group);
      if (getImp()) control->create();
      it = m_controls.emplace(group, control).first;
    }
    setShownContent(it->second);
  }
  invalidate();
}

void ToolOptionsPanel::setShownContent(PropertiesControl *content) {
  // Same group as before: no hiding or layout, but the values are read again because they may have
  // changed meanwhile.
  if (content == m_shown) {
    if (m_shown) m_shown->update();
    return;
  }
  if (m_shown) m_shown->hide();
  m_shown = content;
  setContent(content);
  if (!m_shown) return;
  m_shown->show();
  // Swapping the content does not resize the pane, so the layout is run by hand. It works on
  // m_shown, which must therefore be set before this point.
  configureNotify(getSize());
  m_shown->update();
}

void ToolOptionsPanel::configureNotify(const TDimension &size) {
  TFrame::configureNotify(size);
  // Keeps clear of the icon area and the frame: in a pane 400 by 28 the content spans x 29 to 394
  // and y 1 to 26.
  if (m_shown)
    m_shown->setGeometry(TRect(IconAreaWidth + 5, 1, size.lx - 6, size.ly - 2));
}

void ToolOptionsPanel::repaint() {
  int lx = getLx(), ly = getLy();
  setColor(getBackgroundColor());
  fillRect(1, 1, IconAreaWidth - 1, ly - 2);
  setColor(QkConsts::Gray150);
  drawLine(TPoint(IconAreaWidth, 1), TPoint(IconAreaWidth, ly - 2));
  setColor(getBackgroundColor());
  fillRect(IconAreaWidth + 1, 1, lx - 2, ly - 2);
  drawFrameGrip(this, 0, 0, 1, 1);
  drawFrameGrip(this, lx - 1, 0, -1, 1);
  drawFrameGrip(this, 0, ly - 1, 1, -1);
  drawFrameGrip(this, lx - 1, ly - 1, -1, -1);
  setColor(TWidget::Black);
  // The border lines stop 4 pixels short of each corner, leaving the grips drawn above uncovered.
  drawLine(TPoint(0, 4), TPoint(0, ly - 5));
  drawLine(TPoint(lx - 1, 4), TPoint(lx - 1, ly - 5));
  drawLine(TPoint(4, 0), TPoint(lx - 5, 0));
  drawLine(TPoint(4, ly - 1), TPoint(lx - 5, ly - 1));
  // Last, so that the bottom-left corner mark does not cover the icon.
  if (m_icon) rectwrite(m_icon, TPoint(3, 1));
}

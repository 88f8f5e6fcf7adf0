/*
 * Binds the properties of a writer to on-screen controls and lays them out in a panel. The panel
 * sends PropertyGuiBuilder over its property group, which makes a control for each property it
 * visits; the control takes its first value through update, and later edits return through
 * onChange, which refuses values the property does not allow. When the controls exist, fitLabels
 * settles one label column for them, and configureNotify stacks the rows. FormatOptionsPopup makes
 * a panel the first time its format is chosen, then hides and shows it as the choice changes.
 */
#include "formatoptions.h"

#include <algorithm>
#include <cmath>

#include "propertyguard.h"
#include "qkconsts.h"
#include "tiio.h"
#include "toptionmenu.h"
#include "tstringtable.h"

namespace formatoptions {
namespace {

const int kLabelWidth = 63;
// Room the option menus and value fields keep right of their label text.
const int kLabelMargin = 12;
const wchar_t kNoOptions[] = L"No options available";

class PValueField final : public TValueField, public PWidget {
public:
  PValueField(TWidget *parent, TIntProperty *property)
      : TValueField(parent, property->getName()), m_property(property) {
    setGeometry(TRect(0, 0, 197, 17));
    setLabelWidth(kLabelWidth);
    addAction(new propertyguard::ValueAction<PValueField>(this));  // owned by the field
    auto range = property->getRange();
    setValueRange(range.first, range.second);
  }
  void update() override { setValue(double(m_property->getValue())); }
  int labelTextWidth() { return getTextSize(TStringTable::translate(m_property->getName())).lx; }
  void setLabelColumn(int width) {
    setLabelWidth(width);
    // Widens the field by what its label gains, so the value part keeps its 134 pixels: a column
    // of 80 makes the field 214 wide, and 214 - 80 = 134.
    setGeometry(TRect(0, 0, 197 + width - kLabelWidth, 17));
  }
  // Typed and dragged values alike are truncated toward zero.
  void onChange(TValueField *, double value, bool) {
    auto range = m_property->getRange();
    // With a range of 0 to 100, 100.9 is stored as 100 and 101 throws. The test is negated so that
    // NaN, which fails both comparisons, throws too; it must precede the int conversion, which is
    // undefined for values an int cannot hold.
    double truncated = std::trunc(value);
    if (!(truncated >= range.first && truncated <= range.second))
      throw TProperty::RangeError("value outside the range of " + m_property->getName());
    m_property->setValue(int(truncated));
  }

private:
  TIntProperty *m_property;
};

class POptionMenu final : public TOptionMenuW, public PWidget {
public:
  POptionMenu(TWidget *parent, TEnumProperty *property)
      : TOptionMenuW(parent, property->getName()), m_property(property) {
    setGeometry(TRect(0, 0, 147, 12));
    setLabelWidth(kLabelWidth);
    setLabel(TStringTable::translate(property->getName()));
    setAction(new propertyguard::MenuAction<POptionMenu>(this));  // owned by the menu
    for (const std::wstring &item : property->getRange()) addOption(item);
  }
  void update() override { setText(m_property->getValue()); }
  int labelTextWidth() { return getTextSize(getLabel()).lx; }
  void setLabelColumn(int width) {
    setLabelWidth(width);
    setGeometry(TRect(0, 0, 147 + width - kLabelWidth, 12));
  }
  void onChange(const std::wstring &value) {
    if (!m_property->isValue(value))
      throw TProperty::RangeError("text outside the items of " + m_property->getName());
    m_property->setValue(value);
  }

private:
  TEnumProperty *m_property;
};

class PCheckBox final : public TCheckBox, public PWidget {
public:
  PCheckBox(TWidget *parent, TBoolProperty *property)
      : TCheckBox(parent, property->getName()), m_property(property), m_action(this) {
    setGeometry(TRect(0, 0, 147, 12));
    addAction(&m_action);
  }
  void update() override { select(m_property->getValue()); }
  int getIndent() const override { return m_indent; }
  // A check box takes the column width as its indent, which the panel reads when it lays out the
  // rows; this lines the box up with the value parts of the other controls.
  void setLabelColumn(int width) { m_indent = width; }
  void onChange(TCheckBox *, bool selected) { m_property->setValue(selected); }

private:
  TBoolProperty *m_property;
  int m_indent = kLabelWidth;
  propertyguard::CheckAction<PCheckBox> m_action;
};

template <class C>
void added(FileFormatOptionsPanel *panel, C *control) {
  control->update();
  panel->addPWidget(control);
}

// A label too long for the standard column widens the column of every row,
// so no label is cut and the controls stay aligned.
void fitLabels(const std::vector<PWidget *> &controls) {
  // Starting at the standard width, the column can grow but not shrink: a 51-pixel label needs 63
  // and changes nothing, a 70-pixel one gives 82. Check boxes do not count toward the maximum, yet
  // they move with it.
  int column = kLabelWidth;
  for (PWidget *c : controls) {
    if (auto *menu = dynamic_cast<POptionMenu *>(c)) column = std::max(column, menu->labelTextWidth() + kLabelMargin);
    if (auto *field = dynamic_cast<PValueField *>(c)) column = std::max(column, field->labelTextWidth() + kLabelMargin);
  }
  if (column == kLabelWidth) return;
  for (PWidget *c : controls) {
    if (auto *menu = dynamic_cast<POptionMenu *>(c)) menu->setLabelColumn(column);
    if (auto *field = dynamic_cast<PValueField *>(c)) field->setLabelColumn(column);
    if (auto *box = dynamic_cast<PCheckBox *>(c)) box->setLabelColumn(column);
  }
}

}  // namespace
}  // namespace formatoptions

using namespace formatoptions;

void PropertyGuiBuilder::visit(TIntProperty *property) {
  added(m_panel, new PValueField(m_panel, property));
}

void PropertyGuiBuilder::visit(TEnumProperty *property) {
  added(m_panel, new POptionMenu(m_panel, property));
}

void PropertyGuiBuilder::visit(TBoolProperty *property) {
  added(m_panel, new PCheckBox(m_panel, property));
}

FileFormatOptionsPanel::FileFormatOptionsPanel(TWidget *parent, const std::string &extension)
    : PWidgetSet(parent, extension), m_extension(extension),
      m_properties(Tiio::makeWriterProperties(extension)) {
  // A format without options leaves the panel without sons, and draw prints a message instead.
  // fitLabels has to follow the visit, because it measures the finished list of controls.
  if (m_properties) {
    PropertyGuiBuilder builder(this);
    m_properties->accept(builder);
    fitLabels(getPWidgets());
  }
  if (parent && parent->getImp()) create();
}

// The controls die as sons before the group they are bound to.
FileFormatOptionsPanel::~FileFormatOptionsPanel() {
  while (getSonCount() > 0) delete getSon(getSonCount() - 1);
}

void FileFormatOptionsPanel::configureNotify(const TDimension &size) {
  // y counts upward, so a height of 100 puts the rows at 70, 40 and 10. A son that is no PWidget
  // goes to the left edge.
  int y = size.ly - RowStep;
  for (int i = 0; i < getSonCount(); ++i) {
    TWidget *son = getSon(i);
    auto *control = dynamic_cast<PWidget *>(son);
    son->setGeometry(TPoint(control ? control->getIndent() : 0, y), son->getSize());
    y -= RowStep;
  }
}

void FileFormatOptionsPanel::draw() {
  if (getSonCount() > 0) return;
  setColor(TWidget::Black);
  drawText(TPoint(22, 43), std::wstring(kNoOptions));
}

FormatOptionsPopup::FormatOptionsPopup(TWidget *parent, const std::string &name)
    : TModalPopup(parent, name) {
  m_formatMenu = new TOptionMenu(this, "Format");
  for (const std::string &ext : Tiio::getWritableTypes())
    m_formatMenu->addOption(ext, std::wstring(ext.begin(), ext.end()));
  m_formatMenu->setAction(new TOptionMenuAction<FormatOptionsPopup>(this, &FormatOptionsPopup::onFormatChange));
}

FormatOptionsPopup::~FormatOptionsPopup() = default;

void FormatOptionsPopup::onFormatChange(std::string extension) {
  // The old panel is hidden before the lookup, so choosing the same format again hides its panel
  // and then shows it once more.
  if (m_shown) m_shown->hide();
  auto it = m_panels.find(extension);
  if (it == m_panels.end()) {
    m_shown = new FileFormatOptionsPanel(this, extension);
    m_panels[extension] = m_shown;
  } else {
    m_shown = it->second;
    m_shown->show();
  }
  // A panel made just now has no place yet, so the layout is run by hand. The size passed goes
  // unused there, since configureNotify works from the client rectangle.
  configureNotify(TDimension(std::max(0, getLx()), std::max(0, getLy())));
  invalidate();
}

void FormatOptionsPopup::configureNotify(const TDimension &) {
  TRect c = getClientRect();
  int h = c.getLy();
  // The menu is placed from the top edge, the panel from the bottom: in a client area 200 high
  // starting at 0, the menu spans y 164 to 176 and the panel 50 to 115.
  m_formatMenu->setGeometry(TRect(c.x0, c.y0 + h - 36, c.x0 + 147, c.y0 + h - 24));
  if (m_shown) m_shown->setGeometry(panelRect(c));
}

void FormatOptionsPopup::repaint() {
  TRect clip;
  getClipRect(clip);
  // When the popup paints its own frame, the clearing stays inside the client rectangle; clearing
  // the whole clip would wipe what onNcPaint drew around it.
  clear(paintsOwnFrame() ? getClientRect() * clip : clip);
  draw();
}

// In client coordinates: the client rectangle starts inside the frame band.
void FormatOptionsPopup::draw() {
  TRect c = getClientRect();
  int w = c.getLx(), h = c.getLy();
  auto at = [&c](int x, int y) { return TPoint(c.x0 + x, c.y0 + y); };
  setColor(QkConsts::Gray150);
  drawLine(at(-1, 47), at(w, 47));
  drawLine(at(-1, h - 2), at(w, h - 2));
  drawLine(at(43, 120), at(w, 120));
  setColor(TWidget::Black);
  drawText(at(3, 117), TStringTable::translate("Options"));
  if (!m_shown || m_shown->getSonCount() == 0) drawText(at(22, 89), std::wstring(kNoOptions));
}

bool FormatOptionsPopup::onNcPaint(bool, const TDimension &size, const TRect &clientRect) {
  TRect client = clientRect;
  setColor(TWidget::Black);
  // The fills go from the outside in, black first and then the background up to one pixel around
  // the client area. The title and lines must follow, or the fills would cover them.
  fillRect(0, 0, size.lx - 1, size.ly - 1);
  setColor(QkConsts::VembaBgColor);
  fillRect(client.enlarge(1));
  setColor(TWidget::White);
  drawText(TPoint(4, size.ly - TitleBand + 4), TStringTable::translate(getName()));
  setColor(QkConsts::Gray210);
  drawLine(TPoint(client.x0 - 1, client.y0), TPoint(client.x0 - 1, client.y1 + 1));
  drawLine(TPoint(client.x1 + 1, client.y0), TPoint(client.x1 + 1, client.y1 + 1));
  drawLine(TPoint(client.x0 - 1, client.y1 + 1), TPoint(client.x1 + 1, client.y1 + 1));
  setColor(QkConsts::Gray150);
  // These lie one pixel further out than the lines above, on the black band; both sets run along
  // the left, right and top and leave the bottom open.
  drawLine(TPoint(client.x0 - 2, client.y0), TPoint(client.x0 - 2, client.y1 + 2));
  drawLine(TPoint(client.x1 + 2, client.y0), TPoint(client.x1 + 2, client.y1 + 2));
  drawLine(TPoint(client.x0 - 2, client.y1 + 2), TPoint(client.x1 + 2, client.y1 + 2));
  return true;
}

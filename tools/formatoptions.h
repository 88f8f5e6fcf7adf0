#pragma once
// The writer options of an image file format as a panel of controls bound
// to the properties of Tiio::makeWriterProperties, and the options area of
// an export popup that switches between the panels of its formats.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tmodalpopup.h"
#include "tproperty.h"

class TOptionMenu;

namespace formatoptions {

// Mix-in of the panel's controls: the bound property is not owned.
class PWidget {
public:
  virtual ~PWidget() = default;
  // Copies the property's value into the control.
  virtual void update() = 0;
  // The control's offset from the panel's left edge.
  virtual int getIndent() const { return 0; }
};

// A widget that also lists the property-bound controls among its sons.
class PWidgetSet : public TWidget {
public:
  PWidgetSet(TWidget *parent, const std::string &name) : TWidget(parent, name) {}
  void addPWidget(PWidget *control) { m_controls.push_back(control); }
  const std::vector<PWidget *> &getPWidgets() const { return m_controls; }

private:
  std::vector<PWidget *> m_controls;
};

}  // namespace formatoptions

class FileFormatOptionsPanel final : public formatoptions::PWidgetSet {
public:
  static const int RowStep = 30;

  // One control per integer range, enumeration and boolean option of the
  // extension's writer, in the group's order.
  FileFormatOptionsPanel(TWidget *parent, const std::string &extension);
  ~FileFormatOptionsPanel() override;

  // Rows 30 pixels apart from the top, each son at its indent.
  void configureNotify(const TDimension &size) override;
  void draw() override;

  const std::string &getExtension() const { return m_extension; }
  // Null for a format without options.
  TPropertyGroup *getProperties() const { return m_properties.get(); }

private:
  std::string m_extension;
  std::unique_ptr<TPropertyGroup> m_properties;
};

class PropertyGuiBuilder final : public TProperty::Visitor {
public:
  explicit PropertyGuiBuilder(FileFormatOptionsPanel *panel) : m_panel(panel) {}
  void visit(TIntProperty *property) override;
  void visit(TEnumProperty *property) override;
  void visit(TBoolProperty *property) override;

private:
  FileFormatOptionsPanel *m_panel;
};

// An export popup that writes image files: its "Format" menu chooses the
// extension, whose options panel (made once, kept for the popup's life)
// shows below it. The popup paints its own frame; popup runs it modally.
class FormatOptionsPopup : public TModalPopup {
public:
  FormatOptionsPopup(TWidget *parent, const std::string &name);
  ~FormatOptionsPopup() override;

  void onFormatChange(std::string extension);
  void configureNotify(const TDimension &size) override;
  void repaint() override;
  void draw() override;
  bool onNcPaint(bool active, const TDimension &size, const TRect &clientRect) override;

  TOptionMenu *getFormatMenu() const { return m_formatMenu; }
  FileFormatOptionsPanel *getShownPanel() const { return m_shown; }
  int getPanelCount() const { return int(m_panels.size()); }
  // Where the shown panel goes in a client rectangle.
  static TRect panelRect(const TRect &client) {
    return TRect(client.x0, client.y0 + 50, client.x1 - 5, client.y0 + 115);
  }

private:
  TOptionMenu *m_formatMenu;
  std::map<std::string, FileFormatOptionsPanel *> m_panels;
  FileFormatOptionsPanel *m_shown = nullptr;
};

#pragma once
// The tool options pane "P_ToolOptionsPanel": the current tool's icon and one
// row of controls bound to the properties of its option group. A control
// writes every edit into its property and tells its PropertiesControl, which
// passes the property name on to the current tool.
#include <map>
#include <string>
#include <vector>

#include "tframe.h"
#include "tobserverregistry.h"
#include "traster.h"

class TOptionMenuW;
class TPropertyGroup;

namespace tooloptions {

// Mix-in of the pane's controls: the bound property is not owned.
class PWidget {
public:
  class Listener {
  public:
    virtual ~Listener() = default;
    virtual void onPropertyChanged(const std::string &propertyName) = 0;
  };
  virtual ~PWidget() = default;
  // Copies the property's value into the control.
  virtual void update() = 0;
  void setListener(Listener *listener) { m_listener = listener; }

protected:
  void notify(const std::string &propertyName) {
    if (m_listener) m_listener->onPropertyChanged(propertyName);
  }

private:
  Listener *m_listener = nullptr;
};

}  // namespace tooloptions

// The controls of one option group, in a row.
class PropertiesControl final : public TWidget, public tooloptions::PWidget::Listener {
public:
  class Builder;

  // Builds one control per property the pane can show; the controls stay
  // silent until they are all made.
  PropertiesControl(TWidget *parent, TPropertyGroup *group);
  ~PropertiesControl() override;

  // Copies every property into its control, without reporting the copies.
  virtual void update();
  void onPropertyChanged(const std::string &propertyName) override;
  void configureNotify(const TDimension &size) override;

  TPropertyGroup *getGroup() const { return m_group; }
  TOptionMenuW *getPresetMenu() const { return m_presetMenu; }
  int getControlCount() const { return int(m_controls.size()); }

  // The fixed width of a control of that name in the row, or -1.
  static int tableWidth(const std::string &controlName);

private:
  TPropertyGroup *m_group;
  std::vector<tooloptions::PWidget *> m_controls;
  TOptionMenuW *m_presetMenu = nullptr;
  bool m_listening = true;
};

class ToolOptionsPanel final : public TFrame,
                               public TChangeObserver,
                               public TChangeObserverT<TToolChange> {
public:
  static const int IconAreaWidth = 24;

  ToolOptionsPanel(TWidget *parent, const std::string &paneId, int flags);
  ~ToolOptionsPanel() override;

  // Joins the change registry once, whatever the number of room visits,
  // and shows the current tool's options.
  void activate() override;
  void onChange(const TToolChange &change) override;
  void configureNotify(const TDimension &size) override;
  void repaint() override;

  TWidget *getShownContent() const { return m_shown; }
  const TRaster32P &getIcon() const { return m_icon; }
  int getBuiltControlCount() const { return int(m_controls.size()); }

private:
  void setShownContent(PropertiesControl *content);

  std::map<TPropertyGroup *, PropertiesControl *> m_controls;
  PropertiesControl *m_shown = nullptr;
  TRaster32P m_icon;
  bool m_attached = false;
};

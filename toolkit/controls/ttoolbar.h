#pragma once
// TToolbar: places its sons (tool buttons and separators) in rows that
// wrap at its width whenever its size changes. TToolButtonInfo describes
// one tool button and makes it. Positions y up.
#include <string>

#include "traster.h"
#include "twidget.h"

class TButtonSet;
class TGenericCommandAction;

class TToolbar : public TWidget {
public:
  static const TGuiColor ToolbarColor;

  // A separator: a one-pixel rule between buttons.
  class Space : public TWidget {
  public:
    // 5 x 5 at the widget's origin, named "toolbarSpace".
    explicit Space(TWidget *parent);
    void draw() override;
  };

  // White; the parent is remembered as the home to dock back to.
  TToolbar(TWidget *parent, const std::string &name);

  void draw() override {}
  void leftButtonDown(const TMouseEvent &) override {}
  // Lays the sons out in rows (wide toolbar) or columns of rows (tall).
  void configureNotify(const TDimension &size) override;
  // Without a parent (undocked): docks into the home parent.
  void close() override;

private:
  TWidget *m_home;
};

class TToolButtonInfo {
public:
  explicit TToolButtonInfo(const std::string &name);
  // A copy holds a clone of the action, so each info deletes its own.
  TToolButtonInfo(const TToolButtonInfo &other);
  TToolButtonInfo &operator=(const TToolButtonInfo &other);
  ~TToolButtonInfo();

  std::string getName() const { return m_name; }
  void setIcon(const TRaster32P &icon, const TRaster32P &pressedIcon);
  // Clears the pressed icon.
  void setIcon(const TRaster32P &icon);
  // Takes the action, deleting the one held before (unless it is the same).
  void setAction(TGenericCommandAction *action);
  // Not owned.
  void setButtonSet(TButtonSet *set) { m_set = set; }

  // A TIconButton named "button" running a clone of the action, with the
  // string table's help texts for the name, joined to the set under the name.
  TWidget *createToolButton(TWidget *parent) const;

private:
  std::string m_name;
  TRaster32P m_icon, m_pressedIcon;
  TGenericCommandAction *m_action = nullptr;
  TButtonSet *m_set = nullptr;
};

#pragma once
// TButton: a push button titled with the translation of its name. A click
// (press and release inside) runs the button's command-source actions, then
// selects the button in each button set it belongs to. Positions y up.
#include <vector>

#include "tcommandsource.h"
#include "twidget.h"

class TButtonSet;

class TButton : public TWidget, public TCommandSource {
public:
  // 60 x 17 at the widget's current origin; the string-table entry of the
  // name, when there is one, gives the two help texts.
  TButton(TWidget *parent, const std::string &name);
  ~TButton() override;

  void repaint() override;
  void enter(const TMouseEvent &event) override;
  void leave(const TMouseEvent &event) override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &event) override;
  // Replaces the name (the title shown); no repaint.
  virtual void setTitle(const std::string &title);

  // True while the left button is held on it, and while it is the selected
  // button of a set.
  bool isPressed() const { return m_pressed; }
  void setPressed(bool pressed) { m_pressed = pressed; }
  bool isHovered() const { return m_hover; }

protected:
  // Sends the command, then selects this button in each of its sets.
  void fire();

  bool m_pressed = false;
  bool m_hover = false;

private:
  friend class TButtonSet;
  std::vector<TButtonSet *> *m_sets = nullptr;  // owned list, not the sets
};

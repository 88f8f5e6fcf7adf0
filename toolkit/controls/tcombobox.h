#pragma once
// TComboBox: a caption, a text field and a drop-down button. The drop-down
// (TComboMenu) lists the options, follows the pointer while the button is
// held and, on release, puts the chosen option's text in the field and
// notifies the actions. Positions y up.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tpopup.h"

class TComboBox;
class TTextField;

class TComboBoxActionInterface {
public:
  virtual ~TComboBoxActionInterface() = default;
  virtual void notify(TComboBox *comboBox, std::string text) = 0;
};

using TComboOptions = std::vector<std::pair<std::string, std::string>>;  // (text, id)

class TComboMenu : public TPopup {
public:
  TComboMenu(TComboBox *comboBox, std::shared_ptr<TComboOptions> options);

  void repaint() override;
  void leftButtonDrag(const TMouseEvent &event) override;
  // Closes and chooses the highlighted option.
  void leftButtonUp(const TMouseEvent &event) override;
  int getHighlighted() const { return m_highlighted; }

private:
  TComboBox *m_comboBox;
  std::shared_ptr<TComboOptions> m_options;
  int m_highlighted = 3;
};

class TComboBox : public TWidget {
public:
  // 215 x 13.
  TComboBox(TWidget *parent, const std::string &name);
  ~TComboBox() override;

  TPoint getHotSpot() override { return TPoint(0, -2); }
  void draw() override;
  // Opens the drop-down under the field (nothing without options).
  void leftButtonDown(const TMouseEvent &event) override;
  void configureNotify(const TDimension &size) override;

  void addOption(const std::string &text, const std::string &id);
  void deleteOptions();
  // Owned.
  void addAction(TComboBoxActionInterface *action);
  // The field's text (UTF-8).
  std::string getText() const;
  void setText(const std::string &text);
  TTextField *getTextField() const { return m_field; }
  TComboMenu *getMenu() const { return m_menu; }
  // Puts option `row`'s text in the field and notifies the actions; a row
  // outside the options changes nothing.
  void choose(int row);

private:
  void sendCommand();

  TTextField *m_field;
  TComboMenu *m_menu;
  std::shared_ptr<TComboOptions> m_options;
  std::vector<TComboBoxActionInterface *> m_actions;
};

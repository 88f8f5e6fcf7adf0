#pragma once
// Option menus: a box showing the current choice with an up-and-down arrow
// button; a click opens a popup menu of every choice with the current one
// over the box, and choosing makes it current and notifies the action.
// TOptionMenu holds narrow values shown by their translation (or a given
// text); TOptionMenuW holds wide options shown as they are. Both may carry
// a label left of the box. Positions y up.
#include <string>
#include <utility>
#include <vector>

#include "twidget.h"

class TPopupMenu;

class TGenericOptionMenuAction {
public:
  virtual ~TGenericOptionMenuAction() = default;
  virtual void notify(std::string value) = 0;
};

class TGenericOptionMenuWAction {
public:
  virtual ~TGenericOptionMenuWAction() = default;
  virtual void notify(std::wstring value) = 0;
};

template <class T>
class TOptionMenuAction final : public TGenericOptionMenuAction {
public:
  using Method = void (T::*)(std::string);
  TOptionMenuAction(T *target, Method method) : m_target(target), m_method(method) {}
  void notify(std::string value) override { (m_target->*m_method)(value); }

private:
  T *m_target;
  Method m_method;
};

template <class T>
class TOptionMenuWAction final : public TGenericOptionMenuWAction {
public:
  using Method = void (T::*)(std::wstring);
  TOptionMenuWAction(T *target, Method method) : m_target(target), m_method(method) {}
  void notify(std::wstring value) override { (m_target->*m_method)(value); }

private:
  T *m_target;
  Method m_method;
};

// What both option menus share: the popup, the label and the drawing of
// the box around a shown text.
class TOptionMenuBase : public TWidget {
public:
  TOptionMenuBase(TWidget *parent, const std::string &name) : TWidget(parent, name) {}
  ~TOptionMenuBase() override;

  void configureNotify(const TDimension &) override {}
  // Opens a new popup of every option, the current one over the box.
  void leftButtonDown(const TMouseEvent &event) override;

  void setLabel(const std::wstring &label) { m_label = label; }
  const std::wstring &getLabel() const { return m_label; }
  void setLabelWidth(int width) { m_labelWidth = width; }
  int getLabelWidth() const { return m_labelWidth; }
  // The popup of the last click (owned), or null.
  TPopupMenu *getPopup() const { return m_popup; }
  // Where the popup of a menu whose top-left corner is at a screen point
  // (y down) opens when option k is current: raised by 20 k + 6, so that
  // entry k lies over the box.
  static TPoint popupPosition(const TPoint &absolute, int currentIndex) {
    return TPoint(absolute.x, absolute.y - 20 * currentIndex - 6);
  }

protected:
  void drawBox(const std::wstring &shownText);
  // Adds one entry per option to the popup; answers the current index.
  virtual int fillPopup(TPopupMenu *popup) = 0;

  TPopupMenu *m_popup = nullptr;
  std::wstring m_label;
  int m_labelWidth = 0;
};

class TOptionMenu : public TOptionMenuBase {
public:
  TOptionMenu(TWidget *parent, const std::string &name);
  ~TOptionMenu() override;

  void repaint() override;
  // Stored; the action held before is neither deleted nor notified.
  void setAction(TGenericOptionMenuAction *action) { m_action = action; }
  std::string getText() const { return m_value; }
  std::wstring getShownText() const { return m_text; }
  bool isOption(const std::string &value) const;
  // Shown as the value's translation. The first option of an empty menu
  // becomes current (silently).
  void addOption(const std::string &value);
  void addOption(const std::string &value, const std::wstring &shownText);
  // A known value becomes current and is reported (also when it already
  // was); an unknown one changes nothing.
  void setText(const std::string &value);
  void deleteOption(const std::string &value);
  void deleteAllOptions();
  int getOptionCount() const { return int(m_options.size()); }

protected:
  int fillPopup(TPopupMenu *popup) override;

private:
  std::string m_value;
  std::wstring m_text;
  std::vector<std::pair<std::string, std::wstring>> m_options;
  TGenericOptionMenuAction *m_action = nullptr;
};

class TOptionMenuW : public TOptionMenuBase {
public:
  TOptionMenuW(TWidget *parent, const std::string &name);
  ~TOptionMenuW() override;

  void repaint() override;
  void setAction(TGenericOptionMenuWAction *action) { m_action = action; }
  std::wstring getText() const { return m_value; }
  bool isOption(const std::wstring &value) const;
  void addOption(const std::wstring &value);
  void setText(const std::wstring &value);
  void deleteOption(const std::wstring &value);
  void deleteAllOptions();
  int getOptionCount() const { return int(m_options.size()); }

protected:
  int fillPopup(TPopupMenu *popup) override;

private:
  std::wstring m_value;
  std::vector<std::wstring> m_options;
  TGenericOptionMenuWAction *m_action = nullptr;
};

#pragma once
// TPopup: a widget with a top-level native window of its own, owned by the
// main window (dialogs, menus, tooltips, progress windows). It is made at
// its first popup and only hidden by close, so the next popup shows the
// same window again; it is destroyed with the widget.
#include "twidget.h"

class TPopup : public TWidget {
public:
  TPopup(TWidget *parent, const std::string &name, bool hasCaption = false,
         bool isResizable = false, bool isTopMost = false);

  // Creates the native window (hidden) at the preferred size, then the sons'.
  void create() override;
  // Hides the window (keeping it) and clears the open flag; the main window
  // becomes active again when the popup had the focus.
  void close() override;
  // Shows the popup with its top-left corner at a screen point (y down; x
  // below 0 becomes 0): at the preferred size when the window is new, else
  // at its current size. Menu-related popups show without activation.
  virtual void popup(const TPoint &screenPos);
  // Base: the geometry's size.
  virtual TDimension getPreferredSize();

  // A popup that is no menu and has no caption gets no system frame: the
  // toolkit calls its onNcPaint before each repaint, with the client
  // rectangle inside a band of FrameBand pixels and a title band of
  // TitleBand pixels along the top.
  static const int FrameBand = 2, TitleBand = 18;
  bool paintsOwnFrame() const { return !m_isMenu && !m_menuRelated && !m_hasCaption; }
  // Widget coordinates, y up; the whole widget for a popup with a frame.
  TRect getClientRect() const {
    if (!paintsOwnFrame()) return getBounds();
    return TRect(FrameBand, FrameBand, getLx() - 1 - FrameBand, getLy() - 1 - TitleBand);
  }

  bool isOpen() const { return m_open; }
  bool isMenu() const { return m_isMenu; }
  bool hasCaption() const { return m_hasCaption; }
  bool isResizable() const { return m_isResizable; }
  bool isTopMost() const { return m_isTopMost; }
  const std::wstring &getCaption() const { return m_caption; }
  // The key's translation (nothing for a menu popup), also as the window's
  // title when it exists.
  void setCaption(const std::string &key);
  void setCaption(const std::wstring &caption);

protected:
  bool m_open = false;
  bool m_isMenu = true;
  bool m_hasCaption, m_isResizable, m_isTopMost;
  std::wstring m_caption;
};

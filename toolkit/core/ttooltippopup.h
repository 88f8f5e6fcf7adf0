#pragma once
// TToolTipPopup: the small text popup shown when the mouse hovers over a
// widget with a tooltip. One is made on first use and reused.
#include "tpopup.h"

class TToolTipPopup : public TPopup {
public:
  explicit TToolTipPopup(TWidget *parent);
  ~TToolTipPopup() override;

  void setText(const std::wstring &text) { m_text = text; }
  const std::wstring &getText() const { return m_text; }

  // The window lets the pointer through: a click where the tooltip shows
  // goes to the widget under it.
  void create() override;
  // A one-pixel outline and the text with its baseline at (4, 4).
  void draw() override;
  // The text's size plus 8 x 6.
  TDimension getPreferredSize() override;

  // The process's tooltip popup (null before the first tooltip).
  static TToolTipPopup *current();

private:
  std::wstring m_text;
};

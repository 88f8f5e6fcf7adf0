#pragma once
// TLabel: a static line of wide text, optionally framed. TCanvas: a plain
// widget that only clears itself.
#include <string>

#include "twidget.h"

class TLabel : public TWidget {
public:
  // 120 x 25 at the widget's origin, showing the translation of the name.
  TLabel(TWidget *parent, const std::string &name);

  void draw() override;
  // Replaces the text and invalidates.
  void setText(const std::wstring &text);
  // The UTF-8 text as it stands (not translated); invalidates.
  void setText(const std::string &text);
  const std::wstring &getText() const { return m_text; }
  // Stored; shows at the next repaint.
  void setBorder(bool border) { m_border = border; }
  // Stored only: the text always starts at (10, 5).
  void setAlignment(Alignment alignment) { m_alignment = alignment; }

private:
  std::wstring m_text;
  bool m_border = false;
  Alignment m_alignment = Left;
};

class TCanvas : public TWidget {
public:
  TCanvas(TWidget *parent, const std::string &name) : TWidget(parent, name) {}
  void draw() override { clear(); }
};

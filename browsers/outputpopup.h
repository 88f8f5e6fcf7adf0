#pragma once
// The "Make movie" form of the command "MI_MakeMovie": a file name, a
// format menu and a progress bar. It makes nothing: its Ok does nothing,
// Cancel closes it. Made at the command's first run and kept.
#include "tpopup.h"

class TButton;
class TOptionMenu;
class TTextField;

// A plain bar: done / total of its width in cyan from the left.
class ProgressBar final : public TWidget {
public:
  ProgressBar(TWidget *parent, const std::string &name) : TWidget(parent, name) {}
  void setProgress(int done, int total);
  int getDone() const { return m_done; }
  int getTotal() const { return m_total; }
  // Columns filled: width * done / total, 0 when total is 0.
  int getFilledWidth() const;
  void repaint() override;

private:
  int m_done = 0, m_total = 0;
};

class OutputPopup final : public TPopup {
public:
  explicit OutputPopup(TWidget *parent);
  // Shows it at (100, 100) with "prova.swf" in its field and the bar reset.
  void open();
  void configureNotify(const TDimension &size) override;
  TDimension getPreferredSize() override { return TDimension(500, 120); }

  TTextField *getField() const { return m_field; }
  ProgressBar *getProgressBar() const { return m_bar; }
  TOptionMenu *getOptionMenu() const { return m_menu; }
  void doNothing() {}

private:
  TTextField *m_field;
  TButton *m_ok, *m_cancel;
  ProgressBar *m_bar;
  TOptionMenu *m_menu;
};

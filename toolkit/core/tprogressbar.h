#pragma once
// TProgressBar: a captioned popup showing how far a long operation on the
// GUI thread has come, with a Cancel button the operation polls through
// changeFraction. It repaints when the message loop runs, so the caller
// pumps (TWidget::processAllPendingMessages) between steps. Made once and
// reused: close only hides it.
#include "tpopup.h"

class TProgressBar : public TPopup {
public:
  class Imp;

  // 600 x 100 at the widget's origin, with the Cancel button ("QM_Cancel")
  // and the panel that shows the fraction.
  TProgressBar(TWidget *parent, const std::string &name);
  ~TProgressBar() override;

  // The button centred 10 pixels above the bottom; the panel from (10, 50)
  // to (width - 10, height - 10).
  void configureNotify(const TDimension &size) override;
  TDimension getPreferredSize() override;
  void setPreferredSize(int width, int height);
  void setPreferredSize(const TDimension &size) { setPreferredSize(size.lx, size.ly); }

  using TPopup::popup;
  // Shows it with its top-left corner at screen point (100, 200).
  void popup();

  // done / total becomes the fraction shown (kept within 0..1; 0 when total
  // is 0 or below); done 0 starts a new run and forgets an earlier Cancel.
  // False once Cancel was pressed since the last reset. Neither closes the
  // popup nor stops anything.
  bool changeFraction(int done, int total);
  double getFraction() const;
  bool isCancelled() const;

private:
  Imp *m_state;
};

// The bar: columns 0 to width x fraction in Gray150, the rest in Gray210.
class ProgressBarPanel final : public TWidget {
public:
  explicit ProgressBarPanel(TWidget *parent);
  void repaint() override;
  void setFraction(double fraction) { m_fraction = fraction; }
  double getFraction() const { return m_fraction; }

private:
  double m_fraction = 0.1;
};

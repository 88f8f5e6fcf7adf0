/*
 * Shows the progress of a long operation and collects the user's wish to stop it. The operation
 * reports through changeFraction, which updates the panel and returns the flag that the button's
 * action sets. Both meet in the shared Imp, so a press is seen at the next report after the action
 * has run.
 */
#include "tprogressbar.h"

#include <algorithm>

#include "qkconsts.h"
#include "tbutton.h"

class TProgressBar::Imp {
public:
  TButton *m_cancel = nullptr;
  ProgressBarPanel *m_panel = nullptr;
  TDimension m_preferredSize{600, 100};
  bool m_cancelled = false;
  void cancel() { m_cancelled = true; }
};

TProgressBar::TProgressBar(TWidget *parent, const std::string &name)
    : TPopup(parent, name, true, false, false), m_state(new Imp) {
  m_isMenu = false;
  setGeometry(TRect(getPosition(), m_state->m_preferredSize));
  m_state->m_cancel = new TButton(this, "QM_Cancel");
  m_state->m_cancel->addAction(new TCommandAction<Imp>(m_state, &Imp::cancel));
  m_state->m_panel = new ProgressBarPanel(this);
}

TProgressBar::~TProgressBar() { delete m_state; }

void TProgressBar::configureNotify(const TDimension &size) {
  TButton *button = m_state->m_cancel;
  TDimension b = button->getSize();
  button->setGeometry(TRect(TPoint((size.lx - b.lx) / 2, 10), b));
  m_state->m_panel->setGeometry(TRect(10, 50, size.lx - 10, size.ly - 10));
}

TDimension TProgressBar::getPreferredSize() { return m_state->m_preferredSize; }

// Only stores the size; the popup's geometry and its sons stay as they are.
void TProgressBar::setPreferredSize(int width, int height) {
  m_state->m_preferredSize = TDimension(width, height);
}

void TProgressBar::popup() { TPopup::popup(TPoint(100, 200)); }

bool TProgressBar::changeFraction(int done, int total) {
  // The popup is reused, so a run has to begin with done 0, or a Cancel from the run before ends
  // it at once.
  if (done == 0) m_state->m_cancelled = false;
  // A total of 0 or below has no fraction; callers should pass a positive one.
  double fraction = total > 0 ? std::clamp(double(done) / total, 0.0, 1.0) : 0.0;
  m_state->m_panel->setFraction(fraction);
  m_state->m_panel->invalidate();
  return !m_state->m_cancelled;
}

double TProgressBar::getFraction() const { return m_state->m_panel->getFraction(); }
bool TProgressBar::isCancelled() const { return m_state->m_cancelled; }

ProgressBarPanel::ProgressBarPanel(TWidget *parent) : TWidget(parent, "ProgressBarPanel") {}

void ProgressBarPanel::repaint() {
  clear();
  int width = getLx(), top = getLy() - 1;
  // At width 100, fraction 0.5 fills columns 0 to 50 dark and 51 to 99 light. Fraction 1 gives
  // 100, which is cut to 99, and the light part is skipped.
  int filled = int(width * m_fraction);
  if (filled > 0) {
    setColor(QkConsts::Gray150);
    fillRect(0, 0, std::min(filled, width - 1), top);
  }
  if (filled < width - 1) {
    setColor(QkConsts::Gray210);
    fillRect(filled + 1, 0, width - 1, top);
  }
}

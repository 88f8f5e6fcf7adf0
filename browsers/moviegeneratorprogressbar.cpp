/*
 * Turns the generator's frame reports into progress on the popup, and Cancel into a false return
 * that stops the run.
 */
#include "moviegeneratorprogressbar.h"

MovieGeneratorProgressBar::MovieGeneratorProgressBar(TWidget *parent, const std::string &name,
                                                     const std::wstring &caption)
    : TProgressBar(parent, name), m_caption(caption) {
  setCaption(caption);
}

void MovieGeneratorProgressBar::startClip(int frameCount) {
  m_total = frameCount;
  m_current = 0;
  changeFraction(0, frameCount);
}

bool MovieGeneratorProgressBar::onFrameCompleted(int row) {
  m_current = row;
  bool goOn = changeFraction(row, m_total);
  // Runs before isCancelled is read, so a click waiting in the queue counts for this frame.
  TWidget::processAllPendingMessages2();
  return goOn && !isCancelled();
}

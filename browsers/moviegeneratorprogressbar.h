#pragma once
// The progress popup of an export: the toolkit's progress bar, told after
// every frame by the movie generator. Each frame lets every pending message
// through, so its Cancel button (and the rest of the program) answers;
// Cancel makes the generator stop after the frame under way.
#include <string>

#include "moviegenerator.h"
#include "tprogressbar.h"

class MovieGeneratorProgressBar final : public TProgressBar, public MovieGenerator::Listener {
public:
  MovieGeneratorProgressBar(TWidget *parent, const std::string &name, const std::wstring &caption);

  // The frame count of the clip being generated; the bar starts again at 0.
  void startClip(int frameCount);
  // current = row; false once Cancel was pressed.
  bool onFrameCompleted(int row) override;

  int getTotal() const { return m_total; }
  int getCurrent() const { return m_current; }
  const std::wstring &getProgressCaption() const { return m_caption; }

private:
  int m_total = 0;
  int m_current = 0;
  std::wstring m_caption;
};

#pragma once
// The film strip panel: the frames of one level as a vertical strip of
// framed cells with their frame numbers, scrolled by dragging or by a scroll
// bar. A level file dropped on it is read on a worker thread, up to 50
// frames, into the panel's level; a newer drop discards what an older one
// still reads. TFilmStrip is the panel with its scroll bar. Positions y up.
#include <algorithm>
#include <memory>
#include <string>

#include "tlevel.h"
#include "twidget.h"

class TScrollbar;

class TFilmStripPanel : public TWidget {
public:
  // The inside of a cell, and the pitch from one cell to the next.
  static const int m_xsize = 112, m_ysize = 82, m_frameHeight = 89;
  // The most frames a drop reads.
  static const int m_maxFrames = 50;

  // 120 x 200 at the widget's position.
  TFilmStripPanel(TWidget *parent, const std::string &name);
  ~TFilmStripPanel() override;

  void repaint() override;
  void draw() override {}
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonUp(const TMouseEvent &) override {}
  // Level files ("rgb", "tif", "bmp", "mov", "avi", "swf") are read; "pli"
  // is ignored; any other type is reported.
  void onDrop(const std::string &path) override;
  void onTimer(int) override {}

  void setLevel(const TLevelP &level);
  TLevelP getLevel() const;
  // Not owned; the panel installs no action on it.
  void setScrollbar(TScrollbar *scrollbar) { m_scrollbar = scrollbar; }
  void onScrollbarMove(int value);
  void updateScrollbar();
  int getScrollOffset() const { return m_offset; }

  // Frames read by the last drop, and whether it still reads.
  int getLoadedFrameCount() const;
  bool isLoading() const;

  // Cell geometry for a panel lx x ly pixels: the strip's left edge, the top
  // of frame k's cell at a scroll offset (its bottom is 83 lower), and the
  // largest offset for n frames.
  static int stripLeft(int lx) { return (lx - 114) / 2; }
  static int cellTop(int ly, int offset, int k) { return ly - 5 + offset - m_frameHeight * k; }
  static int maxOffset(int frames, int ly) { return std::max(0, m_frameHeight * frames - ly); }

  struct Shared;
  // On the GUI thread, after each frame the reading of a drop took and at
  // its end (with the reader's message when it failed).
  void onLoaded(int generation, const std::wstring &error, bool replaced);

private:
  TPoint m_last;
  int m_offset = 0;
  TScrollbar *m_scrollbar = nullptr;
  std::shared_ptr<Shared> m_shared;
  struct Loader;
  std::unique_ptr<Loader> m_loader;
};

class TFilmStrip : public TWidget {
public:
  TFilmStrip(TWidget *parent, const std::string &name);
  void configureNotify(const TDimension &size) override;
  // Hands a dropped path to the panel.
  void drop(const std::string &path);
  void onDrop(const std::string &path) override { drop(path); }

  TFilmStripPanel *getPanel() const { return m_panel; }
  TScrollbar *getScrollbar() const { return m_scrollbar; }

private:
  TScrollbar *m_scrollbar;
  TFilmStripPanel *m_panel;
};

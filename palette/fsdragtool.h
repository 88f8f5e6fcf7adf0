#pragma once
// The gestures of the film strip while the left button is held: each gets
// the strip position of the press, of every new position passed and of the
// release.
#include "onionskinmaskmodifier.h"

class FilmStripSelection;

class FSDragTool {
public:
  virtual ~FSDragTool() = default;
  virtual void click(int position) = 0;
  virtual void drag(int position) = 0;
  virtual void release(int position) = 0;
};

// Moves the current frame: to the drawing of each frame passed, past the
// level's frames to the row numbered like the position.
class FrameHeadDragTool final : public FSDragTool {
public:
  explicit FrameHeadDragTool(const FilmStripSelection &selection) : m_selection(selection) {}
  void click(int position) override { drag(position); }
  void drag(int position) override;
  void release(int) override {}

private:
  const FilmStripSelection &m_selection;
};

// Edits the onion-skin mask the sheet's frame numbers edit.
class OnionSkinkDragTool final : public FSDragTool {
public:
  explicit OnionSkinkDragTool(bool fixed);
  void click(int position) override;
  void drag(int position) override;
  void release(int position) override;

private:
  void store();
  OnionSkinMaskModifier m_modifier;
  bool m_fixed;
};

// Selects frames: a plain press from its position, Shift from the far end
// of the selection, Ctrl toggling each frame passed.
class SelectionDragTool final : public FSDragTool {
public:
  SelectionDragTool(FilmStripSelection &selection, bool shift, bool ctrl)
      : m_selection(selection), m_shift(shift), m_ctrl(ctrl) {}
  void click(int position) override;
  void drag(int position) override;
  void release(int position) override;
  int getAnchor() const { return m_anchor; }

private:
  void selectSpan(int a, int b);
  void toggle(int position);
  FilmStripSelection &m_selection;
  bool m_shift, m_ctrl;
  int m_anchor = -1, m_last = -1;
  bool m_moved = false;
};

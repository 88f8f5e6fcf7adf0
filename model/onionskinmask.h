#pragma once
// Which other frames show faintly behind the current one: frames fixed by
// number and frames at a distance from the current frame. A value type;
// the current state keeps one for the scene and one for level editing.
#include <vector>

class OnionSkinMask {
public:
  // Empty and disabled.
  OnionSkinMask() = default;

  // Fills `out` (emptied first), ascending, with the fixed frames other than
  // currentFrame merged with currentFrame + each relative offset; a frame
  // both fixed and relative is listed twice. The enabled flag is not looked
  // at.
  void getFrames(int currentFrame, std::vector<int> &out) const;

  // Inserts the value at its sorted place (on) unless present, or removes it
  // (off) when present. An offset of 0 is never added.
  void toggleFixedFrame(int frame, bool on);
  void toggleRelativeOffset(int offset, bool on);
  bool isFixedFrame(int frame) const;
  bool isRelativeOffset(int offset) const;
  // The smallest and largest offsets; false with 0 and -1 when none.
  bool getRelativeRange(int &first, int &last) const;

  const std::vector<int> &getFixedFrames() const { return m_fixedFrames; }
  const std::vector<int> &getRelativeOffsets() const { return m_relativeOffsets; }
  // Both lists emptied; the flag stays.
  void clear();

  bool isEmpty() const { return m_fixedFrames.empty() && m_relativeOffsets.empty(); }
  bool isEnabled() const { return m_enabled; }
  void enable(bool on) { m_enabled = on; }
  // Enabled and not empty.
  bool isActive() const { return m_enabled && !isEmpty(); }

  friend bool operator==(const OnionSkinMask &a, const OnionSkinMask &b) {
    return a.m_fixedFrames == b.m_fixedFrames && a.m_relativeOffsets == b.m_relativeOffsets &&
           a.m_enabled == b.m_enabled;
  }
  friend bool operator!=(const OnionSkinMask &a, const OnionSkinMask &b) { return !(a == b); }

private:
  std::vector<int> m_fixedFrames;
  std::vector<int> m_relativeOffsets;
  bool m_enabled = false;
};

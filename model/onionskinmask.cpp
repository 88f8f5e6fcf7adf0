/*
 * Keeps two ascending lists without duplicates, fixed frame numbers and offsets from the current
 * frame, and merges them into the frames to show. Values enter only through toggle, and the binary
 * searches, the merge and the range query rely on its order.
 */
#include "onionskinmask.h"

#include <algorithm>

namespace {

void toggle(std::vector<int> &values, int value, bool on) {
  // The one search finds both a present value and the place where inserting keeps the order.
  auto it = std::lower_bound(values.begin(), values.end(), value);
  bool present = it != values.end() && *it == value;
  if (on && !present)
    values.insert(it, value);
  else if (!on && present)
    values.erase(it);
}

bool holds(const std::vector<int> &values, int value) {
  return std::binary_search(values.begin(), values.end(), value);
}

}  // namespace

void OnionSkinMask::getFrames(int currentFrame, std::vector<int> &out) const {
  out.clear();
  size_t i = 0, j = 0;
  const size_t fixedCount = m_fixedFrames.size(), relativeCount = m_relativeOffsets.size();
  auto nextFixed = [&] {
    int f = m_fixedFrames[i++];
    if (f != currentFrame) out.push_back(f);
  };
  // Fixed 3 and 8 with offsets -2 and 1 at frame 5 give 3, 3, 6, 8; on a tie the relative frame
  // goes first.
  while (i < fixedCount && j < relativeCount) {
    if (m_fixedFrames[i] < currentFrame + m_relativeOffsets[j])
      nextFixed();
    else
      out.push_back(currentFrame + m_relativeOffsets[j++]);
  }
  while (i < fixedCount) nextFixed();
  while (j < relativeCount) out.push_back(currentFrame + m_relativeOffsets[j++]);
}

void OnionSkinMask::toggleFixedFrame(int frame, bool on) { toggle(m_fixedFrames, frame, on); }

void OnionSkinMask::toggleRelativeOffset(int offset, bool on) {
  // Offset 0 is the current frame itself, which getFrames filters out only among fixed frames.
  if (offset == 0) return;
  toggle(m_relativeOffsets, offset, on);
}

bool OnionSkinMask::isFixedFrame(int frame) const { return holds(m_fixedFrames, frame); }

bool OnionSkinMask::isRelativeOffset(int offset) const { return holds(m_relativeOffsets, offset); }

bool OnionSkinMask::getRelativeRange(int &first, int &last) const {
  if (m_relativeOffsets.empty()) {
    first = 0, last = -1;
    return false;
  }
  first = m_relativeOffsets.front(), last = m_relativeOffsets.back();
  return true;
}

void OnionSkinMask::clear() {
  m_fixedFrames.clear();
  m_relativeOffsets.clear();
}

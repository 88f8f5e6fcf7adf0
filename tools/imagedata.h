#pragma once
// The clipboard payload of strokes: a vector image holding the copied or
// removed strokes (with the fills of the regions they bound), the index each
// had in its drawing, and the fills of every region of the drawing before
// they were removed. A copy made with clone has the strokes only.
//
// A paste into a cell or level frame without a drawing makes an empty one
// first; the payload the paste gives back for its undo lists those made
// cells and frames, so that the undo takes away only what the paste made,
// and the ids the pasted strokes took, which a redone paste gives again.
#include <vector>

#include "createdframes.h"
#include "tdata.h"
#include "tfilepath.h"
#include "toolutils.h"
#include "tvectorimage.h"
#include "txshlevel.h"

class ImageData final : public TData {
public:
  using CreatedFrame = ToolUtils::CreatedFrame;

  ImageData() = default;
  explicit ImageData(const TVectorImageP &image) : m_image(image) {}

  const TVectorImageP &getImage() const { return m_image; }
  std::vector<int> &getIndices() { return m_indices; }
  const std::vector<int> &getIndices() const { return m_indices; }
  ToolUtils::RegionStyles &getRegionStyles() { return m_regionStyles; }
  const ToolUtils::RegionStyles &getRegionStyles() const { return m_regionStyles; }
  std::vector<int> &getPastedIds() { return m_pastedIds; }
  const std::vector<int> &getPastedIds() const { return m_pastedIds; }
  std::vector<CreatedFrame> &getCreatedFrames() { return m_createdFrames; }
  const std::vector<CreatedFrame> &getCreatedFrames() const { return m_createdFrames; }

  // A deep copy of the image; the lists stay empty.
  TData *clone() const override;
  // The image and the lists.
  std::size_t getMemorySize() const override;

private:
  TVectorImageP m_image;
  std::vector<int> m_indices, m_pastedIds;
  ToolUtils::RegionStyles m_regionStyles;
  std::vector<CreatedFrame> m_createdFrames;
};

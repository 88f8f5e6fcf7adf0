#pragma once
// The clipboard payload of strokes: a vector image holding the copied or
// removed strokes, the index each had in its drawing, and the fills of the
// regions around them. A copy made with clone has the strokes only.
#include <vector>

#include "tdata.h"
#include "toolutils.h"
#include "tvectorimage.h"

class ImageData final : public TData {
public:
  ImageData() = default;
  explicit ImageData(const TVectorImageP &image) : m_image(image) {}

  const TVectorImageP &getImage() const { return m_image; }
  std::vector<int> &getIndices() { return m_indices; }
  const std::vector<int> &getIndices() const { return m_indices; }
  ToolUtils::RegionStyles &getRegionStyles() { return m_regionStyles; }
  const ToolUtils::RegionStyles &getRegionStyles() const { return m_regionStyles; }

  TData *clone() const override;

private:
  TVectorImageP m_image;
  std::vector<int> m_indices;
  ToolUtils::RegionStyles m_regionStyles;
};

#include "imagedata.h"

TData *ImageData::clone() const {
  auto *data = new ImageData();
  if (m_image) data->m_image = TVectorImageP(m_image->clone());
  return data;
}

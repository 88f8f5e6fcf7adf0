// Feeds arbitrary bytes as a dropped file-list block (and as text) to what
// a drop target decodes.
#include <cstddef>
#include <cstdint>

#include "tdragdrop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TDataObject files(TDataObject::FileList, data, size);
  files.setBlock(TDataObject::CfUnicodeText, std::vector<unsigned char>(data, data + size));
  TDataP decoded = files.decode();
  if (auto *list = dynamic_cast<const TFilePathListData *>(decoded.getPointer()))
    for (const TFilePath &p : list->getFilePaths())
      if (p.getWideString().size() > 4095) __builtin_trap();
  return 0;
}

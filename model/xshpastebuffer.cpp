#include "xshpastebuffer.h"

#include <algorithm>

XshPasteBuffer::XshPasteBuffer(int columnCount, int rowCount)
    : m_columnCount(std::max(0, columnCount)), m_rowCount(std::max(0, rowCount)),
      m_cells(size_t(m_columnCount) * size_t(m_rowCount)), m_soundTracks(size_t(m_columnCount)),
      m_soundsBefore(size_t(m_columnCount)) {}

XshPasteBuffer::~XshPasteBuffer() = default;

TData *XshPasteBuffer::clone() const { return new XshPasteBuffer(*this); }

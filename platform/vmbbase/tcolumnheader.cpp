#include "tcolumnheader.h"

TColumnHeader::TColumnHeader(const TColumnHeader &other)
    : TSmartObject(), m_width(other.m_width) {}

TColumnHeader::~TColumnHeader() {
  if (m_prev && m_prev->m_next == this) m_prev->m_next = nullptr;
  if (m_next && m_next->m_prev == this) m_next->m_prev = nullptr;
}

void TColumnHeader::link(TColumnHeader *prev, TColumnHeader *next) {
  if (prev) {
    if (prev->m_next && prev->m_next != next && prev->m_next->m_prev == prev)
      prev->m_next->m_prev = nullptr;
    prev->m_next = next;
  }
  if (next) {
    if (next->m_prev && next->m_prev != prev && next->m_prev->m_next == next)
      next->m_prev->m_next = nullptr;
    next->m_prev = prev;
  }
}

void TColumnHeader::update() {
  // Follows only two-way links and stops on coming back to the start, so a
  // damaged chain can neither loop forever nor renumber a foreign chain.
  TColumnHeader *header = this;
  do {
    TColumnHeader *prev = header->m_prev;
    if (prev && prev->m_next == header) {
      header->m_index = prev->m_index + 1;
      header->m_position = prev->m_position + prev->m_width;
    } else {
      header->m_index = 0;
      header->m_position = 0;
    }
    TColumnHeader *next = header->m_next;
    header = next && next->m_prev == header ? next : nullptr;
  } while (header && header != this);
}

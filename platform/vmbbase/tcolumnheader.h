#pragma once
// The first base of every exposure-sheet column: a link to the previous and
// the next column of its sheet, the column's index and its horizontal
// position (the sum of the widths of the columns before it).
#include "tsmartpointer.h"

class TColumnHeader : public TSmartObject {
public:
  // Width of a column that never set one, in pixels.
  static constexpr int DefaultWidth = 60;

  TColumnHeader() = default;
  // A copy starts unlinked, as index 0 at position 0, with the same width.
  TColumnHeader(const TColumnHeader &other);
  TColumnHeader &operator=(const TColumnHeader &) = delete;
  // A header still linked detaches itself: its neighbours lose their link
  // to it (they are not linked to each other).
  ~TColumnHeader() override;

  // Makes `next` follow `prev`: prev's next link becomes next and next's
  // previous link becomes prev. Either may be null: link(nullptr, h) makes h
  // the first of a chain, link(h, nullptr) the last. A header that pointed
  // back at prev or next before loses that link, so a chain never holds a
  // one-way link. Indices and positions are not changed: call update.
  static void link(TColumnHeader *prev, TColumnHeader *next);

  // Renumbers this header and every header after it: index = previous index
  // + 1 (0 for the first), position = previous position + previous width (0
  // for the first).
  void update();

  TColumnHeader *getPrev() const { return m_prev; }
  TColumnHeader *getNext() const { return m_next; }
  int getIndex() const { return m_index; }
  int getPosition() const { return m_position; }
  int getWidth() const { return m_width; }
  // Takes effect on the positions after this header at the next update.
  void setWidth(int width) { m_width = width; }

private:
  TColumnHeader *m_prev = nullptr, *m_next = nullptr;  // not owned
  int m_index = 0;
  int m_position = 0;
  int m_width = DefaultWidth;
};

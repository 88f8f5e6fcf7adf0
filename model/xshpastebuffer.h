#pragma once
// The clipboard payload of copied cells: a block of column count x row count
// cells stored row by row (block row i, column j at j + i x column count),
// and one soundtrack (or none) per column of the block.
#include <vector>

#include "tdata.h"
#include "tsoundtrack.h"
#include "txshcell.h"

class XshPasteBuffer final : public TData {
public:
  XshPasteBuffer(int columnCount, int rowCount);
  ~XshPasteBuffer() override;

  int getColumnCount() const { return m_columnCount; }
  int getRowCount() const { return m_rowCount; }
  const TXshCell &getCell(int row, int col) const { return m_cells[size_t(col + row * m_columnCount)]; }
  void setCell(int row, int col, const TXshCell &cell) { m_cells[size_t(col + row * m_columnCount)] = cell; }
  const std::vector<TXshCell> &getCells() const { return m_cells; }

  TSoundTrackP getSoundTrack(int col) const { return m_soundTracks[size_t(col)]; }
  void setSoundTrack(int col, const TSoundTrackP &track) { m_soundTracks[size_t(col)] = track; }

  // A sound column's whole sound before the cut or clear that copied its
  // rows: their undo puts it back as it was (the paste of the block leaves
  // it alone). False when none was kept.
  void setSoundBefore(int col, int firstRow, const TSoundTrackP &track) {
    m_soundsBefore[size_t(col)] = {firstRow, track};
  }
  bool getSoundBefore(int col, int &firstRow, TSoundTrackP &track) const {
    const SoundBefore &s = m_soundsBefore[size_t(col)];
    if (s.firstRow < 0) return false;
    firstRow = s.firstRow, track = s.track;
    return true;
  }

  // Copies the cells; the soundtracks are shared.
  TData *clone() const override;
  // The cells, the copied sound and the whole sounds kept from before.
  std::size_t getMemorySize() const override;

private:
  int m_columnCount, m_rowCount;
  std::vector<TXshCell> m_cells;
  std::vector<TSoundTrackP> m_soundTracks;
  struct SoundBefore {
    int firstRow = -1;
    TSoundTrackP track;
  };
  std::vector<SoundBefore> m_soundsBefore;
};

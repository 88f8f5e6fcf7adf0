#pragma once
// TClipboard: the program's clipboard. Copies of cells, strokes, frames,
// styles and keyframes are TData payloads held here and shared (not copied)
// with whoever pastes them. A text payload (TTextData) is also offered to
// other programs on the X CLIPBOARD selection; a clipboard manager, when one
// runs, is given a copy of it when the program ends.
// GUI thread only.
#include "tdata.h"

class TClipboard {
public:
  // The one clipboard, made on first use.
  static TClipboard *instance();

  // The held payload (empty before anything was copied).
  TDataP getData() const { return m_data; }
  // Holds the payload instead of the previous one (taking the new reference
  // first, so setting the held payload again is harmless); an empty pointer
  // empties the clipboard.
  void setData(const TDataP &data);

private:
  TClipboard() = default;
  TClipboard(const TClipboard &) = delete;
  TClipboard &operator=(const TClipboard &) = delete;

  TDataP m_data;
  bool m_offersText = false;  // we put the payload's text on the X clipboard
};

#pragma once
// What the exposure sheet's cells take from a drag: any text (the scene's
// thumbnails and the film strip send text), and file lists whose every
// file can be loaded; and the queue of dropped files loaded one a tick.
#include <string>
#include <vector>

#include "tdata.h"
#include "tfilepath.h"

class TXshCellViewer22;

namespace XshCellDrop {

// A scene ("kov", "dlt") or a file kind the core library knows.
bool isLoadableFile(const TFilePath &path);

// True for text and for a file list (an empty one too) of loadable files
// only; false for any other payload.
bool acceptsDrag(const TData *data);

// The sound column id named after "__soundtrack__\": "-" is 0, else
// decimal digits only, within int; false for anything else.
bool parseSoundtrackId(const std::wstring &name, int &id);

// Text dropped on cell (row, col) of the area (col -1: the camera column,
// which takes none): "__level__\name" exposes the scene's level from that
// cell down, "__soundtrack__\id" puts a copy of the scene's sound column
// there as a new column, other "__" kinds are taken and do nothing;
// "filmStripData" pastes the current selection's content (the film strip's
// frames) at the cell. Each change is one undo step. False: refused.
bool dropText(TXshCellViewer22 *area, const std::wstring &text, int row, int col);

}  // namespace XshCellDrop

// Dropped files waiting to load, in drop order.
class XshDropQueue {
public:
  // Appends the loadable files of a file list; how many.
  int add(const std::vector<TFilePath> &paths);
  // Loads the next file (IoManager::loadLevel, which reports failures);
  // while a question box of the scene commands is open, or inside a load,
  // nothing. False when the queue was empty: loading is over.
  bool loadNext();
  bool isLoading() const { return m_loading; }
  const std::vector<TFilePath> &getFiles() const { return m_files; }

private:
  std::vector<TFilePath> m_files;
  bool m_loading = false, m_inLoad = false;
};

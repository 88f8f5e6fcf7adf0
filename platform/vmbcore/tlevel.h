#pragma once
// A level: images under frame ids, kept in frame order, and a palette.
#include <map>
#include <string>
#include <vector>

#include "tfilepath.h"
#include "timage.h"

class TLevel : public TSmartObject {
public:
  using Table = std::map<TFrameId, TImageP>;

  TLevel();
  ~TLevel() override;

  const std::wstring &getName() const { return m_name; }
  void setName(const std::wstring &name) { m_name = name; }

  int getFrameCount() const { return int(m_table.size()); }
  // Frames in frame order. An entry may hold an empty image (a level read
  // for its frame list only).
  const Table &getTable() const { return m_table; }
  Table::const_iterator begin() const { return m_table.begin(); }
  Table::const_iterator end() const { return m_table.end(); }
  std::vector<TFrameId> getFrameIds() const;

  // The image under `fid`; empty when the level has no such frame.
  TImageP frame(const TFrameId &fid) const;
  // Adds or replaces a frame (an empty image keeps the frame id listed).
  void setFrame(const TFrameId &fid, const TImageP &image);
  void removeFrame(const TFrameId &fid) { m_table.erase(fid); }

  // The level's palette, shared; any reference-counted palette object (a
  // vector level holds a TVectorPalette: dynamic_cast it). May be null.
  TSmartObject *getPalette() const { return m_palette.getPointer(); }
  void setPalette(TSmartObject *palette) { m_palette = palette; }

private:
  std::wstring m_name;
  Table m_table;
  TSmartPointerT<TSmartObject> m_palette;
};

using TLevelP = TSmartPointerT<TLevel>;

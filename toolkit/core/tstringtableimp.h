#pragma once
// The string table's implementation: its text reader ("current.txt") and
// its cache ("current.dat"), open to tests and tools.
//
// current.dat, little-endian: the 8 bytes "stab.001"; the default font name
// (narrow string); its size (u16); the entry count N (u16); N entries in
// ascending key order, each: kind (u16, the number of texts stored: 1, 2 or
// 3), key (narrow), display text, second text when kind >= 2, third text
// when kind is 3 (wide strings); the trailer "90".
// Narrow string: byte length L (u16), the bytes, then "_" up to a multiple
// of four when L is not one. Wide string: unit count C (u16), C UTF-16LE
// units. No string is longer than 1204 units (bytes with their padding, or
// 16-bit units).
#include <map>
#include <string>
#include <vector>

#include "tstringtable.h"

class TFilePath;

class TStringTableImp final : public TStringTable {
public:
  static constexpr int maxStringUnits = 1204;

  const StringTableItem *getItem(const std::string &key) const override;
  Font getDefaultFont() const override;

  // Loads the table from a "languages" folder: the cache when it exists;
  // else the text file, and then the cache is written when the text file
  // was read whole.
  void load(const TFilePath &folder);
  // Reads the text file into the table. A failure is shown under "Error
  // loading %1 : %2"; the entries read before it stay. False on failure.
  bool loadText(const TFilePath &path);
  // Reads the cache into the table; a damaged or short file ends reading
  // silently, keeping the entries read so far. False when the file cannot
  // be opened.
  bool loadCache(const TFilePath &path);
  // The same from the cache's bytes.
  void loadCacheBytes(const std::vector<unsigned char> &bytes);
  // Writes the cache (to a temporary file renamed over the target). A
  // failure is shown under "Unable to save StringTable file: ".
  bool saveCache(const TFilePath &path) const;

  // Makes the next TStringTable::instance() load the table again, from the
  // root named then (tests that each bring their own root). Entries handed
  // out before stay valid.
  static void reload();

  bool m_loaded = false;
  std::map<std::string, StringTableItem> m_table;
  std::string m_defaultFontName;
  int m_defaultFontSize = 0;
};

#pragma once
// The string table: every text the user sees is a key translated here.
// It is read from root/"languages"/"current.txt" (tagged text) and cached in
// "current.dat" beside it, which is read instead whenever it exists.
#include <string>

class TFilePath;

class StringTableItem {
public:
  std::wstring m_text;        // the display text
  std::wstring m_secondText;  // the first help text
  std::wstring m_thirdText;   // the second help text
};

class TStringTable {
public:
  struct Font {
    std::string m_name;
    int m_size = 0;
  };

  // The one table, loaded on the first call (a failed load is not retried).
  static const TStringTable *instance();
  // The key's display text, or the key itself when it is not in the table.
  static std::wstring translate(const std::string &key);

  // The key's entry (valid as long as the program runs), or null.
  virtual const StringTableItem *getItem(const std::string &key) const = 0;
  // The default font of the user interface (name empty, size 0 when none).
  virtual Font getDefaultFont() const = 0;
  virtual ~TStringTable() = default;
};


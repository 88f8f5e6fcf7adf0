/*
 * Translates text keys into display strings through one table that is loaded on first use. Loading
 * takes either the tagged text file or a binary cache; a text file read to its end is written out
 * again as the cache, so the byte layouts of Writer and Reader have to stay in step. Lookups reach
 * the table through instance(), and the pointers they hand out refer to entries inside it. For
 * that reason a reload sets the old table aside instead of deleting it.
 */
#include "tstringtable.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "tenv.h"
#include "texception.h"
#include "tfilepath.h"
#include "tfilestatus.h"
#include "tistream.h"
#include "tmessage.h"
#include "tstringtableimp.h"
#include "tutf16.h"

namespace {

// Null means that the next instance() call has to build and load a table.
TStringTableImp *g_table = nullptr;
// Tables replaced by a reload: their entries may still be in use.
std::vector<std::unique_ptr<TStringTableImp>> g_replaced;

// Thrown and caught inside loadText(), so that format errors end in the same message as a
// TException.
struct Failure {
  std::string message;
};

using qesk::fromUtf16;
using qesk::toUtf16;

class Writer {
public:
  std::string bytes;
  void u16(unsigned v) {
    bytes += char(v & 0xFF);
    bytes += char(v >> 8 & 0xFF);
  }
  // The limit of 1204 is a multiple of four, so padding cannot carry a string past the length
  // Reader accepts. A 5-byte string is stored as the length 5, its bytes and three underscores.
  void narrow(std::string s) {
    if (s.size() > size_t(TStringTableImp::maxStringUnits)) s.resize(TStringTableImp::maxStringUnits);
    u16(unsigned(s.size()));
    bytes += s;
    if (s.size() % 4) bytes.append(4 - s.size() % 4, '_');
  }
  void wide(const std::wstring &w) {
    std::u16string s = toUtf16(w);
    if (s.size() > size_t(TStringTableImp::maxStringUnits)) {
      size_t n = TStringTableImp::maxStringUnits;
      if (s[n - 1] >= 0xD800 && s[n - 1] < 0xDC00) --n;  // keep pairs whole
      s.resize(n);
    }
    u16(unsigned(s.size()));
    for (char16_t c : s) u16(c);
  }
};

// Refers to the caller's bytes, which must outlive it. Each read checks the remaining length
// before moving m_at, so m_at never passes the end and size() - m_at cannot wrap around.
class Reader {
public:
  explicit Reader(const std::vector<unsigned char> &b) : m_bytes(b) {}
  bool skip(size_t n) {
    if (m_bytes.size() - m_at < n) return false;
    m_at += n;
    return true;
  }
  bool u16(unsigned &v) {
    if (m_bytes.size() - m_at < 2) return false;
    v = unsigned(m_bytes[m_at]) | unsigned(m_bytes[m_at + 1]) << 8;
    m_at += 2;
    return true;
  }
  bool narrow(std::string &s) {
    unsigned length;
    if (!u16(length)) return false;
    // The stored length leaves out the padding: a length of 5 takes 8 bytes here, and the next
    // field starts after them.
    size_t padded = length % 4 ? length + 4 - length % 4 : length;
    if (padded > size_t(TStringTableImp::maxStringUnits) || m_bytes.size() - m_at < padded) return false;
    s.assign(reinterpret_cast<const char *>(&m_bytes[m_at]), length);
    m_at += padded;
    return true;
  }
  // On failure w keeps its former value, since it is assigned only after the bounds checks.
  bool wide(std::wstring &w) {
    unsigned count;
    if (!u16(count) || count > unsigned(TStringTableImp::maxStringUnits)) return false;
    if (m_bytes.size() - m_at < size_t(count) * 2) return false;
    std::u16string s;
    for (unsigned i = 0; i < count; ++i, m_at += 2)
      s += char16_t(unsigned(m_bytes[m_at]) | unsigned(m_bytes[m_at + 1]) << 8);
    w = fromUtf16(s);
    return true;
  }

private:
  const std::vector<unsigned char> &m_bytes;
  size_t m_at = 0;
};

}  // namespace

const TStringTable *TStringTable::instance() {
  if (!g_table) {
    g_table = new TStringTableImp();
    g_table->m_loaded = true;  // before loading: a failed load is not retried
    try {
      g_table->load(TEnv::getRootDir() + "languages");
    } catch (const TException &) {
      // No root folder: start-up has said so already; keys show as themselves.
    }
  }
  return g_table;
}

// Ownership moves to g_replaced, which keeps the old entries alive for callers that still hold
// pointers to them.
void TStringTableImp::reload() {
  if (g_table) g_replaced.emplace_back(g_table);
  g_table = nullptr;
}

// Only a missing key falls back to the key itself; an entry whose text is empty gives an empty
// string.
std::wstring TStringTable::translate(const std::string &key) {
  const StringTableItem *item = instance()->getItem(key);
  return item ? item->m_text : toWideString(key);
}

const StringTableItem *TStringTableImp::getItem(const std::string &key) const {
  auto it = m_table.find(key);
  return it == m_table.end() ? nullptr : &it->second;
}

TStringTable::Font TStringTableImp::getDefaultFont() const {
  Font font;
  font.m_name = m_defaultFontName;
  font.m_size = m_defaultFontSize;
  return font;
}

void TStringTableImp::load(const TFilePath &folder) {
  TFilePath cache = folder + "current.dat";
  TFilePath text = folder + "current.txt";
  TFileStatus cacheStatus(cache), textStatus(text);
  // A text edited (or updated) after the cache was made wins over it.
  bool stale = textStatus.doesExist() &&
               textStatus.getLastModificationTime() > cacheStatus.getLastModificationTime();
  // Equal times count as fresh: only a strictly later text makes the cache stale.
  if (cacheStatus.doesExist() && !stale) {
    loadCache(cache);
    return;
  }
  // A partly read table is not cached, as that cache would be newer than the text and hide the
  // remaining entries on later starts.
  if (loadText(text)) saveCache(cache);
}

bool TStringTableImp::loadText(const TFilePath &path) {
  try {
    if (!TFileStatus(path).doesExist()) throw Failure{"file not found"};
    TIStream is(path);
    if (!is) throw Failure{"can't read string table "};
    std::string tag;
    if (!is.matchTag(tag) || tag != "stringtable") throw Failure{"not a string table file"};
    while (!is.matchEndTag()) {
      if (!is.matchTag(tag)) throw Failure{"expected tag"};
      if (tag == "item") {
        std::string key, texts[3];
        is >> key >> texts[0];
        // An item has one to three texts. With two, the loop's matchEndTag() consumes the end tag
        // while count is 2. With three, the loop stops on count before looking for the tag, so the
        // check below must consume it.
        int count = 1;
        while (count < 3 && !is.matchEndTag()) is >> texts[count++];
        if (count == 3 && !is.matchEndTag()) throw Failure{"Expected end tag"};
        // A repeated key replaces the earlier entry whole, because texts that were not given are
        // empty strings.
        StringTableItem &item = m_table[key];
        item.m_text = toWideString(texts[0]);
        item.m_secondText = toWideString(texts[1]);
        item.m_thirdText = toWideString(texts[2]);
      } else if (tag == "defaultFont") {
        std::string name;
        int size = 0;
        is >> name >> size;
        if (!is.matchEndTag()) throw Failure{"Expected end tag"};
        m_defaultFontName = name;
        m_defaultFontSize = size;
      } else {
        throw Failure{"unexpected tag /" + tag + "/"};
      }
    }
    return true;
  } catch (const Failure &f) {
    TMessage::error("Error loading %1 : %2", TMessage::ArgList(path, f.message));
  } catch (const TException &e) {
    TMessage::error("Error loading %1 : %2", TMessage::ArgList(path, e.getMessage()));
  }
  return false;
}

bool TStringTableImp::loadCache(const TFilePath &path) {
  std::ifstream in(path.getString(), std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  loadCacheBytes(bytes);
  return true;
}

void TStringTableImp::loadCacheBytes(const std::vector<unsigned char> &bytes) {
  Reader r(bytes);
  std::string fontName;
  unsigned fontSize = 0, count = 0;
  if (!r.skip(8) || !r.narrow(fontName) || !r.u16(fontSize)) return;
  m_defaultFontName = fontName;
  m_defaultFontSize = int(fontSize);
  if (!r.u16(count)) return;
  for (unsigned i = 0; i < count; ++i) {
    unsigned kind = 0;
    std::string key;
    if (!r.u16(kind) || !r.narrow(key)) return;
    // The entry is created before its texts are read, so bytes that end inside it leave the key
    // with what was read up to there.
    StringTableItem &item = m_table[key];
    if (!r.wide(item.m_text)) return;
    if (kind >= 2 && !r.wide(item.m_secondText)) return;
    if (kind == 3 && !r.wide(item.m_thirdText)) return;
  }
  r.skip(2);
}

bool TStringTableImp::saveCache(const TFilePath &path) const {
  Writer w;
  w.bytes = "stab.001";
  w.narrow(m_defaultFontName);
  w.u16(unsigned(m_defaultFontSize) & 0xFFFF);
  // The count field has 16 bits, so at most 65535 entries are stored. The loop below stops at the
  // same number to keep field and contents in agreement.
  size_t count = std::min<size_t>(m_table.size(), 0xFFFF);
  w.u16(unsigned(count));
  size_t written = 0;
  for (auto it = m_table.begin(); it != m_table.end() && written < count; ++it, ++written) {
    const StringTableItem &item = it->second;
    // A third text gives kind 3 even when the second is empty; the empty one is then written with
    // a count of zero, so the reader still finds the third in its place.
    unsigned kind = !item.m_thirdText.empty() ? 3 : item.m_secondText.empty() ? 1 : 2;
    w.u16(kind);
    w.narrow(it->first);
    w.wide(item.m_text);
    if (kind >= 2) w.wide(item.m_secondText);
    if (kind == 3) w.wide(item.m_thirdText);
  }
  w.bytes += "90";
  // The target is touched only by the final rename, so a failed write leaves the previous cache as
  // it was.
  std::string target = path.getString();
  std::string temporary = target + ".tmp";
  bool ok = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(w.bytes.data(), std::streamsize(w.bytes.size()));
      // Closing flushes the buffered bytes, so a write that fails only then still shows in the
      // stream state tested next.
      out.close();
      ok = bool(out);
    }
  }
  if (ok) ok = std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    std::remove(temporary.c_str());
    TMessage::error("Unable to save StringTable file: ", TMessage::ArgList(path));
  }
  return ok;
}

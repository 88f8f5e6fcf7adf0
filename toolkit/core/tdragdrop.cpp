/*
 * Stores a drag payload as byte blocks keyed by clipboard format number. The constructors and
 * setBlock write an object's own blocks, and getFormats, getBlock and decode read those same
 * blocks. getDataTypes and the getData overloads instead read the blocks of another object,
 * attached by wrapping. File lists go through one parser, whether they end as UTF-8 strings or as
 * TFilePath values.
 */
#include "tdragdrop.h"

#include <cstring>
#include <new>

#include "tutf16.h"

class TDataObject::Imp {
public:
  struct Block {
    unsigned format;
    std::vector<unsigned char> bytes;
  };
  std::vector<Block> m_blocks;
  // Borrowed, not owned: the received object has to outlive the wrapper.
  const Imp *m_foreign = nullptr;  // what the reading operations read

  // Keeps at most one block per format. A replaced block stays at its old position, so getFormats
  // gives the order of first insertion.
  void set(unsigned format, std::vector<unsigned char> bytes) {
    for (Block &b : m_blocks)
      if (b.format == format) {
        b.bytes = std::move(bytes);
        return;
      }
    m_blocks.push_back({format, std::move(bytes)});
  }
  const std::vector<unsigned char> *get(unsigned format) const {
    for (const Block &b : m_blocks)
      if (b.format == format) return &b.bytes;
    return nullptr;
  }
  const Imp &foreign() const {
    if (!m_foreign) throw TDragDropExpt();
    return *m_foreign;
  }
};

namespace {

const size_t kDropFilesHeader = 20;
const size_t kMaxPathCharacters = 4095;

TDataObject::Imp *makeImp() {
  auto *imp = new (std::nothrow) TDataObject::Imp;
  if (!imp) throw TOutOfMemory();
  return imp;
}

// Low byte first, then a two-byte zero: "A" becomes 41 00 00 00.
void appendUtf16(std::vector<unsigned char> &out, const std::wstring &text) {
  for (char16_t c : qesk::toUtf16(text)) {
    out.push_back(static_cast<unsigned char>(c & 0xFF));
    out.push_back(static_cast<unsigned char>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

std::vector<unsigned char> dropFilesHeader(bool wide) {
  std::vector<unsigned char> block(kDropFilesHeader, 0);
  // The offset is a 32-bit little-endian number; 20 fits its lowest byte and the other three stay
  // zero. The wide flag at 16 works the same way.
  block[0] = kDropFilesHeader;  // offset of the names
  block[16] = wide ? 1 : 0;
  return block;
}

// The caller ensures that at + 3 lies inside the block. Assembling the value by shifts gives the
// same result on any host byte order.
uint32_t readU32(const std::vector<unsigned char> &b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The paths of a DROPFILES block; overlong ones are skipped.
std::vector<std::wstring> pathsOf(const std::vector<unsigned char> &b) {
  std::vector<std::wstring> paths;
  // Guarantees that both header reads are in range; the later one touches bytes 16 to 19.
  if (b.size() < kDropFilesHeader) return paths;
  size_t at = readU32(b, 0);
  bool wide = readU32(b, 16) != 0;
  // A smaller offset would read the header as names. One past the end of the block needs no test,
  // as the loop then never starts.
  if (at < kDropFilesHeader) return paths;
  while (at < b.size()) {
    if (wide) {
      std::u16string units;
      // Needs a whole pair, so an odd last byte is ignored: units stays empty and the outer loop
      // ends.
      while (at + 1 < b.size()) {
        char16_t c = char16_t(b[at] | b[at + 1] << 8);
        at += 2;
        if (!c) break;
        units += c;
      }
      if (units.empty()) break;
      // The limit counts UTF-16 units here, but wide characters after conversion in the 8-bit
      // branch.
      if (units.size() <= kMaxPathCharacters) paths.push_back(qesk::fromUtf16(units));
    } else {
      std::string bytes;
      while (at < b.size() && b[at]) bytes += char(b[at++]);
      // Steps over the zero. Without a final zero this goes one past the end, which the outer
      // condition catches.
      ++at;
      if (bytes.empty()) break;
      std::wstring path = toWidePath(bytes);
      if (path.size() <= kMaxPathCharacters) paths.push_back(path);
    }
  }
  return paths;
}

// Zero means no such kind. Wide text has no DataType, so it cannot be asked for this way.
unsigned formatOf(TDataObject::DataType type) {
  switch (type) {
  case TDataObject::Text: return TDataObject::CfText;
  case TDataObject::FileList: return TDataObject::CfHdrop;
  case TDataObject::Bitmap: return TDataObject::CfBitmap;
  default: return 0;
  }
}

}  // namespace

TDataObject::TDataObject() : m_imp(makeImp()) {}

TDataObject::TDataObject(const std::string &text) : m_imp(makeImp()) {
  std::vector<unsigned char> block(text.begin(), text.end());
  block.push_back(0);
  m_imp->set(CfText, std::move(block));
}

TDataObject::TDataObject(const std::wstring &text) : m_imp(makeImp()) {
  std::vector<unsigned char> block;
  appendUtf16(block, text);
  m_imp->set(CfUnicodeText, std::move(block));
}

TDataObject::TDataObject(const std::vector<std::string> &paths) : m_imp(makeImp()) {
  std::vector<unsigned char> block = dropFilesHeader(false);
  for (const std::string &p : paths) {
    block.insert(block.end(), p.begin(), p.end());
    block.push_back(0);
  }
  // An empty name ends the list. With no paths the block is 21 bytes and parses to nothing.
  block.push_back(0);
  m_imp->set(CfHdrop, std::move(block));
}

TDataObject::TDataObject(const std::vector<std::wstring> &paths) : m_imp(makeImp()) {
  std::vector<unsigned char> block = dropFilesHeader(true);
  for (const std::wstring &p : paths) appendUtf16(block, p);
  block.push_back(0);
  block.push_back(0);
  m_imp->set(CfHdrop, std::move(block));
}

TDataObject::TDataObject(DataType type, const void *bytes, size_t count) : m_imp(makeImp()) {
  unsigned format = formatOf(type);
  if (!format) {
    // The destructor does not run when a constructor throws, so the Imp is freed here.
    delete m_imp;
    throw TInitFailed();
  }
  const auto *p = static_cast<const unsigned char *>(bytes);
  // Null bytes give an empty block whatever the count says.
  m_imp->set(format, std::vector<unsigned char>(p, p + (p ? count : 0)));
}

TDataObject::~TDataObject() { delete m_imp; }

// The source is left without an Imp; after this it may only be destroyed or assigned to.
TDataObject::TDataObject(TDataObject &&other) noexcept : m_imp(other.m_imp) { other.m_imp = nullptr; }

TDataObject &TDataObject::operator=(TDataObject &&other) noexcept {
  // The old Imp passes to the other object and is deleted with it.
  std::swap(m_imp, other.m_imp);
  return *this;
}

TDataObject TDataObject::wrapping(const TDataObject &received) {
  // The wrapper has no blocks of its own, so getFormats on it is empty and decode gives null.
  TDataObject wrapper;
  wrapper.m_imp->m_foreign = received.m_imp;
  return wrapper;
}

bool TDataObject::getDataTypes(std::vector<DataType> &types) const {
  const Imp &f = m_imp->foreign();
  types.clear();
  // Wide text is passed over: an object offering nothing else gives an empty list and still true.
  for (const Imp::Block &b : f.m_blocks) {
    if (b.format == CfText) types.push_back(Text);
    else if (b.format == CfBitmap) types.push_back(Bitmap);
    else if (b.format == CfHdrop) types.push_back(FileList);
  }
  return true;
}

bool TDataObject::getData(std::vector<std::string> &paths) const {
  const std::vector<unsigned char> *block = m_imp->foreign().get(CfHdrop);
  if (!block) return false;
  for (const std::wstring &p : pathsOf(*block)) paths.push_back(toUtf8String(p));
  return true;
}

bool TDataObject::getData(std::string &text) const {
  const std::vector<unsigned char> *block = m_imp->foreign().get(CfText);
  if (!block) return false;
  text.clear();
  for (unsigned char c : *block) {
    if (!c) break;
    text += char(c);
  }
  return true;
}

bool TDataObject::getData(DataType type, unsigned char *&bytes, size_t &count) const {
  const Imp &f = m_imp->foreign();
  // Reset before the block is looked up, so a false answer leaves null and 0.
  bytes = nullptr;
  count = 0;
  unsigned format = formatOf(type);
  const std::vector<unsigned char> *block = format ? f.get(format) : nullptr;
  if (!block || block->empty()) return false;
  bytes = new (std::nothrow) unsigned char[block->size()];
  if (!bytes) throw TOutOfMemory();
  std::memcpy(bytes, block->data(), block->size());
  count = block->size();
  return true;
}

std::vector<unsigned> TDataObject::getFormats() const {
  std::vector<unsigned> formats;
  for (const Imp::Block &b : m_imp->m_blocks) formats.push_back(b.format);
  return formats;
}

const std::vector<unsigned char> *TDataObject::getBlock(unsigned format) const {
  return m_imp->get(format);
}

void TDataObject::setBlock(unsigned format, const std::vector<unsigned char> &bytes) {
  m_imp->set(format, bytes);
}

TDataP TDataObject::decode() const {
  if (const std::vector<unsigned char> *block = m_imp->get(CfHdrop)) {
    std::vector<TFilePath> paths;
    for (const std::wstring &p : pathsOf(*block)) paths.push_back(TFilePath(p));
    // A list whose paths were all skipped does not end the search; the text blocks are tried next.
    if (!paths.empty()) return TDataP(new TFilePathListData(paths));
  }
  if (const std::vector<unsigned char> *block = m_imp->get(CfText)) {
    std::string text;
    for (unsigned char c : *block) {
      if (!c) break;
      text += char(c);
    }
    return TDataP(new TTextData(text));
  }
  if (const std::vector<unsigned char> *block = m_imp->get(CfUnicodeText)) {
    std::u16string units;
    // Reads byte pairs up to the first zero unit: 41 00 00 00 gives "A".
    for (size_t i = 0; i + 1 < block->size(); i += 2) {
      char16_t c = char16_t((*block)[i] | (*block)[i + 1] << 8);
      if (!c) break;
      units += c;
    }
    return TDataP(new TTextData(qesk::fromUtf16(units)));
  }
  return TDataP();
}

bool TDragDropListener::onDragEnter(const Event &) { return false; }
bool TDragDropListener::onDragOver(const Event &) { return false; }
bool TDragDropListener::onDragDrop(const Event &) { return false; }
void TDragDropListener::onDragLeave() {}

/*
 * Reads a Windows program file held in memory into a three-level resource tree (type, name,
 * language), lets callers change the tree, and writes a new file image around it. Parsing waits
 * until the resources are first needed: Layout checks the headers, then ResourceReader walks the
 * tree with bounds checks. Updates touch only the tree, while the original image stays as it was
 * read. end() copies that image, has buildSection lay the tree out for its final address, then
 * patches the headers. The checksum has to come last because it covers the other bytes.
 */
#include "tresourceupdater.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "texception.h"
#include "tsafefile.h"

namespace {

// Indexes into the optional header's table of data directories, where each entry takes 8 bytes: an
// address, then a size.
constexpr int ResourceDirectory = 2;
constexpr int CertificateDirectory = 4;
// In an entry's target this bit marks a subdirectory; in its id field it marks the offset of a
// name string. The other 31 bits are the offset.
constexpr uint32_t SubdirectoryBit = 0x80000000u;
constexpr size_t MaxSections = 96;
// More resources than any program holds: directories that share
// subdirectories could otherwise describe billions.
constexpr size_t MaxResources = 65536;

// Being noreturn, it lets callers use a pointer or an index right after the check that guards it.
[[noreturn]] void damaged(const char *what) {
  throw TException(std::string("Damaged program file: ") + what);
}

// The position is compared with the size before subtracting, so a huge offset taken from the file
// can't wrap around and pass.
uint16_t get16(const std::vector<uint8_t> &b, size_t at) {
  if (at > b.size() || b.size() - at < 2) damaged("truncated");
  return uint16_t(b[at] | b[at + 1] << 8);
}
uint32_t get32(const std::vector<uint8_t> &b, size_t at) {
  if (at > b.size() || b.size() - at < 4) damaged("truncated");
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
// Unlike the getters, the two writers check no bounds: the caller must already have sized the
// buffer or validated the offset.
void put16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Works in 64 bits so that rounding up an address near 4 GiB doesn't wrap. `a` must not be zero.
// For example 0x201 aligned to 0x200 gives 0x400, and 0x200 stays as it is.
uint64_t alignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }
// Zero is refused too, which matters because alignUp divides by the alignments checked here.
bool powerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

struct Section {
  size_t header;  // offset of its header
  uint32_t va, virtualSize, rawSize, rawPointer;
  // Takes the larger of the two sizes, since either may exceed the other, and adds in 64 bits so
  // that the end can't wrap below the start.
  uint64_t virtualEnd() const { return uint64_t(va) + std::max(virtualSize, rawSize); }
};

// The headers of a program file, checked.
struct Layout {
  size_t optional = 0, optionalSize = 0, directories = 0, sectionTable = 0;
  uint32_t directoryCount = 0, fileAlignment = 0, sectionAlignment = 0, headersSize = 0;
  std::vector<Section> sections;

  // Throws unless the headers are usable, so later code can index the header fields, the first
  // five data directories and each section's bytes without checking again.
  explicit Layout(const std::vector<uint8_t> &b) {
    if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z') damaged("no program header");
    size_t pe = get32(b, 0x3c);
    if (pe > b.size() || b.size() - pe < 24 || std::memcmp(&b[pe], "PE\0\0", 4) != 0)
      damaged("no PE header");
    size_t count = get16(b, pe + 6);
    optionalSize = get16(b, pe + 20);
    optional = pe + 24;
    uint16_t magic = get16(b, optional);
    // The fixed part of the optional header is 96 bytes in 32-bit programs and 112 in 64-bit ones.
    // The directory count is its last 4 bytes and the directories follow it.
    size_t base = magic == 0x10b ? 96 : magic == 0x20b ? 112 : 0;
    if (!base) damaged("unknown optional header");
    if (optionalSize < base || b.size() - optional < optionalSize) damaged("truncated");
    directoryCount = get32(b, optional + base - 4);
    directories = optional + base;
    // The certificate entry has to exist as well as the resource one, because end() clears it: a
    // count of 4 is refused and 5 is the least accepted. The entries must also fit in the declared
    // optional header.
    if (directoryCount <= CertificateDirectory ||
        uint64_t(directoryCount) * 8 > optionalSize - base)
      damaged("no resource directory entry");
    sectionAlignment = get32(b, optional + 32);
    fileAlignment = get32(b, optional + 36);
    headersSize = get32(b, optional + 60);
    if (!powerOfTwo(fileAlignment) || !powerOfTwo(sectionAlignment) ||
        fileAlignment > 0x10000 || sectionAlignment < fileAlignment)
      damaged("bad alignment");
    if (count > MaxSections) damaged("too many sections");
    sectionTable = optional + optionalSize;
    // Dividing the remaining bytes by the 40 bytes of a section header avoids computing an end
    // that could lie past the file.
    if (b.size() < sectionTable || (b.size() - sectionTable) / 40 < count) damaged("truncated");
    for (size_t i = 0; i < count; ++i) {
      size_t h = sectionTable + 40 * i;
      // The address is stored after the virtual size in the file but comes first in Section, hence
      // the reads at 12 and then 8.
      Section s{h, get32(b, h + 12), get32(b, h + 8), get32(b, h + 16), get32(b, h + 20)};
      // A section without raw bytes may carry any file pointer, so only those with some are
      // checked.
      if (s.rawSize && uint64_t(s.rawPointer) + s.rawSize > b.size()) damaged("section past the end");
      if (s.virtualEnd() > 0xffffffffu) damaged("section past the address space");
      sections.push_back(s);
    }
    // An address in two sections would be read from one and written to the
    // other (a section of no size holds none).
    for (size_t i = 0; i < sections.size(); ++i)
      for (size_t j = 0; j < i; ++j) {
        // Ranges are half-open, so neighbours may touch: 0x1000 to 0x2000 and 0x2000 to 0x3000
        // pass. The inner `b` is a section here and hides the file's bytes.
        const Section &a = sections[i], &b = sections[j];
        if (a.va < b.virtualEnd() && b.va < a.virtualEnd() && a.va < a.virtualEnd() && b.va < b.virtualEnd())
          damaged("sections overlap");
      }
  }

  // The section holding the address, or null.
  const Section *sectionOf(uint32_t rva) const {
    // The match may lie past the section's raw bytes when its virtual size is larger, so callers
    // compare with rawSize before reading the file. The pointer lives as long as the Layout.
    for (const Section &s : sections)
      if (rva >= s.va && rva < s.virtualEnd()) return &s;
    return nullptr;
  }
};

// Reads the resource tree of a section, bounds-checked.
class ResourceReader {
public:
  using Tree = std::map<TResourceUpdater::Id,
                        std::map<TResourceUpdater::Id, std::map<uint16_t, TResourceUpdater::Data>>>;

  // `rva` must lie in `s`. The tree is then limited to the raw bytes from there to the section's
  // end: with va 0x2000, raw data at 0x400 of 0x200 bytes and rva 0x2010, m_start is 0x410 and
  // m_size 0x1f0.
  ResourceReader(const std::vector<uint8_t> &b, const Section &s, uint32_t rva) : m_b(b), m_rva(rva) {
    size_t inSection = rva - s.va;
    if (inSection >= s.rawSize) damaged("resources past their section");
    m_start = s.rawPointer + inSection;
    m_size = s.rawSize - inSection;
  }

  void read(const Layout &layout, Tree &tree) {
    m_layout = &layout;
    // A type or name is added to the tree only once a language under it is reached, so empty
    // directories are dropped. If the same three ids occur twice, the later one wins.
    for (auto &[type, typeOffset] : entries(0, true))
      for (auto &[name, nameOffset] : entries(typeOffset, true))
        for (auto &[language, dataOffset] : entries(nameOffset, false)) {
          // Counts visits rather than distinct entries, so a subdirectory shared by several
          // parents counts each time it is walked.
          if (++m_count > MaxResources) damaged("too many resources");
          tree[type][name][language.number] = data(dataOffset);
        }
  }

private:
  // A directory's entries: id and the offset of what each points to.
  std::vector<std::pair<TResourceUpdater::Id, uint32_t>> entries(uint32_t at, bool subdirectories) {
    if (uint64_t(at) + 16 > m_size) damaged("resource directory past the end");
    // The header holds the number of named entries and of numbered ones. Both kinds have the same
    // 8-byte form, so one loop reads them all.
    size_t count = size_t(get16(m_b, m_start + at + 12)) + get16(m_b, m_start + at + 14);
    if ((m_size - at - 16) / 8 < count) damaged("resource directory past the end");
    std::vector<std::pair<TResourceUpdater::Id, uint32_t>> result;
    for (size_t i = 0; i < count; ++i) {
      size_t e = m_start + at + 16 + 8 * i;
      uint32_t name = get32(m_b, e), target = get32(m_b, e + 4);
      // Levels are fixed (type, name, language), so a directory pointing back
      // at one above it is refused here rather than followed.
      if (bool(target & SubdirectoryBit) != subdirectories) damaged("resource directory out of place");
      TResourceUpdater::Id id;
      // Name offsets, like directory offsets, are counted from the root of the tree and not from
      // the current directory.
      if (name & SubdirectoryBit) id.name = string(name & ~SubdirectoryBit);
      else id.number = uint16_t(name);
      result.emplace_back(id, target & ~SubdirectoryBit);
    }
    return result;
  }

  std::u16string string(uint32_t at) {
    if (uint64_t(at) + 2 > m_size) damaged("resource name past the end");
    // The length counts UTF-16 units, not bytes: a name of 3 units takes 2 + 6 = 8 bytes. No
    // terminator is read.
    size_t length = get16(m_b, m_start + at);
    if ((m_size - at - 2) / 2 < length) damaged("resource name past the end");
    std::u16string text;
    for (size_t i = 0; i < length; ++i) text += char16_t(get16(m_b, m_start + at + 2 + 2 * i));
    return text;
  }

  TResourceUpdater::Data data(uint32_t at) {
    if (uint64_t(at) + 16 > m_size) damaged("resource entry past the end");
    // Unlike the offsets above, this is an address in the loaded image, so the data may lie in
    // another section than the tree.
    uint32_t rva = get32(m_b, m_start + at), size = get32(m_b, m_start + at + 4);
    TResourceUpdater::Data d;
    d.codePage = get32(m_b, m_start + at + 8);
    // An empty resource is kept with its code page, and its address is not looked at.
    if (!size) return d;
    const Section *s = m_layout->sectionOf(rva);
    // The bytes must exist in the file, so the limit is rawSize. The middle test comes before the
    // last so that its subtraction can't wrap.
    if (!s || rva - s->va >= s->rawSize || s->rawSize - (rva - s->va) < size)
      damaged("resource data past its section");
    size_t from = s->rawPointer + (rva - s->va);
    d.bytes.assign(m_b.begin() + from, m_b.begin() + from + size);
    return d;
  }

  const std::vector<uint8_t> &m_b;
  const Layout *m_layout = nullptr;
  uint32_t m_rva;
  size_t m_start = 0, m_size = 0, m_count = 0;
};

// Lays out a resource section at `rva`: every directory, then the data
// entries, the names, and the data, each datum on an 8-byte boundary.
std::vector<uint8_t> buildSection(const ResourceReader::Tree &tree, uint32_t rva) {
  using Id = TResourceUpdater::Id;
  // A first pass measures the four areas so that the buffer is allocated once. One numbered type,
  // name and language with 5 bytes of data needs 3 * 24 = 72 bytes of directories, 16 of entries,
  // none of names and 8 of data, 96 in all. An empty tree still gets a 16-byte root directory.
  size_t directories = 16 + 8 * tree.size(), entries = 0, names = 0, data = 0;
  auto nameSize = [](const Id &id) { return id.isName() ? 2 + 2 * id.name.size() : 0; };
  for (auto &[type, byName] : tree) {
    names += nameSize(type);
    directories += 16 + 8 * byName.size();
    for (auto &[name, byLanguage] : byName) {
      names += nameSize(name);
      directories += 16 + 8 * byLanguage.size();
      for (auto &[language, d] : byLanguage) entries += 16, data += alignUp(d.bytes.size(), 8);
    }
  }
  size_t entryAt = directories, nameAt = entryAt + entries, dataAt = alignUp(nameAt + names, 8);
  // Besides bounding the size, this keeps offsets under 31 bits, so SubdirectoryBit stays free to
  // be set on them.
  if (dataAt + data > 0x7fffffff) throw TException("Resources too large");
  std::vector<uint8_t> out(dataAt + data, 0);
  // The next free directory position. With entryAt, nameAt and dataAt it forms four cursors that
  // must advance by just what was measured above.
  size_t dirAt = 0;

  // Returns what goes in an entry's id field: the number itself, or the flagged offset of the
  // string it writes. A name used in several places is written once for each, as the measuring
  // pass counted it.
  auto putName = [&](const Id &id) -> uint32_t {
    if (!id.isName()) return id.number;
    uint32_t at = uint32_t(nameAt);
    put16(out, nameAt, uint32_t(id.name.size()));
    for (size_t i = 0; i < id.name.size(); ++i) put16(out, nameAt + 2 + 2 * i, id.name[i]);
    nameAt += nameSize(id);
    return at | SubdirectoryBit;
  };
  // A directory header with its entries left to fill; returns where they go.
  auto putDirectory = [&](size_t count, size_t named) {
    size_t at = dirAt;
    put16(out, at + 12, uint32_t(named));
    put16(out, at + 14, uint32_t(count - named));
    dirAt += 16 + 8 * count;
    return at + 16;
  };
  // Entries are written in map order while the header only gives the two counts, so Id must sort
  // names before numbers for the split to be right.
  auto namedCount = [](const auto &map) {
    return size_t(std::count_if(map.begin(), map.end(), [](auto &p) { return p.first.isName(); }));
  };

  size_t typeEntries = putDirectory(tree.size(), namedCount(tree));
  // Breadth first: every type's directory, then every name's.
  std::vector<std::pair<size_t, const std::map<Id, std::map<uint16_t, TResourceUpdater::Data>> *>> level;
  for (auto &[type, byName] : tree) {
    put32(out, typeEntries, putName(type));
    // dirAt must be read before putDirectory moves it, as it is where the child is about to go.
    // With a single type the root fills bytes 0 to 23, so the child's offset is 24.
    put32(out, typeEntries + 4, uint32_t(dirAt) | SubdirectoryBit);
    typeEntries += 8;
    level.emplace_back(putDirectory(byName.size(), namedCount(byName)), &byName);
  }
  std::vector<std::pair<size_t, const std::map<uint16_t, TResourceUpdater::Data> *>> languages;
  for (auto &[at, byName] : level)
    for (auto &[name, byLanguage] : *byName) {
      put32(out, at, putName(name));
      put32(out, at + 4, uint32_t(dirAt) | SubdirectoryBit);
      // `at` refers to the pair kept in `level`, so this moves the write position to the
      // directory's next entry.
      at += 8;
      languages.emplace_back(putDirectory(byLanguage.size(), 0), &byLanguage);
    }
  for (auto &[at, byLanguage] : languages)
    for (auto &[language, d] : *byLanguage) {
      put32(out, at, language);
      put32(out, at + 4, uint32_t(entryAt));
      at += 8;
      // Data entries hold image addresses, hence the added rva: with rva 0x2000 and dataAt 0x58,
      // 0x2058 is written. The section is therefore valid only at the address it was built for.
      put32(out, entryAt, uint32_t(rva + dataAt));
      put32(out, entryAt + 4, uint32_t(d.bytes.size()));
      put32(out, entryAt + 8, d.codePage);
      entryAt += 16;
      std::copy(d.bytes.begin(), d.bytes.end(), out.begin() + dataAt);
      // The padding after each datum keeps the zeros the buffer was created with.
      dataAt += alignUp(d.bytes.size(), 8);
    }
  return out;
}

// The PE checksum: 16-bit one's-complement sum of the file with the checksum
// field left out, plus the file size.
uint32_t checksum(const std::vector<uint8_t> &b, size_t field) {
  uint64_t sum = 0;
  for (size_t i = 0; i < b.size(); i += 2) {
    // `i` takes even values, so the two halves of the field are skipped only when it starts at an
    // even offset.
    if (i == field || i == field + 2) continue;
    // An odd last byte is paired with a zero.
    sum += b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0);
    // Folds the carry back into the low 16 bits: 0xffff + 2 = 0x10001 becomes 2.
    sum = (sum & 0xffff) + (sum >> 16);
  }
  sum = (sum & 0xffff) + (sum >> 16);
  return uint32_t(sum + b.size());
}

}  // namespace

// Nothing is parsed yet, so a damaged image is reported by the first call that loads it.
TResourceUpdater::TResourceUpdater(std::vector<uint8_t> image) : m_image(std::move(image)) {}

TResourceUpdater TResourceUpdater::begin(const TFilePath &file) {
  std::ifstream in(file.getString(), std::ios::binary | std::ios::ate);
  // The stream was opened at its end, so the position is the size. A file that can't be opened
  // gives -1, and the size test below then throws.
  std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(size, 0)));
  in.seekg(0);
  if (size < 0 || !in.read(reinterpret_cast<char *>(bytes.data()), size))
    throw TException(L"Can't read " + file.getWideString());
  return TResourceUpdater(std::move(bytes));
}

void TResourceUpdater::load() {
  // The image is parsed once; loading again would put the file's resources back over the updated
  // ones.
  if (m_loaded) return;
  Layout layout(m_image);
  uint32_t rva = get32(m_image, layout.directories + 8 * ResourceDirectory);
  // A zero address means that the program has no resources, and the tree stays empty.
  if (rva) {
    const Section *s = layout.sectionOf(rva);
    if (!s) damaged("resources outside every section");
    ResourceReader(m_image, *s, rva).read(layout, m_resources);
  }
  // Set last, so after a failure the next call parses and throws again instead of showing a
  // half-read tree.
  m_loaded = true;
}

const std::map<TResourceUpdater::Id, std::map<TResourceUpdater::Id, std::map<uint16_t, TResourceUpdater::Data>>> &
TResourceUpdater::getResources() {
  // The reference is to the live tree, so later updates show through it.
  load();
  return m_resources;
}

std::optional<std::vector<uint8_t>> TResourceUpdater::getResource(const Id &type, const Id &name,
                                                                   uint16_t language) {
  load();
  // Uses find rather than [], which would add empty types and names that end() would then write
  // out as empty directories. An existing resource without bytes gives an empty vector, distinct
  // from nullopt.
  auto t = m_resources.find(type);
  if (t == m_resources.end()) return std::nullopt;
  auto n = t->second.find(name);
  if (n == t->second.end()) return std::nullopt;
  auto l = n->second.find(language);
  if (l == n->second.end()) return std::nullopt;
  return l->second.bytes;
}

void TResourceUpdater::update(const Id &type, const Id &name, uint16_t language,
                              std::vector<uint8_t> bytes) {
  // Loading must come first, or a later load would overwrite this change with the file's own
  // resource.
  load();
  // Replaces the whole datum, with the code page reset to 0. Empty `bytes` store an empty resource
  // and don't remove it.
  m_resources[type][name][language] = Data{std::move(bytes), 0};
}

std::vector<uint8_t> TResourceUpdater::end() {
  load();
  Layout layout(m_image);
  // Work is done on a copy, so end() can be called again after more updates.
  std::vector<uint8_t> b = m_image;
  size_t directory = layout.directories + 8 * ResourceDirectory;
  uint32_t oldRva = get32(b, directory);

  // The resource section is rebuilt where it lies when nothing follows it,
  // else added as a new last section.
  uint64_t lastVirtual = 0, lastRaw = 0;
  const Section *last = nullptr;
  for (const Section &s : layout.sections) {
    lastVirtual = std::max(lastVirtual, s.virtualEnd());
    lastRaw = std::max<uint64_t>(lastRaw, uint64_t(s.rawPointer) + s.rawSize);
    // The last section by address, which need not be the last in the table.
    if (!last || s.va > last->va) last = &s;
  }
  // Its bytes must also lie past the section table and every other section's
  // bytes, since everything from its start is rewritten.
  bool inPlace = oldRva && last && last->va == oldRva && last->rawSize &&
                 uint64_t(last->rawPointer) + last->rawSize == lastRaw &&
                 last->rawPointer >= layout.sectionTable + 40 * layout.sections.size() &&
                 std::all_of(layout.sections.begin(), layout.sections.end(), [&](const Section &s) {
                   return &s == last || !s.rawSize || uint64_t(s.rawPointer) + s.rawSize <= last->rawPointer;
                 });
  size_t header;
  uint32_t va, rawPointer;
  std::vector<uint8_t> overlay;
  if (inPlace) {
    header = last->header;
    va = last->va;
    rawPointer = last->rawPointer;
    // Whatever the file holds after its last section is set aside and put back after the rebuilt
    // one, whose size may differ.
    overlay.assign(b.begin() + lastRaw, b.end());
    b.resize(rawPointer);
  } else {
    header = layout.sectionTable + 40 * layout.sections.size();
    // The first byte of section data, which the added header must not reach. With the table at
    // 0x138 and two sections, the new header spans 0x188 to 0x1b0 and fits in headers of 0x200
    // bytes.
    uint64_t firstRaw = b.size();
    for (const Section &s : layout.sections)
      if (s.rawSize) firstRaw = std::min<uint64_t>(firstRaw, s.rawPointer);
    if (layout.sections.size() >= MaxSections || header + 40 > layout.headersSize || header + 40 > firstRaw)
      damaged("no room for a resource section");
    uint64_t v = alignUp(std::max<uint64_t>(lastVirtual, layout.headersSize), layout.sectionAlignment);
    if (v > 0xffff0000u) damaged("no room for a resource section");
    va = uint32_t(v);
    // The section goes after the whole file, trailing bytes included, so these stay where they are
    // and `overlay` stays empty. The former resource bytes remain too, but the directory no longer
    // points to them.
    uint64_t raw = alignUp(b.size(), layout.fileAlignment);
    if (raw > 0x7fffffffu) damaged("file too large");
    rawPointer = uint32_t(raw);
    b.resize(rawPointer, 0);
    // The room after the section table may hold other bytes, so the fields not set below are
    // cleared first.
    std::fill(b.begin() + header, b.begin() + header + 40, 0);
    std::memcpy(&b[header], ".rsrc", 5);
    put32(b, header + 36, 0x40000040);  // initialised data, readable
    // The file header starts 20 bytes before the optional one, and its section count is 2 bytes
    // in.
    put16(b, layout.optional - 20 + 2, uint32_t(layout.sections.size() + 1));
  }
  // Can't be built earlier, since its data entries depend on the final address.
  std::vector<uint8_t> section = buildSection(m_resources, va);
  uint64_t rawSize = alignUp(section.size(), layout.fileAlignment);
  if (uint64_t(va) + section.size() > 0xffffffffu || rawPointer + rawSize > 0x7fffffffu)
    throw TException("Resources too large");
  // Both branches left `b` exactly rawPointer bytes long, so appending puts the section where its
  // header will say.
  b.insert(b.end(), section.begin(), section.end());
  b.resize(rawPointer + rawSize, 0);
  b.insert(b.end(), overlay.begin(), overlay.end());

  // The virtual size is the exact one while the raw size is padded to the file alignment: 96 bytes
  // with an alignment of 0x200 give 96 and 0x200.
  put32(b, header + 8, uint32_t(section.size()));
  put32(b, header + 12, va);
  put32(b, header + 16, uint32_t(rawSize));
  put32(b, header + 20, rawPointer);
  put32(b, directory, va);
  put32(b, directory + 4, uint32_t(section.size()));
  // A signature no longer matches the file, and its offset may have moved.
  put32(b, layout.directories + 8 * CertificateDirectory, 0);
  put32(b, layout.directories + 8 * CertificateDirectory + 4, 0);
  // When rebuilding in place, the old extent of the resource section is left out here and in the
  // loop, so the image can shrink. An end at 0x3234 with a section alignment of 0x1000 gives an
  // image size of 0x4000.
  uint64_t imageEnd = std::max<uint64_t>(inPlace ? 0 : lastVirtual, uint64_t(va) + section.size());
  for (const Section &s : layout.sections)
    if (!inPlace || s.header != header) imageEnd = std::max(imageEnd, s.virtualEnd());
  put32(b, layout.optional + 56, uint32_t(alignUp(imageEnd, layout.sectionAlignment)));
  put32(b, layout.optional + 64, checksum(b, layout.optional + 64));
  return b;
}

void TResourceUpdater::end(const TFilePath &target) {
  // The image is complete before saving starts, so resources that can't be laid out throw without
  // touching the target.
  std::vector<uint8_t> bytes = end();
  TSaveFile::save(target, bytes.data(), bytes.size());
}

// Makes a minimal 32-bit program of three 0x200-byte blocks: headers, code and an empty resource
// section. That section comes last both in the file and in memory, so end() can rebuild it in
// place.
std::vector<uint8_t> TResourceUpdater::makeProgram() {
  std::vector<uint8_t> b(0x600, 0);
  b[0] = 'M', b[1] = 'Z';
  put32(b, 0x3c, 0x40);
  std::memcpy(&b[0x40], "PE\0\0", 4);
  // The file header follows the 4-byte signature at 0x40, and the optional header follows its 20
  // bytes.
  size_t coff = 0x44, opt = 0x58;
  put16(b, coff, 0x14c);    // i386
  put16(b, coff + 2, 2);    // sections
  // Optional header size: 96 fixed bytes plus 16 directories of 8 bytes, 224 in all.
  put16(b, coff + 16, 0xe0);
  put16(b, coff + 18, 0x0103);  // executable, 32-bit, no relocations
  put16(b, opt, 0x10b);
  b[opt + 2] = 1;
  put32(b, opt + 4, 0x200);      // code size
  put32(b, opt + 8, 0x200);      // initialised data size
  put32(b, opt + 16, 0x1000);    // entry point
  put32(b, opt + 20, 0x1000);    // code base
  put32(b, opt + 24, 0x2000);    // data base
  put32(b, opt + 28, 0x400000);  // image base
  put32(b, opt + 32, 0x1000);    // section alignment
  put32(b, opt + 36, 0x200);     // file alignment
  put16(b, opt + 40, 4);         // system version 4.0
  put16(b, opt + 48, 4);         // subsystem version 4.0
  // The last section starts at 0x2000 and takes one 0x1000 unit.
  put32(b, opt + 56, 0x3000);    // image size
  put32(b, opt + 60, 0x200);     // headers size
  put16(b, opt + 68, 2);         // graphical program
  // Stack, then heap on the next line: 1 MiB reserved and 4 KiB committed for each.
  put32(b, opt + 72, 0x100000), put32(b, opt + 76, 0x1000);
  put32(b, opt + 80, 0x100000), put32(b, opt + 84, 0x1000);
  put32(b, opt + 92, 16);
  size_t table = opt + 0xe0;
  auto section = [&](size_t h, const char *name, uint32_t va, uint32_t size, uint32_t raw, uint32_t flags) {
    std::memcpy(&b[h], name, std::strlen(name));
    put32(b, h + 8, size), put32(b, h + 12, va), put32(b, h + 16, 0x200), put32(b, h + 20, raw);
    put32(b, h + 36, flags);
  };
  section(table, ".text", 0x1000, 3, 0x200, 0x60000020);   // code, executable, readable
  section(table + 40, ".rsrc", 0x2000, 16, 0x400, 0x40000040);
  const uint8_t code[] = {0x31, 0xc0, 0xc3};  // xor eax, eax; ret
  std::memcpy(&b[0x200], code, sizeof(code));
  // The 16 bytes there are left zero, which reads as a root directory with no entries.
  put32(b, opt + 96 + 8 * ResourceDirectory, 0x2000);
  put32(b, opt + 96 + 8 * ResourceDirectory + 4, 16);
  put32(b, opt + 64, checksum(b, opt + 64));
  return b;
}

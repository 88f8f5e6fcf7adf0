/*
 * Forwards tablet calls to a library opened with dlopen, so the program runs without it. A wrapper
 * asks bound() for a typed function pointer, which entry() finds through library() and keeps in
 * the matching g_records row. Rows that hold a pointer form a list headed in the shared Binding,
 * which unbind() walks to clear them.
 */
#include "twintab.h"

#include <dlfcn.h>

#include <cstring>

#include "tsystem.h"

namespace {

struct Record {
  const char *name;
  int ordinal;
  void (*entry)() = nullptr;
  Record *next = nullptr;  // the bound records
};

Record g_records[] = {{"WTInfoA", 20},    {"WTOpenA", 21},       {"WTClose", 22},
                      {"WTPacketsGet", 23}, {"WTOverlap", 41},   {"WTSetA", 62},
                      {"WTDataPeek", 82}, {"WTQueueSizeGet", 84}, {"WTQueueSizeSet", 85}};
// Each value is the row of g_records that entry() indexes, so both lists must keep the same order:
// DataPeek is 6, and row 6 holds ordinal 82.
enum { Info, Open, Close, PacketsGet, Overlap, Set, DataPeek, QueueSizeGet, QueueSizeSet };

struct Binding {
  void *library = nullptr;
  bool loadTried = false;
  bool testPathSet = false;
  std::string testPath;
  Record *bound = nullptr;
  ~Binding() { TWintab::unbind(); }
};

Binding &binding() {
  static Binding b;
  return b;
}

void *library() {
  Binding &b = binding();
  // A failed load counts as tried too, so a missing library costs one attempt. unbind() leaves
  // this flag as it is, so a library once freed is not loaded again.
  if (b.loadTried) return b.library;
  b.loadTried = true;
  std::string path =
      b.testPathSet ? b.testPath : (TSystem::getBinDir() + "libkovtablet.so").getString();
  // Only an absolute path: never a name searched for in the library path.
  if (path.empty() || path[0] != '/') return nullptr;
  b.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return b.library;
}

void (*entry(int which))() {
  Record &r = g_records[which];
  if (r.entry) return r.entry;
  void *lib = library();
  if (!lib) return nullptr;
  if (r.ordinal) {
    auto exports = reinterpret_cast<const KTExport *(*)()>(dlsym(lib, "kovTabletExports"));
    const KTExport *table = exports ? exports() : nullptr;
    // The table ends at an entry with a null name; the limit of 256 stops the scan if that end
    // mark is absent.
    for (int i = 0; table && table[i].name && i < 256; ++i)
      if (table[i].ordinal == r.ordinal) {
        r.entry = table[i].entry;
        break;
      }
  } else {
    r.entry = reinterpret_cast<void (*)()>(dlsym(lib, r.name));
  }
  // A row joins the list once, when its pointer is found. A function not found stays null and is
  // looked up again on the next call.
  if (r.entry) {
    r.next = binding().bound;
    binding().bound = &r;
  }
  return r.entry;
}

template <class F>
F *bound(int which) {
  return reinterpret_cast<F *>(entry(which));
}

}  // namespace

uint32_t TWintab::infoA(uint32_t category, uint32_t index, void *out) {
  auto *f = bound<decltype(WTInfoA)>(Info);
  return f ? f(category, index, out) : 0;
}

KTContext TWintab::openA(unsigned long window, KTLogContext *context, int enable) {
  auto *f = bound<decltype(WTOpenA)>(Open);
  return f ? f(window, context, enable) : nullptr;
}

int TWintab::close(KTContext context) {
  auto *f = bound<decltype(WTClose)>(Close);
  return f ? f(context) : 0;
}

int TWintab::packetsGet(KTContext context, int max, void *packets) {
  auto *f = bound<decltype(WTPacketsGet)>(PacketsGet);
  return f ? f(context, max, packets) : 0;
}

int TWintab::overlap(KTContext context, int toTop) {
  auto *f = bound<decltype(WTOverlap)>(Overlap);
  return f ? f(context, toTop) : 0;
}

int TWintab::setA(KTContext context, KTLogContext *log) {
  auto *f = bound<decltype(WTSetA)>(Set);
  return f ? f(context, log) : 0;
}

int TWintab::dataPeek(KTContext context, uint32_t begin, uint32_t end, int max, void *packets,
                      int *count) {
  auto *f = bound<decltype(WTDataPeek)>(DataPeek);
  // The count is set even without a library, so the caller does not read it uninitialised.
  if (!f) {
    if (count) *count = 0;
    return 0;
  }
  return f(context, begin, end, max, packets, count);
}

int TWintab::queueSizeGet(KTContext context) {
  auto *f = bound<decltype(WTQueueSizeGet)>(QueueSizeGet);
  return f ? f(context) : 0;
}

int TWintab::queueSizeSet(KTContext context, int size) {
  auto *f = bound<decltype(WTQueueSizeSet)>(QueueSizeSet);
  return f ? f(context, size) : 0;
}

void TWintab::setLibraryForTests(const std::string &path) {
  Binding &b = binding();
  if (b.loadTried) return;
  b.testPathSet = true;
  b.testPath = path;
}

void TWintab::unbind() {
  Binding &b = binding();
  // Pointers into the library must be gone before dlclose(), or a later call could jump into
  // unmapped code.
  for (Record *r = b.bound; r; r = r->next) r->entry = nullptr;
  b.bound = nullptr;
  if (b.library) dlclose(b.library);
  b.library = nullptr;
}

#pragma once
// The pen tablet library, bound at run time (not part of the toolkit's
// interface). The library is loaded once, on first use, by its absolute
// path beside the program ("libkovtablet.so" in TSystem::getBinDir); each
// function is looked up by its ordinal in the library's table, or by its
// name when a record has none. When the library or a function is missing,
// the wrapper answers 0: no tablet.
#include <string>

#include "kovtablet.h"

class TWintab {
public:
  static uint32_t infoA(uint32_t category, uint32_t index, void *out);
  static KTContext openA(unsigned long window, KTLogContext *context, int enable);
  static int close(KTContext context);
  static int packetsGet(KTContext context, int max, void *packets);
  static int overlap(KTContext context, int toTop);
  static int setA(KTContext context, KTLogContext *log);
  static int dataPeek(KTContext context, uint32_t begin, uint32_t end, int max, void *packets,
                      int *count);
  static int queueSizeGet(KTContext context);
  static int queueSizeSet(KTContext context, int size);

  // Tests: the library to load instead (an absolute path; "" for none).
  // Takes effect when nothing was bound yet.
  static void setLibraryForTests(const std::string &path);
  // Frees the library and forgets every bound entry point.
  static void unbind();
};

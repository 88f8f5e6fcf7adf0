// Reads any bytes as a tagged text stream the way the program's readers do:
// tags, attributes, every kind of value and stored objects. Bad input must
// end in a TException, never a crash, a leak or an endless loop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "texception.h"
#include "tistream.h"
#include "tpersist.h"

namespace {

// A stored object holding values and other stored objects.
struct FuzzBox : TPersist {
  std::vector<std::unique_ptr<TPersist>> owned;
  void loadData(TIStream &is) override {
    std::string text;
    int count = 0;
    while (!is.eos()) {
      std::string tag;
      if (is.matchTag(tag)) {
        is.getTagAttribute("name");
        if (!is.matchEndTag()) {
          is >> text;
          is.closeChild();
        }
        continue;
      }
      if (++count % 3 == 0) {
        double d;
        is >> d;
      } else {
        is >> text;
      }
    }
  }
  void saveData(TOStream &) override {}
  const TPersistDeclaration *getDeclaration() const override { return &declaration; }
  static TPersistDeclarationT<FuzzBox> declaration;
};
TPersistDeclarationT<FuzzBox> FuzzBox::declaration("box");

void readAll(TIStream &is, uint8_t mode) {
  std::vector<std::unique_ptr<TPersist>> objects;
  std::string tag, text;
  std::wstring wide;
  int number = 0;
  double real = 0;
  unsigned step = mode;
  for (;;) {
    ++step;
    if (is.matchTag(tag)) {
      is.getTagParam("size", text);
      if (step % 5 == 0) is.getTagParam("size", number);
      continue;
    }
    if (is.matchEndTag()) continue;
    if (is.eos()) {
      std::string after;
      if (!is.matchTag(after)) break;
      continue;
    }
    switch (step % 6) {
      case 0: is >> number; break;
      case 1: is >> real; break;
      case 2: is >> wide; break;
      case 3: {
        TPersist *object = nullptr;
        is >> object;
        // A reference gives back an object already owned here.
        bool known = false;
        for (auto &owned : objects) known = known || owned.get() == object;
        if (object && !known) objects.emplace_back(object);
        break;
      }
      default: is >> text; break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 20)) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  try {
    TIStream is = TIStream::fromText(text, "fuzz");
    readAll(is, size ? data[0] : 0);
  } catch (const TException &) {
  }
  return 0;
}

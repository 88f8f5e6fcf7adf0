// Reads any bytes as a scene file into a new scene. Bad input must end in a
// TException, never a crash, a hang or a leak, and nothing outside the
// scene's folder may be touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tfilepath.h"
#include "texception.h"
#include "tscenemodel.h"

namespace {

const std::string &sceneFile() {
  static const std::string path = [] {
    char pattern[] = "/tmp/kovfuzz-scene-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    static std::string folder = pattern;
    std::atexit([] {
      unlink((folder + "/f.kov").c_str());
      rmdir(folder.c_str());
    });
    return folder + "/f.kov";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  {
    std::ofstream out(sceneFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
  }
  try {
    TSceneModel scene;
    scene.loadData(TFilePath(sceneFile()), false);
  } catch (const TException &) {
  }
  return 0;
}

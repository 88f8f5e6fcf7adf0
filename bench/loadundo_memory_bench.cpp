// Loads of a large level over the main level, one after another, each
// "Replace it?" answered yes: every load's undo step keeps the level it
// replaced, and the undo list lets old steps go by the bytes they count.
// The live heap after ten loads against the scene (one level) plus the
// undo memory limit. Levels of 4 drawings of 5,000 and 10,000 strokes with
// their regions (some 90 and 175 MiB): one of 4 x 20,000 strokes takes
// more than the limit alone, and the list always keeps its newest step.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "iomanager.h"
#include "tapplication.h"
#include "tlevel.h"
#include "tlevelwriter.h"
#include "tmemorysize.h"
#include "tmessage.h"
#include "tscenemodel.h"
#include "tundo.h"
#include "tvectorimage.h"
#include "txshlevel.h"

namespace {

constexpr int Drawings = 4, Loads = 10;
constexpr long long UndoLimit = 256ll << 20;

double heapMiB() {
  malloc_trim(0);
  struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd) / (1 << 20);
}

// A level file of 4 drawings of `strokes` strokes, half of them filled loops.
TFilePath writeLevel(int strokes) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kovbench-loadundo-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const TFilePath path = TFilePath(dir.string()) + ("large" + std::to_string(strokes) + ".pli");
  int styles[5];
  TVectorPalette *palette = benchsupport::freshScene(styles);
  TLevelP level(new TLevel());
  for (int i = 1; i <= Drawings; ++i)
    level->setFrame(TFrameId(i), TImageP(manyStrokes(palette, styles, 300 + i, strokes).getPointer()));
  TLevelWriterP(path)->save(level);
  return path;
}

// The main level's drawings with their regions, as a viewer showing them
// makes them.
void findRegions() {
  TXshLevel *main = TApplication::instance()->getScene().getMainLevel();
  for (const auto &frame : *main->getLevel())
    if (TVectorImageP image = frame.second) image->findRegions();
}

}  // namespace

// Reported: the live heap after the ten loads over the heap before the
// first, against the scene (the heap the first load took: the level, and
// what drawing its column icon left in the renderer and the GL driver)
// plus the undo limit (256 MiB); beside, what the undo steps hold over the
// scene and what one level counts.
static void BM_LoadsOverTheMainLevelUndoMemory(benchmark::State &state) {
  const int strokes = int(state.range(0));
  const TFilePath path = writeLevel(strokes);
  TSceneModel::setQuestion([](const std::string &) { return int(TMessage::Yes); });
  double before = 0, scene = 0, after = 0, counted = 0;
  int kept = 0;
  for (auto _ : state) {
    TApplication::instance()->resetScene();
    TUndoManager::manager()->reset();
    TUndoManager::manager()->setMemoryLimit(UndoLimit);
    before = heapMiB();
    for (int i = 0; i < Loads; ++i) {
      if (!IoManager::instance()->loadLevel(path)) state.SkipWithError("the level did not load");
      findRegions();
      if (i > 0) continue;
      scene = heapMiB() - before;
      counted = double(TMemorySize::level(TApplication::instance()->getScene().getMainLevel()->getLevel().getPointer())) /
                (1 << 20);
    }
    after = heapMiB();
    kept = 0;
    while (TUndoManager::manager()->undo()) ++kept;
    TUndoManager::manager()->reset();
    TApplication::instance()->resetScene();
  }
  TSceneModel::setQuestion(nullptr);
  std::filesystem::remove_all(path.getParentDir().getString());
  state.counters["scene_mib"] = scene;
  state.counters["level_counted_mib"] = counted;
  state.counters["undo_held_mib"] = after - before - scene;
  state.counters["undo_steps_kept"] = kept;
  benchsupport::reportGoal(state, after - before, scene + double(UndoLimit >> 20), "mib_heap_over_start");
}
BENCHMARK(BM_LoadsOverTheMainLevelUndoMemory)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Exporting a vector scene: 100 rows at 640 x 480 (ten 1,000-stroke
// drawings, ten rows each, the camera moving) as a PNG sequence (goal: 5 ms
// a frame, wall time) and as an MPEG-4 AVI (reported), and the drawing of
// those rows alone (reported).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "benchdrawings.h"
#include "benchsupport.h"
#include "levelset.h"
#include "moviegenerator.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tpegbar.h"
#include "tpegbarid.h"
#include "tscenemodel.h"
#include "txshcell.h"
#include "txsheet.h"
#include "tofflinegl.h"
#include "txshlevel.h"

namespace {

const int Rows = 100;
const double GoalMsPerFrame = 5;

// The scene in the application: the drawings down column 1, the camera
// panning and zooming over the rows.
TSceneModel &benchScene() {
  int styles[5];
  TVectorPalette *palette = benchsupport::freshScene(styles);
  TLevelP level(new TLevel());
  for (int i = 1; i <= 10; ++i)
    level->setFrame(TFrameId(i), TImageP(manyStrokes(palette, styles, unsigned(i), 1000).getPointer()));
  TApplication *app = TApplication::instance();
  TSceneModel &scene = app->getScene();
  scene.getProperties()->setCameraSize({640, 480});
  scene.getProperties()->setFps(24);
  TXshLevel *xl = scene.getLevelSet()->createLevelNamed(L"bench", level);
  for (int row = 0; row < Rows; ++row)
    app->getXsheet()->setCell(row, 1, TXshCell(TXshLevelP(xl), TFrameId(row / 10 + 1)));
  app->getXsheet()->updateFrameCount();
  TPegbar *camera = app->getXsheet()->getPegbar(TPegbarId::CameraId);
  PegbarKeyframe start, end;
  start.m_values[PegbarKeyframe::SX] = start.m_values[PegbarKeyframe::SY] = 1;
  end.m_values[PegbarKeyframe::X] = 120;
  end.m_values[PegbarKeyframe::Y] = -60;
  end.m_values[PegbarKeyframe::SX] = end.m_values[PegbarKeyframe::SY] = 1.4;
  camera->setKeyframe(0, start);
  camera->setKeyframe(Rows - 1, end);
  return scene;
}

void BM_ExportScene(benchmark::State &state, const char *type, bool hasGoal) {
  TSceneModel &scene = benchScene();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "kovbench-export";
  std::filesystem::create_directories(dir);
  TFilePath path((dir / (std::string("scene") + type)).string());
  double totalMs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    MovieGenerator generator(path, *scene.getProperties());
    generator.setBackgroundColor(scene.getBackgroundColor());
    generator.addSoundtrack(&scene, 0, Rows - 1);
    generator.generate(&scene, 0, Rows - 1);
    generator.close();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    totalMs += seconds * 1000;
  }
  double msPerFrame = totalMs / Rows / double(std::max<int64_t>(1, state.iterations()));
  if (hasGoal)
    benchsupport::reportGoal(state, msPerFrame, GoalMsPerFrame, "ms_per_frame");
  else
    state.counters["ms_per_frame"] = msPerFrame;
}

BENCHMARK_CAPTURE(BM_ExportScene, png_sequence, "..png", true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ExportScene, avi_mpeg4, ".avi", false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
namespace {
// The rows drawn and read back alone, without writing: what the export adds
// beyond drawing (reported).
void BM_ExportSceneDrawingOnly(benchmark::State &state) {
  TSceneModel &scene = benchScene();
  TOfflineGL *gl = TOfflineGL::getStock(TDimension(640, 480));
  for (auto _ : state) {
    for (int row = 0; row < Rows; ++row) {
      scene.renderFrame(gl, row);
      gl->getRaster();
    }
  }
}
BENCHMARK(BM_ExportSceneDrawingOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace

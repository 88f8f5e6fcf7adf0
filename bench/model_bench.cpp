// The exposure sheet at scale: 200 columns x 5,000 rows of cells exposed on
// twos (each drawing held two rows), as a long scene would hold.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "tistream.h"
#include "tostream.h"
#include "txshcell.h"
#include "txsheet.h"
#include "txshlevelcolumn.h"

namespace {

constexpr int Columns = 200, Rows = 5000;

TXshLevelP benchLevel() {
  static TXshLevelP level(new TXshLevel(L"A", TLevelP(new TLevel())));
  return level;
}

void fill(TXsheet &sheet) {
  TXshLevelP level = benchLevel();
  for (int c = 0; c < Columns; ++c)
    for (int r = 0; r < Rows; ++r) sheet.setCell(r, c, TXshCell(level, TFrameId(r / 2 + 1)));
}

void BM_SheetSetCell(benchmark::State &state) {
  for (auto _ : state) {
    TXsheetP sheet(new TXsheet());
    fill(*sheet);
    benchmark::DoNotOptimize(sheet->getFrameCount());
  }
  state.SetItemsProcessed(state.iterations() * Columns * Rows);
}
BENCHMARK(BM_SheetSetCell)->Unit(benchmark::kMillisecond);

// One row inserted in the middle of every column, and one column inserted
// before all others (moving every column pegbar).
void BM_SheetInsertion(benchmark::State &state) {
  TXsheetP sheet(new TXsheet());
  fill(*sheet);
  for (int c = 0; c < Columns; ++c) sheet->getPegbar(TPegbarId::getColumnId(c));
  for (auto _ : state) {
    for (int c = 0; c < Columns; ++c) sheet->insertCells(Rows / 2, c, 1);
    sheet->insertEmptyColumn(0);
    state.PauseTiming();
    for (int c = 1; c <= Columns; ++c) sheet->removeCells(Rows / 2, c, 1);
    sheet->removeColumn(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SheetInsertion)->Unit(benchmark::kMillisecond);

void BM_SheetSaveLoad(benchmark::State &state) {
  TXsheetP sheet(new TXsheet());
  fill(*sheet);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "kov_model_bench";
  std::filesystem::create_directories(dir);
  TFilePath path((dir / "sheet.kov").string());
  long long bytes = 0;
  for (auto _ : state) {
    {
      TOStream os(path);
      os.openChild("xsheet");
      os << *sheet;
      os.closeChild();
      os.close();
    }
    TIStream is(path);
    std::string tag;
    is.matchTag(tag);
    TXsheetP back(new TXsheet());
    is >> *back;
    benchmark::DoNotOptimize(back->getFrameCount());
    bytes = (long long)std::filesystem::file_size(path.getString());
  }
  state.counters["file_MB"] = double(bytes) / (1 << 20);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SheetSaveLoad)->Unit(benchmark::kMillisecond);

}  // namespace

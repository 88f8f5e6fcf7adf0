// Writing and reading a 50 MB tagged text stream: a scene-like tree of
// elements holding integers, doubles, words and quoted wide text.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tfilestatus.h"
#include "tistream.h"
#include "tostream.h"

namespace {

// Both benchmarks estimate a block count from a small probe file, then work on one file named
// after the process id and delete it afterwards. The write benchmark times writeStream; the read
// one calls it once untimed and times readStream. readStream consumes elements in exactly the
// order writeBlock emits them, so a change to either needs the matching change in the other.
constexpr long long kTargetBytes = 50ll << 20;

TFilePath benchFile() {
  return TFilePath("/tmp") + ("kovbench-stream-" + std::to_string(::getpid()) + ".txt");
}

// One block is a few hundred bytes; write until the file reaches the target.
void writeBlock(TOStream &os, int i) {
  os.openChild("stroke", {{"id", std::to_string(i)}});
  os.child("style") << i % 64 << "solid";
  os.openChild("points");
  for (int k = 0; k < 12; ++k) os << i * 0.37 + k * 1.0 / 3.0 << -k * 2.5e-3 << 1.25;
  os.closeChild();
  os.child("name") << std::wstring(L"stroke \"") + std::to_wstring(i) + L"\" \u00e9\u65e5";
  os.closeChild();
}

long long writeStream(const TFilePath &path, int blocks) {
  TOStream os(path);
  os.openChild("kov", {{"version", "1.0"}});
  for (int i = 0; i < blocks; ++i) writeBlock(os, i);
  os.closeChild();
  os.close();
  return (long long)TFileStatus(path).getSize();
}

int blocksForTarget() {
  TFilePath probe = benchFile().withName("kovbench-probe");
  long long bytes = writeStream(probe, 1000);
  std::remove(probe.getString().c_str());
  // Linear scaling: a probe of 400000 bytes would give 52428800 * 1000 / 400000 = 131072 blocks.
  // The product needs 64 bits, and the result is approximate because larger indices print longer.
  return (int)(kTargetBytes * 1000 / bytes);
}

long long readStream(const TFilePath &path) {
  TIStream is(path);
  std::string tag, word;
  std::wstring name;
  int number;
  double value;
  long long values = 0;
  is.matchTag(tag);
  // Each pass enters one stroke here, and the match that fails after the last stroke ends the
  // loop. Tag names are not compared, only their order counts.
  while (is.matchTag(tag)) {
    is.matchTag(tag);
    is >> number >> word;
    is.matchEndTag();
    is.matchTag(tag);
    // Reads until the points element ends, 12 * 3 = 36 doubles per block.
    while (!is.eos()) {
      is >> value;
      ++values;
    }
    is.matchEndTag();
    is.matchTag(tag);
    is >> name;
    is.matchEndTag();
    is.matchEndTag();
  }
  is.matchEndTag();
  return values;
}

void BM_TOStreamWrite50MB(benchmark::State &state) {
  int blocks = blocksForTarget();
  TFilePath path = benchFile();
  long long bytes = 0;
  // Each pass rewrites the same file, so bytes holds one pass's size and is multiplied by the
  // iterations below.
  for (auto _ : state) bytes = writeStream(path, blocks);
  std::remove(path.getString().c_str());
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = bytes / 1048576.0;
}
BENCHMARK(BM_TOStreamWrite50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TIStreamRead50MB(benchmark::State &state) {
  TFilePath path = benchFile();
  long long bytes = writeStream(path, blocksForTarget());
  long long values = 0;
  for (auto _ : state) values = readStream(path);
  std::remove(path.getString().c_str());
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = bytes / 1048576.0;
  state.counters["doubles"] = (double)values;
}
BENCHMARK(BM_TIStreamRead50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

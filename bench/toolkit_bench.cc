// Speed of the toolkit's drawing paths: direct writes, window boxes and single-line scrolls.
#include <benchmark/benchmark.h>

#include <string>

#include "host/headless.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "scrnutil/pager.h"
#include "scrnutil/window.h"

namespace {

struct Bench {
  Bench() { headless.PlugInto(machine); }
  pc::Machine machine;
  host::Headless headless;
  runtime::Session session{machine};
};

void BM_FastPrintRow(benchmark::State& state) {
  Bench bench;
  const std::string row(80, 'x');
  for (auto _ : state) {
    scrnutil::FastPrint(row, 12, 1, 0x1F);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_FastPrintRow);

void BM_DrawBoxFullScreenWithShadow(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    scrnutil::DrawBox(1, 2, 24, 80, 5, 15, 1, " Title ");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawBoxFullScreenWithShadow);

// One line step of the information page's text area through the BIOS scroll.
void BM_ScrollRegionLineStep(benchmark::State& state) {
  Bench bench;
  scrnutil::DrawBox(12, 5, 21, 74, 1, 10, 1, "");
  for (auto _ : state) {
    scrnutil::ScrollRegion(13, 6, 20, 71, 1, 1, "next line");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScrollRegionLineStep);

}  // namespace

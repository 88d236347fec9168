// LEXFORGE's terminal cost per interaction: bytes for a menu move and a pager line, and the
// time from a key on the terminal to its echo on the screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless.h"
#include "host/posix_disk.h"
#include "host/screen_writer.h"
#include "host/term_caps.h"
#include "lexforge/lexforge.h"
#include "pc/machine.h"
#include "runtime/errors.h"
#include "runtime/session.h"
#include "tests/support/pty/pty_term.h"

namespace {

// Renders every frame the program presents and keeps the bytes each one cost.
class FrameRecorder : public pc::Display {
 public:
  FrameRecorder() : writer_(host::TermCaps::Xterm(true)) {}
  void Present(const pc::Memory& memory) override {
    std::string out;
    writer_.Render(memory, out);
    if (!out.empty()) frames.push_back(out.size());
  }
  std::vector<size_t> frames;

 private:
  host::ScreenWriter writer_;
};

// Runs LEXFORGE on scripted keys and returns the bytes of each frame that followed a key.
std::vector<size_t> FramesFor(const std::vector<pc::Key>& keys) {
  pc::Machine machine;
  host::Headless headless;
  FrameRecorder recorder;
  machine.Plug({.display = recorder, .keys = headless, .clock = headless, .speaker = headless});
  machine.PlugDisk(&host::SystemDisk());
  for (const auto& k : keys) headless.Press(k);
  try {
    runtime::Session session(machine);
    runtime::RunProgram([] { lexforge::Run(); });
  } catch (const host::ScriptExhausted&) {
  }
  return recorder.frames;
}

void BM_MenuHighlightMove(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    // Title screen with the menu, then one move of the highlight.
    const auto frames = FramesFor({pc::Key::Extended(pc::scan::kRight)});
    bytes = frames.size() >= 2 ? frames[1] : 0;
  }
  state.counters["bytes_per_move"] = static_cast<double>(bytes);
  state.counters["goal_under"] = 200;
}
BENCHMARK(BM_MenuHighlightMove)->Unit(benchmark::kMillisecond);

void BM_PagerLineScroll(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    // Enter on "Help" opens the pager; Down scrolls one line.
    const auto frames =
        FramesFor({pc::Key::Char(pc::ctl::kEnter), pc::Key::Extended(pc::scan::kDown)});
    bytes = frames.size() >= 3 ? frames.back() : 0;
  }
  state.counters["bytes_per_line"] = static_cast<double>(bytes);
  state.counters["goal_under"] = 400;
}
BENCHMARK(BM_PagerLineScroll)->Unit(benchmark::kMillisecond);

// The real binary in a pseudo-terminal: time from writing a key to the first byte of the
// screen change it causes.
void BM_KeyToScreenLatency(benchmark::State& state) {
  testing_support::PtyOptions options;
  options.dir = "/tmp";
  testing_support::PtyTerm term(std::string(TV_BIN_DIR) + "/lexforge", options);
  if (!term.WaitFor([&] { return term.OutputBytes() > 0; }, std::chrono::seconds(5))) {
    state.SkipWithError("no first frame");
    return;
  }
  term.WaitQuiet(std::chrono::milliseconds(200));
  double worst = 0;
  for (auto _ : state) {
    const size_t before = term.OutputBytes();
    const auto start = std::chrono::steady_clock::now();
    term.SendKeys("\x1b[C");
    if (!term.WaitFor([&] { return term.OutputBytes() > before; }, std::chrono::seconds(1))) {
      state.SkipWithError("no screen change");
      break;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(term.LastOutputTime() - start).count();
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000.0);
    term.WaitQuiet(std::chrono::milliseconds(5));
  }
  state.counters["worst_ms"] = worst;
  state.counters["goal_under_ms"] = 5;
}
BENCHMARK(BM_KeyToScreenLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// LEXFORGE in a pseudo-terminal in /tmp, once its title screen is drawn.
std::unique_ptr<testing_support::PtyTerm> StartLexforge() {
  testing_support::PtyOptions options;
  options.dir = "/tmp";
  auto term =
      std::make_unique<testing_support::PtyTerm>(std::string(TV_BIN_DIR) + "/lexforge", options);
  if (!term->WaitFor([&] { return term->Contains("Lex-Forge"); }, std::chrono::seconds(5)) ||
      !term->WaitQuiet(std::chrono::milliseconds(100))) {
    return nullptr;
  }
  return term;
}

// The time from sending a hundred keys the menu refuses and then Right to the highlight
// moving onto Lex-Forge (row 13, black on light grey).
void BM_KeyAfterRefusedKeysLatency(benchmark::State& state) {
  double worst = 0;
  for (auto _ : state) {
    auto term = StartLexforge();
    if (!term) {
      state.SkipWithError("no title screen");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    term->SendKeys(std::string(100, 'a') + "\x1b[C");
    if (!term->WaitFor([&] { return term->Cell(13, 36).bg == 7; }, std::chrono::seconds(30))) {
      state.SkipWithError("the highlight did not move");
      return;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(term->LastOutputTime() - start).count();
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["worst_ms"] = worst;
  state.counters["goal_under_ms"] = 50;
}
BENCHMARK(BM_KeyAfterRefusedKeysLatency)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Wake-ups and processor time while LEXFORGE waits for a key on one of its screens: the menu,
// the information page, the category editor's first field. TV_BENCH_IDLE_SECONDS sets how
// long each is watched (default 10).
void IdleOn(benchmark::State& state, std::string_view keys, std::string_view marker) {
  double seconds = 10.0;
  if (const char* s = std::getenv("TV_BENCH_IDLE_SECONDS")) seconds = std::max(0.5, std::atof(s));
  for (auto _ : state) {
    auto term = StartLexforge();
    if (!term) {
      state.SkipWithError("no title screen");
      return;
    }
    term->SendKeys(keys);
    if (!term->WaitFor([&] { return term->Contains(marker); }, std::chrono::seconds(5)) ||
        !term->WaitQuiet(std::chrono::milliseconds(200))) {
      state.SkipWithError("the screen did not come");
      return;
    }
    const long wakeups = term->WakeUps();
    const double cpu = term->CpuSeconds();
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < until) term->Pump(std::chrono::milliseconds(200));
    state.counters["wakeups_per_s"] = static_cast<double>(term->WakeUps() - wakeups) / seconds;
    state.counters["cpu_percent"] = 100.0 * (term->CpuSeconds() - cpu) / seconds;
    state.counters["goal_wakeups_per_s_under"] = 1;
    state.counters["goal_cpu_percent_under"] = 0.05;
  }
}
void BM_IdleInMenu(benchmark::State& state) { IdleOn(state, "", "Lex-Forge"); }
void BM_IdleInPager(benchmark::State& state) { IdleOn(state, "\r", "INFORMATION"); }
void BM_IdleInEditor(benchmark::State& state) {
  IdleOn(state, "\x1b[C\r", "Number For This Category:");
}
BENCHMARK(BM_IdleInMenu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleInPager)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleInEditor)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

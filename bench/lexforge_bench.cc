// LEXFORGE's terminal cost per interaction, the real program in a pseudo-terminal: bytes for a
// menu move and a pager line, and the time from a key to the first byte of its answer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty/pty_term.h"

namespace {

// LEXFORGE in a pseudo-terminal on xterm-256color: the bytes from a key to the screen going
// quiet after it, beside the bytes of the whole first frame (what redrawing everything costs).
struct KeyBytes {
  double key = 0;
  double first_frame = 0;
};

KeyBytes BytesFor(std::string_view before, std::string_view marker, std::string_view key) {
  testing_support::PtyOptions options;
  options.dir = "/tmp";
  testing_support::PtyTerm term(std::string(TV_BIN_DIR) + "/lexforge", options);
  KeyBytes bytes;
  if (!term.WaitFor([&] { return term.Contains("Lex-Forge"); }, std::chrono::seconds(5)) ||
      !term.WaitQuiet(std::chrono::milliseconds(100))) {
    return bytes;
  }
  bytes.first_frame = static_cast<double>(term.OutputBytes());
  term.SendKeys(before);
  if (!term.WaitFor([&] { return term.Contains(marker); }, std::chrono::seconds(5)) ||
      !term.WaitQuiet(std::chrono::milliseconds(100))) {
    return {};
  }
  const size_t start = term.OutputBytes();
  term.SendKeys(key);
  term.WaitQuiet(std::chrono::milliseconds(100));
  bytes.key = static_cast<double>(term.OutputBytes() - start);
  return bytes;
}

// Right on the title screen's menu moves the highlight from Help to Lex-Forge. Goal: under
// 200 bytes.
void BM_MenuHighlightMove(benchmark::State& state) {
  KeyBytes bytes;
  for (auto _ : state) bytes = BytesFor("", "Lex-Forge", "\x1b[C");
  if (bytes.key == 0) state.SkipWithError("no screen change");
  state.counters["bytes_per_move"] = bytes.key;
  state.counters["first_frame_bytes"] = bytes.first_frame;
}
BENCHMARK(BM_MenuHighlightMove)->Unit(benchmark::kMillisecond)->Iterations(3);

// Enter on Help opens the information page; Down scrolls it one line. Goal: under 400 bytes.
void BM_PagerLineScroll(benchmark::State& state) {
  KeyBytes bytes;
  for (auto _ : state) bytes = BytesFor("\r", "INFORMATION", "\x1b[B");
  if (bytes.key == 0) state.SkipWithError("no screen change");
  state.counters["bytes_per_line"] = bytes.key;
  state.counters["first_frame_bytes"] = bytes.first_frame;
}
BENCHMARK(BM_PagerLineScroll)->Unit(benchmark::kMillisecond)->Iterations(3);

// The time from writing a key to the first byte of the answer, once the screen has settled.
double MsToFirstByte(testing_support::PtyTerm& term, std::string_view key) {
  term.WaitQuiet(std::chrono::milliseconds(5));
  const size_t before = term.OutputBytes();
  const auto start = std::chrono::steady_clock::now();
  term.SendKeys(key);
  while (term.OutputBytes() == before &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
    term.Pump(std::chrono::milliseconds(1000));
  }
  if (term.OutputBytes() == before) return -1;
  return std::chrono::duration<double, std::milli>(term.LastOutputTime() - start).count();
}

// The real binary in a pseudo-terminal: the time from writing Right to the first byte of the
// highlight's move, each time beside the same key echoed by `cat` on a raw pseudo-terminal
// (what the terminal and the harness cost alone). Goal: under 5 ms.
void BM_KeyToScreenLatency(benchmark::State& state) {
  testing_support::PtyOptions options;
  options.dir = "/tmp";
  testing_support::PtyTerm term(std::string(TV_BIN_DIR) + "/lexforge", options);
  testing_support::PtyOptions raw = options;
  raw.args = {"-c", "stty raw -echo && exec cat"};
  testing_support::PtyTerm echo("/bin/sh", raw);
  if (!term.WaitFor([&] { return term.Contains("Lex-Forge"); }, std::chrono::seconds(5))) {
    state.SkipWithError("no first frame");
    return;
  }
  term.WaitQuiet(std::chrono::milliseconds(200));
  echo.WaitQuiet(std::chrono::milliseconds(200));
  std::vector<double> program, baseline;
  for (auto _ : state) {
    const double ms = MsToFirstByte(term, "\x1b[C");
    const double echo_ms = MsToFirstByte(echo, "\x1b[C");
    if (ms < 0 || echo_ms < 0) {
      state.SkipWithError("no answer to the key");
      break;
    }
    program.push_back(ms);
    baseline.push_back(echo_ms);
    state.SetIterationTime(ms / 1000.0);
  }
  if (program.empty()) return;
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["worst_ms"] = *std::max_element(program.begin(), program.end());
  state.counters["echo_ms"] = median(baseline);
  state.counters["vs_echo"] = median(program) / median(baseline);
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

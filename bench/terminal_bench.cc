// Terminal cost: bytes for a first frame and a one-cell change, decoding speed, and LEXFORGE's
// start-up time and idle processor use in a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <tarnvex/pc/memory.h>

#include "host/key_decoder.h"
#include "host/screen_writer.h"
#include "host/term_caps.h"
#include "tests/support/pty/pty_term.h"

using namespace tarnvex;

namespace {

using Clock = std::chrono::steady_clock;

void Put(pc::Memory& memory, int row, int column, std::string_view text, uint8_t attr) {
  auto cells = memory.ActiveText();
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= 80; ++i) {
    const size_t at = pc::CellOffset(row - 1, column - 1) + 2 * i;
    cells[at] = static_cast<uint8_t>(text[i]);
    cells[at + 1] = attr;
  }
}

// A screen like a title screen: a patterned banner over every row, a framed window with a
// shadow and lines in several colours, and a menu bar with a highlighted entry.
pc::Memory TitleLikeScreen() {
  pc::Memory memory;
  for (int row = 1; row <= 24; ++row) {
    Put(memory, row, 1, " ", 0x07);
    Put(memory, row, 2,
        row % 2 ? "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX   "
                : "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX           ",
        static_cast<uint8_t>(row % 3 == 0 ? 0x19 : 0x18));
    Put(memory, row, 80, " ", 0x07);
  }
  Put(memory, 25, 1, std::string(80, ' '), 0x07);
  for (int row = 6; row <= 12; ++row) Put(memory, row, 17, std::string(50, ' '), 0x00);  // shadow
  Put(memory, 5, 15, "\xC9" + std::string(48, '\xCD') + "\xBB", 0x3F);
  for (int row = 6; row <= 10; ++row) {
    Put(memory, row, 15, "\xBA" + std::string(48, ' ') + "\xBA", 0x3F);
  }
  Put(memory, 11, 15, "\xC8" + std::string(48, '\xCD') + "\xBC", 0x3F);
  Put(memory, 6, 23, "TARN-VEX CATEGORY MAKER UTILITY", 0x30);
  Put(memory, 7, 35, "Version 1.0", 0x35);
  Put(memory, 8, 18, "Written for the board operators of the game", 0x3F);
  Put(memory, 9, 25, "\x10 Press a key to go on \x11", 0xBE);
  Put(memory, 18, 25, " Help   Lex-Forge   Exit ", 0x1E);
  Put(memory, 18, 25, " Help ", 0x70);
  memory.SetBiosByte(pc::kBdaCursorStart, 6 | pc::kCursorHiddenBit);
  return memory;
}

// Every row in runs of ten cells, each run its own colours, in shade and line glyphs (three
// UTF-8 bytes each): far busier than any screen of the programs.
pc::Memory VariedScreen() {
  pc::Memory memory;
  for (int row = 1; row <= 25; ++row) {
    for (int run = 0; run < 8; ++run) {
      std::string glyphs;
      for (int k = 0; k < 10; ++k) glyphs += static_cast<char>(0xB0 + (row * 3 + run + k) % 48);
      Put(memory, row, 1 + run * 10, glyphs, static_cast<uint8_t>((row * 8 + run) * 37 % 128));
    }
  }
  return memory;
}

host::TermCaps Xterm() { return host::TermCaps::Xterm(/*utf8=*/true); }

// A made-up screen far busier than any of the programs', through the writer for an xterm.
// Goal: under 12 KB.
void BM_FullFrameBytesVaried(benchmark::State& state) {
  const pc::Memory memory = VariedScreen();
  std::string out;
  for (auto _ : state) {
    host::ScreenWriter writer(Xterm());
    out.clear();
    writer.Render(memory, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FullFrameBytesVaried);

void BM_OneCellChangeBytes(benchmark::State& state) {
  pc::Memory memory = TitleLikeScreen();
  host::ScreenWriter writer(Xterm());
  std::string out;
  writer.Render(memory, out);
  size_t total = 0;
  int i = 0;
  for (auto _ : state) {
    // Each time another cell, in colours of its own, away from the last one written.
    ++i;
    const int row = 1 + (i * 7) % 25, column = 1 + (i * 13) % 80;
    const size_t at = pc::CellOffset(row - 1, column - 1);
    const bool block = memory.ActiveText()[at] == 0xDB;
    Put(memory, row, column, block ? "A" : "\xDB", static_cast<uint8_t>(block ? 0x2F : 0x4E));
    out.clear();
    writer.Render(memory, out);
    total += out.size();
  }
  state.counters["bytes"] =  // goal: under 60
      static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OneCellChangeBytes);

void BM_UnchangedScreen(benchmark::State& state) {
  const pc::Memory memory = TitleLikeScreen();
  host::ScreenWriter writer(Xterm());
  std::string out;
  writer.Render(memory, out);
  for (auto _ : state) {
    out.clear();
    writer.Render(memory, out);
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_UnchangedScreen);

void BM_DecodeKeys(benchmark::State& state) {
  const std::string typing =
      "The quick brown fox\r\x1b[A\x1b[B\x1b[1;5D\x1b[5~\x7f\x1bOP\x1b[[A\xc3\xa9\x1b[7~";
  host::KeyDecoder decoder;
  std::vector<pc::Key> keys;
  const auto now = Clock::now();
  for (auto _ : state) {
    keys.clear();
    decoder.Feed(typing, now, keys);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(typing.size()));
}
BENCHMARK(BM_DecodeKeys);

// The program measured in the pseudo-terminal: TV_BENCH_PROGRAM, or LEXFORGE.
std::string Program() {
  if (const char* p = std::getenv("TV_BENCH_PROGRAM")) {
    // It runs in a scratch directory of its own.
    char* absolute = realpath(p, nullptr);
    std::string path = absolute != nullptr ? absolute : p;
    std::free(absolute);
    return path;
  }
  return std::string(TV_BIN_DIR) + "/lexforge";
}

// A scratch directory for one run, removed afterwards (the runs here write no files).
class ScratchDir {
 public:
  ScratchDir() {
    char dir[] = "/tmp/tv_bench_XXXXXX";
    if (mkdtemp(dir) != nullptr) path_ = dir;
  }
  ~ScratchDir() {
    if (!path_.empty()) rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

testing_support::PtyOptions In(const ScratchDir& dir) {
  testing_support::PtyOptions options;
  options.dir = dir.path();
  return options;
}

// The bytes of LEXFORGE's first frame (its title screen and menu) as the real program sends
// it in a pseudo-terminal, with the environment changes given.
double FirstFrameBytes(const testing_support::EnvChanges& env) {
  const ScratchDir dir;
  testing_support::PtyOptions options = In(dir);
  options.env = env;
  testing_support::PtyTerm term(Program(), options);
  if (!term.WaitFor([&] { return term.Contains("Lex-Forge"); }, std::chrono::seconds(5)) ||
      !term.WaitQuiet(std::chrono::milliseconds(100))) {
    return 0;
  }
  return static_cast<double>(term.OutputBytes());
}

// LEXFORGE's first frame on xterm-256color, its PC colours by 256-colour index (range 0) or by
// value (COLORTERM=truecolor, range 1), beside the same screen in the terminal's sixteen
// colours (TARNVEX_PALETTE=terminal). Goal: under 2300 bytes with 256 colours, under 2450
// with direct colour, so that it takes under 10 s at 2400 bit/s.
void BM_FullFrameBytesTitle(benchmark::State& state) {
  const bool direct = state.range(0) == 1;
  double bytes = 0, sixteen = 0;
  for (auto _ : state) {
    testing_support::EnvChanges env;
    if (direct) env.push_back({"COLORTERM", "truecolor"});
    bytes = FirstFrameBytes(env);
    env.push_back({"TARNVEX_PALETTE", "terminal"});
    sixteen = FirstFrameBytes(env);
    if (bytes == 0 || sixteen == 0) {
      state.SkipWithError("no first frame");
      return;
    }
  }
  state.counters["bytes"] = bytes;
  state.counters["sixteen_colour_bytes"] = sixteen;
  state.SetLabel(direct ? "direct colour" : "256 colours");
}
BENCHMARK(BM_FullFrameBytesTitle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartToFirstFrame(benchmark::State& state) {
  const std::string program = Program();
  if (access(program.c_str(), X_OK) != 0) {
    state.SkipWithError((program + " is not built").c_str());
    return;
  }
  for (auto _ : state) {
    const ScratchDir dir;
    testing_support::PtyTerm term(program, In(dir));
    if (!term.WaitFor([&] { return term.OutputBytes() > 0; }, std::chrono::seconds(5)) ||
        !term.WaitQuiet(std::chrono::milliseconds(50))) {
      state.SkipWithError("no first frame");
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(term.LastOutputTime() - term.StartTime()).count());
  }
}
// Goal: under 30 ms from exec to the complete first frame.
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IdleProcessorUse(benchmark::State& state) {
  const std::string program = Program();
  if (access(program.c_str(), X_OK) != 0) {
    state.SkipWithError((program + " is not built").c_str());
    return;
  }
  double seconds = 10.0;
  if (const char* s = std::getenv("TV_BENCH_IDLE_SECONDS")) seconds = std::max(0.5, std::atof(s));
  for (auto _ : state) {
    const ScratchDir dir;
    testing_support::PtyTerm term(program, In(dir));
    if (!term.WaitFor([&] { return term.OutputBytes() > 0; }, std::chrono::seconds(5)) ||
        !term.WaitQuiet(std::chrono::milliseconds(100))) {
      state.SkipWithError("no first frame");
      return;
    }
    const double before = term.CpuSeconds();
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds));
    // Waiting at the title screen; whatever it writes meanwhile is read and counted.
    while (Clock::now() < until) term.Pump(std::chrono::milliseconds(200));
    const double used = term.CpuSeconds() - before;
    state.counters["cpu_percent"] = 100.0 * used / seconds;  // goal: under 0.05
    state.counters["seconds"] = seconds;
  }
}
BENCHMARK(BM_IdleProcessorUse)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

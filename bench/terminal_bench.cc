// Terminal cost: bytes for a first frame and a one-cell change, decoding speed, and LEXFORGE's
// start-up time and idle processor use in a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/key_decoder.h"
#include "host/screen_writer.h"
#include "host/term_caps.h"
#include "pc/memory.h"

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

void FullFrame(benchmark::State& state, const pc::Memory& memory) {
  std::string out;
  for (auto _ : state) {
    host::ScreenWriter writer(Xterm());
    out.clear();
    writer.Render(memory, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());  // goal: under 12 KB
}

void BM_FullFrameBytesTitle(benchmark::State& state) { FullFrame(state, TitleLikeScreen()); }
BENCHMARK(BM_FullFrameBytesTitle);

void BM_FullFrameBytesVaried(benchmark::State& state) { FullFrame(state, VariedScreen()); }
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

// A program in a fresh 80x25 pseudo-terminal, as a user would start it.
class PtyRun {
 public:
  explicit PtyRun(const std::string& program) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    char dir[] = "/tmp/tv_bench_XXXXXX";
    if (mkdtemp(dir) != nullptr) dir_ = dir;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (!dir_.empty() && chdir(dir_.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  bool ok() const { return pid_ > 0; }

  // Reads until the program has been silent for `quiet`; the time the last byte came, or
  // none when nothing came within `limit`.
  std::optional<Clock::time_point> ReadUntilQuiet(std::chrono::milliseconds quiet,
                                                  std::chrono::milliseconds limit) {
    std::optional<Clock::time_point> last;
    const auto end = Clock::now() + limit;
    char buffer[65536];
    while (Clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      const int wait = last ? static_cast<int>(quiet.count()) : 50;
      if (poll(&p, 1, wait) <= 0) {
        if (last) break;
        continue;
      }
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes_ += static_cast<size_t>(n);
      last = Clock::now();
    }
    return last;
  }

  // Processor time the program has used, in seconds (scheduler nanoseconds where known).
  double CpuSeconds() const {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", pid_);
    if (FILE* f = std::fopen(path, "r")) {
      unsigned long long ns = 0;
      const int got = std::fscanf(f, "%llu", &ns);
      std::fclose(f);
      if (got == 1) return static_cast<double>(ns) / 1e9;
    }
    return -1.0;
  }

  Clock::time_point started() const { return started_; }
  size_t bytes() const { return bytes_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string dir_;
  Clock::time_point started_;
  size_t bytes_ = 0;
};

void BM_StartToFirstFrame(benchmark::State& state) {
  const std::string program = Program();
  if (access(program.c_str(), X_OK) != 0) {
    state.SkipWithError((program + " is not built").c_str());
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    PtyRun run(program);
    const auto last = run.ReadUntilQuiet(std::chrono::milliseconds(50), std::chrono::seconds(5));
    if (!run.ok() || !last) {
      state.SkipWithError("no first frame");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(*last - run.started()).count());
    bytes = run.bytes();
  }
  state.counters["first_frame_bytes"] = static_cast<double>(bytes);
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
    PtyRun run(program);
    if (!run.ok() || !run.ReadUntilQuiet(std::chrono::milliseconds(100), std::chrono::seconds(5))) {
      state.SkipWithError("no first frame");
      return;
    }
    const double before = run.CpuSeconds();
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds));
    // Waiting at the title screen; whatever it writes meanwhile is read and counted.
    while (Clock::now() < until) {
      run.ReadUntilQuiet(std::chrono::milliseconds(100), std::chrono::milliseconds(200));
    }
    const double used = run.CpuSeconds() - before;
    state.counters["cpu_percent"] = 100.0 * used / seconds;  // goal: under 1
    state.counters["seconds"] = seconds;
  }
}
BENCHMARK(BM_IdleProcessorUse)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

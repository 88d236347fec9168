// Benchmarks of SKELDRIN: whole runs of the real program, and the ranking sort alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "skeldrin/rank_table.h"

namespace {

constexpr size_t kMillion = 1000000;

enum class Layout {
  kRandom,      // scores spread at random, many of them equal
  kEveryOther,  // the higher scores at every other record: the exchange steps' worst case
};

std::vector<float> Scores(size_t count, Layout layout) {
  std::mt19937 random(1994);
  std::uniform_int_distribution<int> score(-1000, 99999);
  std::vector<float> scores(count);
  for (size_t i = 0; i < count; ++i) {
    const int s = score(random);
    scores[i] = static_cast<float>(layout == Layout::kEveryOther && i % 2 == 1 ? 200000 + s : s);
  }
  return scores;
}

// A scratch directory with the game files for one kind of run; removed with the program.
class GameFiles {
 public:
  GameFiles(size_t records, Layout layout,
            const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string templ = (base / "tvbench.XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = templ;
    std::ofstream(path_ + "/tarnvex.cnf", std::ios::binary)
        << "Bench BBS\r\nSysop\r\nC:\\TV\r\nC:\\NODE1\r\n10\r\nDORINFO1.DEF\r\nLOG.TXT\r\n"
           "Hello\r\nTVBULL.ANS\r\nTVBULL.TXT\r\n";
    const std::vector<float> scores = Scores(records, layout);
    std::string file;
    file.reserve(records * 100);
    for (size_t i = 0; i < records; ++i) {
      std::string record = "Player " + std::to_string(i + 1);
      record.resize(70, ' ');
      const auto bits = std::bit_cast<uint32_t>(scores[i]);
      for (int b = 0; b < 4; ++b) record += static_cast<char>(bits >> (8 * b) & 0xFF);
      record.resize(100, '\0');
      file += record;
    }
    std::ofstream(path_ + "/player.dat", std::ios::binary) << file;
  }
  ~GameFiles() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct ChildRun {
  int status = -1;
  double seconds = 0;
  double peak_mb = 0;      // the child's own maximum resident set
  double cpu_seconds = 0;  // the child's user and system time
};

// Runs the real program in `dir` with its output thrown away, as a scheduler would.
ChildRun RunProgram(const std::string& dir, const char* argument = nullptr) {
  const std::string binary = std::string(TV_BIN_DIR) + "/skeldrin";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    char* const args[] = {const_cast<char*>(binary.c_str()), const_cast<char*>(argument), nullptr};
    execv(binary.c_str(), args);
    _exit(127);
  }
  ChildRun run;
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return run;
}

void CheckRun(benchmark::State& state, const ChildRun& run) {
  if (run.status != 0)
    state.SkipWithError(("skeldrin ended with " + std::to_string(run.status)).c_str());
}

// What starting and ending the process costs with no work at all.
void BM_ProcessOnly(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  for (auto _ : state) CheckRun(state, RunProgram(dir, "--version"));
}
BENCHMARK(BM_ProcessOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// A board's ordinary run: 50 records. The goal is at most twice the bare process's time;
// `vs_process` is the ratio to it, measured alongside so that load on the machine hits both.
// On a disk most of the difference is the flush of each bulletin before it replaces the old
// one; the same run on tmpfs (where a flush costs nothing) shows the program's own share.
void BM_FiftyRecords(benchmark::State& state) {
  const bool tmpfs = state.range(0) == 1;
  if (tmpfs && !std::filesystem::is_directory("/dev/shm")) {
    state.SkipWithError("no /dev/shm");
    return;
  }
  static std::unique_ptr<GameFiles> sets[2];
  auto& set = sets[tmpfs ? 1 : 0];
  if (!set) {
    set = tmpfs ? std::make_unique<GameFiles>(50, Layout::kRandom, "/dev/shm")
                : std::make_unique<GameFiles>(50, Layout::kRandom);
  }
  const GameFiles& files = *set;
  double run_seconds = 0, process_seconds = 0, peak_mb = 0, run_cpu = 0, process_cpu = 0;
  for (auto _ : state) {
    const ChildRun run = RunProgram(files.path());
    CheckRun(state, run);
    run_seconds += run.seconds;
    run_cpu += run.cpu_seconds;
    peak_mb = std::max(peak_mb, run.peak_mb);
    state.PauseTiming();
    const ChildRun bare = RunProgram(files.path(), "--version");
    process_seconds += bare.seconds;
    process_cpu += bare.cpu_seconds;
    state.ResumeTiming();
  }
  state.counters["vs_process"] = run_seconds / process_seconds;
  // The same ratio in processor time: the program's own work, whatever the disk costs.
  state.counters["cpu_vs_process"] = run_cpu / process_cpu;
  state.counters["peak_MB"] = peak_mb;
  state.SetLabel(tmpfs ? "tmpfs" : "temp directory");
}
BENCHMARK(BM_FiftyRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A million records (100 MB) ranked and both bulletins written: goal under 1 s and 200 MB.
void BM_MillionRecords(benchmark::State& state) {
  const auto layout = static_cast<Layout>(state.range(0));
  static std::unique_ptr<GameFiles> files[2];
  auto& slot = files[static_cast<size_t>(layout)];
  if (!slot) slot = std::make_unique<GameFiles>(kMillion, layout);
  double peak_mb = 0;
  for (auto _ : state) {
    const ChildRun run = RunProgram(slot->path());
    CheckRun(state, run);
    peak_mb = std::max(peak_mb, run.peak_mb);
  }
  state.counters["peak_MB"] = peak_mb;
  state.SetLabel(layout == Layout::kRandom ? "random" : "higher at every other record");
}
BENCHMARK(BM_MillionRecords)
    ->Arg(static_cast<int>(Layout::kRandom))
    ->Arg(static_cast<int>(Layout::kEveryOther))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

std::vector<skeldrin::RankEntry> Entries(size_t count, Layout layout) {
  const std::vector<float> scores = Scores(count, layout);
  std::vector<skeldrin::RankEntry> entries(count);
  for (size_t i = 0; i < count; ++i) entries[i] = {scores[i], static_cast<uint32_t>(i)};
  return entries;
}

// One of the two sorts alone, in process, on a fresh copy of the table each time.
template <void (*Sort)(std::vector<skeldrin::RankEntry>&)>
void BM_Sort(benchmark::State& state) {
  const auto layout = static_cast<Layout>(state.range(1));
  const auto entries = Entries(static_cast<size_t>(state.range(0)), layout);
  for (auto _ : state) {
    state.PauseTiming();
    auto table = entries;
    state.ResumeTiming();
    Sort(table);
    benchmark::DoNotOptimize(table.data());
  }
}

// The fast sort.
BENCHMARK_TEMPLATE(
    BM_Sort, static_cast<void (*)(std::vector<skeldrin::RankEntry>&)>(skeldrin::SortRankTable))
    ->Name("BM_SortRankTable")
    ->Args({50, static_cast<int>(Layout::kRandom)})
    ->Args({1000000, static_cast<int>(Layout::kRandom)})
    ->Args({1000000, static_cast<int>(Layout::kEveryOther)})
    ->Unit(benchmark::kMicrosecond);

// The exchange steps the fast sort replaces, on sizes they can still finish.
BENCHMARK_TEMPLATE(BM_Sort, skeldrin::SortRankTableByExchanges)
    ->Name("BM_SortRankTableByExchanges")
    ->Args({50, static_cast<int>(Layout::kRandom)})
    ->Args({65536, static_cast<int>(Layout::kRandom)})
    ->Args({65536, static_cast<int>(Layout::kEveryOther)})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

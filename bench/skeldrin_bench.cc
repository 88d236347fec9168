// Benchmarks of SKELDRIN: whole runs of the real program against `cat` of the same player file
// and a plain program that stable-sorts its scores, and the ranking alone, in process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "skeldrin/bulletin.h"
#include "skeldrin/game_files.h"
#include "skeldrin/leaders.h"
#include "skeldrin/rank_table.h"

namespace {

enum class Layout {
  kRandom,       // scores spread at random, many of them equal
  kEveryOther,   // the higher scores at every other record: the exchange steps' worst case
  kAscending,    // lowest first, in threes
  kDescending,   // highest first, in threes: the table is in order already
  kFewScores,    // ten scores at random: a tenth of the file ties for the first place
  kAllEqual,     // one score throughout
  kTiedAtTenth,  // four players above, one record in four at the tenth place's score
};

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::kRandom:
      return "random";
    case Layout::kEveryOther:
      return "every other";
    case Layout::kAscending:
      return "ascending";
    case Layout::kDescending:
      return "descending";
    case Layout::kFewScores:
      return "ten scores";
    case Layout::kAllEqual:
      return "all equal";
    case Layout::kTiedAtTenth:
      return "ties at tenth";
  }
  return "";
}

std::vector<float> Scores(size_t count, Layout layout) {
  std::mt19937 random(1994);
  std::uniform_int_distribution<int> score(-1000, 99999);
  std::vector<float> scores(count);
  for (size_t i = 0; i < count; ++i) {
    const int s = score(random);
    switch (layout) {
      case Layout::kRandom:
        scores[i] = static_cast<float>(s);
        break;
      case Layout::kEveryOther:
        scores[i] = static_cast<float>(i % 2 == 1 ? 200000 + s : s);
        break;
      case Layout::kAscending:
        scores[i] = static_cast<float>(i / 3);
        break;
      case Layout::kDescending:
        scores[i] = static_cast<float>((count - i) / 3);
        break;
      case Layout::kFewScores:
        scores[i] = static_cast<float>(100 * (random() % 10));
        break;
      case Layout::kAllEqual:
        scores[i] = 100;
        break;
      case Layout::kTiedAtTenth:
        scores[i] = static_cast<float>(s % 4 == 0 ? 1000 : (s + 1000) % 1000);
        break;
    }
  }
  if (layout == Layout::kTiedAtTenth) {
    for (size_t k = 1; k <= 4 && k < count; ++k)
      scores[count * k / 5] = static_cast<float>(5000 + k);
  }
  return scores;
}

// A scratch directory with the game files for one kind of run; removed with the object.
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
    std::ofstream out(path_ + "/player.dat", std::ios::binary);
    std::string chunk;
    for (size_t i = 0; i < records; ++i) {
      std::string record = "Player " + std::to_string(i + 1);
      record.resize(70, ' ');
      const auto bits = std::bit_cast<uint32_t>(scores[i]);
      for (int b = 0; b < 4; ++b) record += static_cast<char>(bits >> (8 * b) & 0xFF);
      record.resize(100, '\0');
      chunk += record;
      if (chunk.size() >= (1 << 20)) {
        out << chunk;
        chunk.clear();
      }
    }
    out << chunk;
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

// Runs a command in `dir` with its output thrown away, as a scheduler would, through the
// small measuring process (see helpers/measure_run.cc).
ChildRun RunCommand(const std::string& dir, const std::string& binary,
                    const char* argument = nullptr) {
  const std::string measure = std::string(TV_BENCH_DIR) + "/measure_run";
  int out[2];
  ChildRun run;
  if (pipe(out) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    char* const args[] = {const_cast<char*>(measure.c_str()), const_cast<char*>(dir.c_str()),
                          const_cast<char*>(binary.c_str()), const_cast<char*>(argument), nullptr};
    execv(measure.c_str(), args);
    _exit(127);
  }
  close(out[1]);
  char line[256] = {};
  size_t got = 0;
  for (ssize_t n;
       got + 1 < sizeof line && (n = read(out[0], line + got, sizeof line - 1 - got)) > 0;) {
    got += static_cast<size_t>(n);
  }
  close(out[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  long peak_kb = 0;
  if (std::sscanf(line, "%d %lf %ld %lf", &run.status, &run.seconds, &peak_kb, &run.cpu_seconds) !=
      4) {
    run.status = -1;
  }
  run.peak_mb = static_cast<double>(peak_kb) / 1024.0;
  return run;
}

// The real program.
ChildRun RunProgram(const std::string& dir, const char* argument = nullptr) {
  return RunCommand(dir, std::string(TV_BIN_DIR) + "/skeldrin", argument);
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

// The player lines of the plain bulletin as the full sort of the whole table gives them:
// every record in a table of max(50, count) entries, SortRankTable, the first ten positions.
std::string FullSortPlayerLines(const std::string& dir) {
  std::ifstream in(dir + "/player.dat", std::ios::binary);
  std::vector<char> record(skeldrin::kPlayerRecordLength);
  std::vector<skeldrin::PlayerRecord> players;
  while (in.read(record.data(), static_cast<std::streamsize>(record.size()))) {
    players.push_back(skeldrin::DecodePlayerRecord(std::string_view(record.data(), record.size())));
  }
  skeldrin::RankTable table(std::max(skeldrin::kRankTableSize, players.size()));
  for (size_t i = 0; i < players.size(); ++i) {
    table.Set(i + 1, players[i].name, std::nearbyint(players[i].score));
  }
  players = {};
  skeldrin::SortRankTable(table);
  std::string lines;
  int rank = 0;
  for (size_t p = 1; p <= skeldrin::kListedPositions; ++p) {
    if (!skeldrin::IsListed(table.Name(p))) continue;
    lines += std::string(10, ' ') + skeldrin::RankText(++rank) + "  " + std::string(table.Name(p)) +
             skeldrin::ScoreText(table.Score(p)) + "\r\n";
  }
  return lines;
}

// The plain bulletin's lines after its seven heading lines.
std::string BulletinPlayerLines(const std::string& dir) {
  std::ifstream in(dir + "/TVBULL.TXT", std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  size_t at = 0;
  for (int line = 0; line < 7 && at != std::string::npos; ++line) {
    at = text.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  return at == std::string::npos ? std::string() : text.substr(at);
}

const std::string kStableSort = std::string(TV_BENCH_DIR) + "/stable_sort_scores";

// A whole run on a player file of `records` records in one layout, each time beside `cat`
// of the same file and the plain stable-sort program, so that `vs_cat` and `vs_stable_sort`
// are ratios measured under the same load. The files are on tmpfs where there is one, so that
// the flush of the bulletins, a matter of the disk (see BM_FiftyRecords), stays out of it.
// Before timing, the bulletin is checked against the full sort of the whole table
// (`same_as_full_sort`).
void BM_Ranking(benchmark::State& state) {
  const auto records = static_cast<size_t>(state.range(0));
  const auto layout = static_cast<Layout>(state.range(1));
  // One set of files at a time: at 2^22 records each is 400 MB.
  static std::unique_ptr<GameFiles> files;
  static std::pair<size_t, Layout> made{0, Layout::kRandom};
  if (!files || made != std::make_pair(records, layout)) {
    files.reset();
    files = std::filesystem::is_directory("/dev/shm")
                ? std::make_unique<GameFiles>(records, layout, "/dev/shm")
                : std::make_unique<GameFiles>(records, layout);
    made = {records, layout};
  }
  const std::string& dir = files->path();
  const ChildRun first = RunProgram(dir);
  CheckRun(state, first);
  const bool same = BulletinPlayerLines(dir) == FullSortPlayerLines(dir);
  if (!same) state.SkipWithError("the bulletin differs from the full sort's");
  double run_seconds = 0, cat_seconds = 0, sort_seconds = 0, peak_mb = first.peak_mb;
  for (auto _ : state) {
    const ChildRun run = RunProgram(dir);
    CheckRun(state, run);
    run_seconds += run.seconds;
    peak_mb = std::max(peak_mb, run.peak_mb);
    state.PauseTiming();
    cat_seconds += RunCommand(dir, "cat", "player.dat").seconds;
    sort_seconds += RunCommand(dir, kStableSort).seconds;
    state.ResumeTiming();
  }
  state.counters["vs_cat"] = run_seconds / cat_seconds;
  state.counters["vs_stable_sort"] = run_seconds / sort_seconds;
  state.counters["peak_MB"] = peak_mb;
  state.counters["same_as_full_sort"] = same ? 1 : 0;
  state.SetLabel(LayoutName(layout));
}

void RankingArgs(benchmark::internal::Benchmark* b) {
  for (const int64_t records :
       {int64_t{1} << 16, int64_t{1} << 20, int64_t{1} << 22, (int64_t{1} << 22) - 1}) {
    for (int layout = 0; layout <= static_cast<int>(Layout::kTiedAtTenth); ++layout) {
      b->Args({records, layout});
    }
  }
}
BENCHMARK(BM_Ranking)
    ->Apply(RankingArgs)
    ->ArgNames({"records", "layout"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A player file that is one hole, as a game that seeks far past its end leaves it: every
// record is 30 zero bytes of name and a score of 0. A file of 1 GiB and one of 4 GiB, with
// `cat` of the smaller: the run's time grows with the size (`4x_vs_1x` near 4) and its
// memory does not.
void BM_SparseFile(benchmark::State& state) {
  GameFiles small(0, Layout::kRandom);
  GameFiles large(0, Layout::kRandom);
  constexpr off_t kGiB = off_t{1} << 30;
  if (truncate((small.path() + "/player.dat").c_str(), kGiB) != 0 ||
      truncate((large.path() + "/player.dat").c_str(), 4 * kGiB) != 0) {
    state.SkipWithError("cannot make the sparse files");
    return;
  }
  // A hole is read back as zeroed pages that the first read puts in the page cache: read
  // both once, so that every timed run finds them as `cat` does.
  RunCommand(small.path(), "cat", "player.dat");
  RunCommand(large.path(), "cat", "player.dat");
  double small_seconds = 0, large_seconds = 0, cat_seconds = 0, peak_mb = 0;
  for (auto _ : state) {
    const ChildRun run = RunProgram(large.path());
    CheckRun(state, run);
    large_seconds += run.seconds;
    peak_mb = std::max(peak_mb, run.peak_mb);
    state.PauseTiming();
    const ChildRun one = RunProgram(small.path());
    CheckRun(state, one);
    small_seconds += one.seconds;
    peak_mb = std::max(peak_mb, one.peak_mb);
    cat_seconds += RunCommand(small.path(), "cat", "player.dat").seconds;
    state.ResumeTiming();
  }
  state.counters["4x_vs_1x"] = large_seconds / small_seconds;
  state.counters["1GiB_vs_cat"] = small_seconds / cat_seconds;
  state.counters["peak_MB"] = peak_mb;
}
BENCHMARK(BM_SparseFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
  state.SetLabel(LayoutName(layout));
}

void SortArgs(benchmark::internal::Benchmark* b) {
  for (const int64_t records : {int64_t{1} << 20, (int64_t{1} << 20) - 1}) {
    for (int layout = 0; layout <= static_cast<int>(Layout::kTiedAtTenth); ++layout) {
      b->Args({records, layout});
    }
  }
}

// The full sort, kept for tables of every entry.
BENCHMARK_TEMPLATE(
    BM_Sort, static_cast<void (*)(std::vector<skeldrin::RankEntry>&)>(skeldrin::SortRankTable))
    ->Name("BM_SortRankTable")
    ->Args({50, static_cast<int>(Layout::kRandom)})
    ->Apply(SortArgs)
    ->Unit(benchmark::kMillisecond);

// The exchange steps the fast sort replaces, on sizes they can still finish.
BENCHMARK_TEMPLATE(BM_Sort, skeldrin::SortRankTableByExchanges)
    ->Name("BM_SortRankTableByExchanges")
    ->Args({50, static_cast<int>(Layout::kRandom)})
    ->Args({65536, static_cast<int>(Layout::kRandom)})
    ->Args({65536, static_cast<int>(Layout::kEveryOther)})
    ->Unit(benchmark::kMicrosecond);

// The first ten places from the leaders alone, on the same tables as the full sort.
void BM_TopOfRanking(benchmark::State& state) {
  const auto layout = static_cast<Layout>(state.range(1));
  const auto entries = Entries(static_cast<size_t>(state.range(0)), layout);
  for (auto _ : state) {
    benchmark::DoNotOptimize(skeldrin::TopOfRanking(entries, skeldrin::kListedPositions).data());
  }
  state.SetLabel(LayoutName(layout));
}
BENCHMARK(BM_TopOfRanking)->Apply(SortArgs)->Unit(benchmark::kMillisecond);

}  // namespace

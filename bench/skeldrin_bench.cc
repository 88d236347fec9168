// Benchmarks of SKELDRIN: whole runs of the real program against `cat` of the same player file,
// on tmpfs and on a disk file system, and the ranking alone, in process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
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
#include <tuple>
#include <vector>

#include "bench/helpers/heap_count.h"
#include "skeldrin/bulletin.h"
#include "skeldrin/game_files.h"
#include "skeldrin/leaders.h"
#include "skeldrin/rank_table.h"
#include "skeldrin/reference/ranking.h"

using namespace tarnvex;

namespace {

enum class Layout {
  kRandom,       // scores spread at random, many of them equal
  kInterleaved,  // the higher scores at every other record: the exchange steps' worst case
  kAscending,    // lowest first, in threes
  kSevenScores,  // seven scores at random: a seventh of the file ties for the first place
  kTiedAtTenth,  // four players above, one record in four at the tenth place's score
  kNineLeaders,  // nine players above, every other record at 0 (never scored), the rest below
  kFractional,   // scores with fractions, spread at random
  kAllZero,      // a new board: every player at 0, the table in order already
  kFewTied,      // four players above, one record in 200 at the tenth place's score: few enough
                 // ties to be followed one by one
  kRareTied,     // the same with one record in 1,000 tied
  kTiedIn64,     // the same with one record in 64 tied
  // Only in process, for the memory a tie takes between the layouts above:
  kTiedIn16,  // the same with one record in 16 tied
  kTiedIn32,  // the same with one record in 32 tied
};
// The layouts the whole runs are measured on.
constexpr int kLayouts = static_cast<int>(Layout::kTiedIn64) + 1;

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::kRandom:
      return "random";
    case Layout::kInterleaved:
      return "interleaved";
    case Layout::kAscending:
      return "ascending";
    case Layout::kSevenScores:
      return "seven scores";
    case Layout::kTiedAtTenth:
      return "ties at tenth";
    case Layout::kNineLeaders:
      return "nine leaders, every other tied";
    case Layout::kFractional:
      return "fractional";
    case Layout::kAllZero:
      return "all zero";
    case Layout::kFewTied:
      return "one in 200 tied";
    case Layout::kRareTied:
      return "one in 1000 tied";
    case Layout::kTiedIn64:
      return "one in 64 tied";
    case Layout::kTiedIn16:
      return "one in 16 tied";
    case Layout::kTiedIn32:
      return "one in 32 tied";
  }
  return "";
}

// The layouts where one record in so many ties at the tenth place's score, four players above
// and the rest below: how many, or 0 for the others.
int TiedOneIn(Layout layout) {
  switch (layout) {
    case Layout::kTiedAtTenth:
      return 4;
    case Layout::kFewTied:
      return 200;
    case Layout::kRareTied:
      return 1000;
    case Layout::kTiedIn64:
      return 64;
    case Layout::kTiedIn16:
      return 16;
    case Layout::kTiedIn32:
      return 32;
    default:
      return 0;
  }
}

std::vector<float> Scores(size_t count, Layout layout) {
  std::mt19937 random(1994);
  std::uniform_int_distribution<int> score(-1000, 99999);
  std::vector<float> scores(count);
  const int one_in = TiedOneIn(layout);
  for (size_t i = 0; i < count; ++i) {
    const int s = score(random);
    if (one_in != 0) {
      scores[i] = static_cast<float>(s % one_in == 0 ? 1000 : (s + 1000) % 1000);
      continue;
    }
    switch (layout) {
      case Layout::kRandom:
        scores[i] = static_cast<float>(s);
        break;
      case Layout::kInterleaved:
        scores[i] = static_cast<float>(i % 2 == 1 ? 200000 + s : s);
        break;
      case Layout::kAscending:
        scores[i] = static_cast<float>(i / 3);
        break;
      case Layout::kSevenScores:
        scores[i] = static_cast<float>(100 * (random() % 7));
        break;
      case Layout::kNineLeaders:
        scores[i] = static_cast<float>(i % 2 == 0 ? 0 : -1 - (s + 1000) % 500);
        break;
      case Layout::kFractional:
        scores[i] = static_cast<float>(s) + static_cast<float>(random() % 1000) / 1000.0f;
        break;
      case Layout::kAllZero:
        scores[i] = 0;
        break;
      default:
        break;
    }
  }
  const bool four = one_in != 0;
  const size_t leaders = four ? 4 : layout == Layout::kNineLeaders ? 9 : 0;
  for (size_t k = 1; k <= leaders && k < count; ++k) {
    scores[count * k / (leaders + 1) + 1] = static_cast<float>(5000 + k);
  }
  return scores;
}

// A scratch directory with the game files for one kind of run; removed with the object. The
// player file is flushed to its disk once written, so that no write-back of it runs while
// the runs are timed; it stays in the page cache.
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
    const int fd = open((path_ + "/player.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    std::string chunk;
    for (size_t i = 0; i < records; ++i) {
      std::string record = "Player " + std::to_string(i + 1);
      record.resize(70, ' ');
      const auto bits = std::bit_cast<uint32_t>(scores[i]);
      for (int b = 0; b < 4; ++b) record += static_cast<char>(bits >> (8 * b) & 0xFF);
      record.resize(100, '\0');
      chunk += record;
      if (chunk.size() >= (1 << 20) || i + 1 == records) {
        if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
          std::abort();
        }
        chunk.clear();
      }
    }
    fdatasync(fd);
    close(fd);
  }
  ~GameFiles() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The two file systems the whole runs are measured on: tmpfs, and a disk file system (the
// build tree's, or TV_BENCH_DISK_DIR), each holding the files in its page cache.
enum class Storage { kTmpfs, kDisk };

std::filesystem::path StorageDir(Storage place) {
  if (place == Storage::kTmpfs) return "/dev/shm";
  if (const char* dir = std::getenv("TV_BENCH_DISK_DIR")) return dir;
  return TV_BENCH_DIR;
}

// What the file system under `dir` is, for the label; empty when it is not the kind asked.
std::string FileSystemOf(const std::filesystem::path& dir, Storage place) {
  struct statfs fs {};
  if (!std::filesystem::is_directory(dir) || statfs(dir.c_str(), &fs) != 0) return "";
  const bool tmpfs = static_cast<unsigned long>(fs.f_type) == TMPFS_MAGIC;
  if (tmpfs != (place == Storage::kTmpfs)) return "";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case TMPFS_MAGIC:
      return "tmpfs";
    case EXT4_SUPER_MAGIC:
      return "ext4";
    case XFS_SUPER_MAGIC:
      return "xfs";
    case BTRFS_SUPER_MAGIC:
      return "btrfs";
    default:
      return "disk";
  }
}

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

// The real program: the one built here, or TV_BENCH_SKELDRIN (another build, to compare).
std::string Skeldrin() {
  if (const char* p = std::getenv("TV_BENCH_SKELDRIN")) return p;
  return std::string(TV_BIN_DIR) + "/skeldrin";
}

ChildRun RunProgram(const std::string& dir, const char* argument = nullptr) {
  return RunCommand(dir, Skeldrin(), argument);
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
// `tied` is set to the number of entries at the tenth position's score.
std::string FullSortPlayerLines(const std::string& dir, size_t& tied) {
  const std::string file = dir + "/player.dat";
  std::ifstream in(file, std::ios::binary);
  std::vector<char> chunk(size_t{1000} * skeldrin::kPlayerRecordLength);
  std::vector<skeldrin::RankEntry> entries;
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    const auto got = static_cast<size_t>(in.gcount());
    for (size_t at = 0; at + skeldrin::kPlayerRecordLength <= got;
         at += skeldrin::kPlayerRecordLength) {
      const float score = std::nearbyint(skeldrin::DecodeScore(chunk.data() + at));
      entries.push_back({score, static_cast<uint32_t>(entries.size())});
    }
  }
  const size_t records = entries.size();
  while (entries.size() < skeldrin::kRankTableSize) {
    entries.push_back({0.0f, static_cast<uint32_t>(entries.size())});
  }
  skeldrin::SortRankTable(entries);
  const float last = entries[std::min(entries.size(), skeldrin::kListedPositions) - 1].score;
  tied = static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                           [&](const auto& e) { return e.score == last; }));
  std::ifstream names(file, std::ios::binary);
  std::string lines;
  int rank = 0;
  for (size_t p = 0; p < skeldrin::kListedPositions; ++p) {
    std::string name(skeldrin::kNameLength, ' ');
    if (entries[p].name < records) {
      names.seekg(static_cast<std::streamoff>(entries[p].name) * skeldrin::kPlayerRecordLength);
      names.read(name.data(), static_cast<std::streamsize>(name.size()));
    }
    if (!skeldrin::IsListed(name)) continue;
    lines += std::string(10, ' ') + skeldrin::RankText(++rank) + "  " + name +
             skeldrin::ScoreText(entries[p].score) + "\r\n";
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

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A whole run on a player file of `records` records in one layout, on tmpfs or on a disk
// file system, each time paired with `cat` of the same file (its output thrown away, as the
// run's is). Goals: `vs_cat`, the median of the pairs' ratios, at most 1.5 (aiming at 1.0);
// `peak_MB` under 40 at 2^22 records; `bytes_per_tied`, the peak beyond a run of 50 records
// on the same file system shared among the players tied at the tenth place's score, at most
// 4 (the resident set's own noise, some 100 KB, blurs it below a few hundred thousand ties:
// BM_RankingHeap counts the same exactly). `beyond_fixed_vs_cat` is the same ratio once each side's
// run on 50 records is taken off (the start, and the flush of the bulletins on a disk): equal at
// 2^20, 2^22 and 2^24 records, it shows a cost linear in the records, as do `ns_per_record` beside
// `cat_ns_per_record`. Before timing, the bulletin is checked against the full sort of the whole
// table
// (`same_as_full_sort`). The time shown is the run's own.
void BM_Ranking(benchmark::State& state) {
  const auto records = static_cast<size_t>(state.range(0));
  const auto layout = static_cast<Layout>(state.range(1));
  const auto place = static_cast<Storage>(state.range(2));
  const std::filesystem::path base = StorageDir(place);
  const std::string file_system = FileSystemOf(base, place);
  if (file_system.empty()) {
    state.SkipWithError((base.string() + " is not the file system asked for").c_str());
    return;
  }
  // One set of files at a time: at 2^24 records each is 1.6 GB.
  static std::unique_ptr<GameFiles> files;
  static std::tuple<size_t, Layout, Storage> made{0, Layout::kRandom, Storage::kTmpfs};
  if (!files || made != std::make_tuple(records, layout, place)) {
    files.reset();
    files = std::make_unique<GameFiles>(records, layout, base);
    made = {records, layout, place};
  }
  const GameFiles small(50, Layout::kRandom, base);
  const double base_mb = RunProgram(small.path()).peak_mb;
  const std::string& dir = files->path();
  const ChildRun first = RunProgram(dir);
  CheckRun(state, first);
  size_t tied = 0;
  const bool same = BulletinPlayerLines(dir) == FullSortPlayerLines(dir, tied);
  if (!same) state.SkipWithError("the bulletin differs from the full sort's");
  RunCommand(dir, "cat", "player.dat");
  std::vector<double> ratios, beyond, run_ns, cat_ns;
  double peak_mb = first.peak_mb;
  for (auto _ : state) {
    const ChildRun run = RunProgram(dir);
    CheckRun(state, run);
    const ChildRun cat = RunCommand(dir, "cat", "player.dat");
    ratios.push_back(run.seconds / cat.seconds);
    run_ns.push_back(run.seconds * 1e9 / static_cast<double>(records));
    cat_ns.push_back(cat.seconds * 1e9 / static_cast<double>(records));
    peak_mb = std::max(peak_mb, run.peak_mb);
    state.SetIterationTime(run.seconds);
    const double fixed = RunProgram(small.path()).seconds;
    const double cat_fixed = RunCommand(small.path(), "cat", "player.dat").seconds;
    if (cat.seconds > cat_fixed)
      beyond.push_back((run.seconds - fixed) / (cat.seconds - cat_fixed));
  }
  state.counters["vs_cat"] = Median(ratios);
  state.counters["beyond_fixed_vs_cat"] = Median(beyond);
  // The cost a record of the run and of `cat`, medians: alike at every size when both are
  // linear.
  state.counters["ns_per_record"] = Median(run_ns);
  state.counters["cat_ns_per_record"] = Median(cat_ns);
  state.counters["peak_MB"] = peak_mb;
  state.counters["tied"] = static_cast<double>(tied);
  // Only where the ties are enough to tell from the peak's own noise.
  if (tied >= 10000) {
    state.counters["bytes_per_tied"] =
        std::max(0.0, peak_mb - base_mb) * 1048576.0 / static_cast<double>(tied);
  }
  state.counters["same_as_full_sort"] = same ? 1 : 0;
  state.SetLabel(std::string(LayoutName(layout)) + ", " + file_system);
}

// Every layout at 2^22 and 2^24 records, the three heavy in ties at 2^20 too, on both file
// systems.
void RankingArgs(benchmark::internal::Benchmark* b) {
  for (const int64_t records : {int64_t{1} << 20, int64_t{1} << 22, int64_t{1} << 24}) {
    for (int layout = 0; layout < kLayouts; ++layout) {
      const auto l = static_cast<Layout>(layout);
      const bool heavy =
          l == Layout::kSevenScores || l == Layout::kTiedAtTenth || l == Layout::kNineLeaders;
      if (records == (int64_t{1} << 20) && !heavy) continue;
      for (int place = 0; place <= 1; ++place) b->Args({records, layout, place});
    }
  }
}
BENCHMARK(BM_Ranking)
    ->Apply(RankingArgs)
    ->ArgNames({"records", "layout", "fs"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

// The ranking alone, in process, on the heap it takes: a table of `records` entries in one
// layout, each entry taken as the player file reader takes it, then ranked. Counted
// allocation by allocation, it has none of a whole run's noise. The goal is at most 4 bytes
// a player tied at the tenth place's score, in every layout and at every size, beyond a fixed
// base. `bytes_per_tied` is the most the heap held beyond what the same work on a table as
// long with no ties held (fractional scores, one player at the tenth place), shared among the
// tied. `counting_base_KB` is the base: what ranking the same table with the fewest ties that
// are counted (256) takes beyond the one with none, the blocks the counting holds whatever
// the ties (a few kilobytes at every size); `bytes_per_tied_past_base` is what each tie
// beyond those takes on top of it. `rank_share` shows where the time goes: the part of the
// run spent ranking once every entry is taken.
void BM_RankingHeap(benchmark::State& state) {
  const auto records = static_cast<size_t>(state.range(0));
  const auto layout = static_cast<Layout>(state.range(1));
  const std::vector<float> scores = Scores(records, layout);
  std::vector<float> sorted = scores;
  std::nth_element(sorted.begin(), sorted.begin() + 9, sorted.end(), std::greater<>());
  const float tenth = sorted[9];
  sorted = {};
  const auto tied = static_cast<size_t>(std::count(scores.begin(), scores.end(), tenth));
  const auto run = [](const std::vector<float>& table, double* rank_seconds) {
    skeldrin::Contenders contenders(skeldrin::kListedPositions,
                                    skeldrin::Contenders::Method::kChoose, table.size());
    for (const float score : table) {
      if (!contenders.TakesAsStored(score)) contenders.Offer(score);
    }
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(contenders.Rank().data());
    if (rank_seconds != nullptr) {
      *rank_seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  };
  // The base: a table as long with no ties, its scores all distinct, which takes every fixed
  // part a long table takes (the leaders' arrays, their raises).
  const std::vector<float> untied = Scores(records, Layout::kFractional);
  tv_bench::ResetHeapPeak();
  const size_t held = tv_bench::HeapHeld();
  run(untied, nullptr);
  const size_t base = tv_bench::HeapPeak() - held;
  // The counting's own fixed base: the same table with just as many players tied at the
  // tenth place's score (above all the rest, spread evenly) as are counted rather than
  // followed. It holds a block of each kind the counting holds, whatever the ties.
  constexpr uint64_t kFewestCounted = skeldrin::Contenders::kFollowMost;
  size_t counted_base = base;
  {
    std::vector<float> fewest = untied;
    for (uint64_t k = 0; k < kFewestCounted; ++k) fewest[records * k / kFewestCounted] = 200000.0f;
    tv_bench::ResetHeapPeak();
    const size_t held_with = tv_bench::HeapHeld();
    run(fewest, nullptr);
    counted_base = std::max(base, tv_bench::HeapPeak() - held_with);
  }
  size_t peak = 0;
  double rank_seconds = 0;
  double seconds = 0;
  for (auto _ : state) {
    tv_bench::ResetHeapPeak();
    const auto start = std::chrono::steady_clock::now();
    run(scores, &rank_seconds);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = std::max(peak, tv_bench::HeapPeak() - held);
  }
  state.counters["tied"] = static_cast<double>(tied);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1048576.0;
  state.counters["bytes_per_tied"] = static_cast<double>(peak - std::min(peak, base)) /
                                     static_cast<double>(std::max<size_t>(tied, 1));
  state.counters["counting_base_KB"] = static_cast<double>(counted_base - base) / 1024.0;
  if (tied > kFewestCounted) {
    state.counters["bytes_per_tied_past_base"] =
        static_cast<double>(peak - std::min(peak, counted_base)) /
        static_cast<double>(tied - kFewestCounted);
  }
  state.counters["rank_share"] = rank_seconds / seconds;
  state.counters["ns_per_record"] =
      seconds * 1e9 / static_cast<double>(records) / static_cast<double>(state.iterations());
  state.SetLabel(LayoutName(layout));
}

void RankingHeapArgs(benchmark::internal::Benchmark* b) {
  for (const int64_t records : {int64_t{1} << 20, int64_t{1} << 22, int64_t{1} << 24}) {
    for (const Layout layout :
         {Layout::kRandom, Layout::kSevenScores, Layout::kTiedAtTenth, Layout::kNineLeaders,
          Layout::kFractional, Layout::kTiedIn16, Layout::kTiedIn32, Layout::kTiedIn64,
          Layout::kFewTied, Layout::kRareTied}) {
      b->Args({records, static_cast<int64_t>(layout)});
    }
  }
}
BENCHMARK(BM_RankingHeap)
    ->Apply(RankingHeapArgs)
    ->ArgNames({"records", "layout"})
    ->Unit(benchmark::kMillisecond)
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
    for (int layout = 0; layout < kLayouts; ++layout) b->Args({records, layout});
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
    ->Args({65536, static_cast<int>(Layout::kInterleaved)})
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

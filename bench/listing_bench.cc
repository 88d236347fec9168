// Speed of directory listing: ScanDirectory over directories of 1,000 to 100,000 entries,
// against a plain readdir loop, a readdir-and-stat loop and a loop that also reads one
// attribute of each entry, over the same directory; a lookup of one name against a whole
// search; a search that deletes each entry of 20,000 against `rm -rf` of the same tree.
// BM_ScanAgainstBaseline runs a first or a repeated scan and its baseline in turn and gives
// the median of the pairs' ratios, the figure to quote on a shared machine.
// Directories are made under TMPDIR: run once with TMPDIR on a disk file system and once
// on tmpfs (TMPDIR=/dev/shm). The attribute baseline reads by path, as the listing does on
// kernels before 6.13; on later ones the listing reads through the directory's descriptor
// (getxattrat), which spares the kernel the walk down the directory's path, so the first
// scan is also paired with a baseline that reads as the listing does (`vs_same_calls`).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tarnvex/biosutil/files.h>
#include <tarnvex/biosutil/listing.h>
#include <tarnvex/host/headless.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/session.h>

#include "host/posix_disk.h"

using namespace tarnvex;

namespace {

// Lists a directory once on a machine of its own.
void GiveAliases(const std::string& path) {
  pc::Machine machine;
  host::Headless headless;
  headless.PlugInto(machine);
  runtime::Session session(machine);
  machine.drives.Map('D', path);
  std::string buffer;
  int16_t err = 0;
  for (biosutil::FindFirstEntry("D:\\*.*", buffer, err, 0x3F); err == 0;
       biosutil::FindNextEntry("", buffer, err, 0x3F)) {
  }
}

// A scratch directory of `count` files with names of mixed forms (short, long, case
// duplicates), made once per size for the whole run and removed at its end.
class Directory {
 public:
  explicit Directory(int count) {
    std::string templ = (std::filesystem::temp_directory_path() / "tvlist.XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = templ;
    for (int i = 0; i < count; ++i) {
      const std::string name = i % 3 == 0   ? "F" + std::to_string(i) + ".DAT"
                               : i % 3 == 1 ? "a long file name " + std::to_string(i) + ".text"
                                            : "f" + std::to_string(i - 2) + ".dat";
      const int fd = open((path_ + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd < 0) std::abort();
      close(fd);
    }
    // The entries get their aliases when a program first lists the directory; that is
    // done here, so the timed scans see a directory as programs mostly do, aliases given
    // long before.
    GiveAliases(path_);
    // Listings and attribute records made within a second of a change are not kept, since
    // time stamps move in clock ticks: the timed scans start once the directory has settled,
    // as a directory a program lists usually has.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  }
  ~Directory() { std::filesystem::remove_all(path_); }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const Directory& DirectoryOf(int count) {
  static std::map<int, std::unique_ptr<Directory>> made;
  auto& dir = made[count];
  if (!dir) dir = std::make_unique<Directory>(count);
  return *dir;
}

// A machine whose drive D: is the directory of `count` entries.
struct DriveD {
  explicit DriveD(int count) : dir(DirectoryOf(count)) {
    headless.PlugInto(machine);
    machine.drives.Map('D', dir.path());
  }
  const Directory& dir;  // made before the session opens, since making it opens its own
  pc::Machine machine;
  host::Headless headless;
  runtime::Session session{machine};
};

void BM_ScanDirectory(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  DriveD drive(count);
  biosutil::DirTable table;
  for (auto _ : state) {
    std::string path = "D:\\*.*";
    int16_t listed = 0;
    biosutil::ScanDirectory(path, table, "NRHSDA", listed);
    if (listed != std::min(count, 32767)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(table.data());
  }
  // The rows listed: a listing holds at most 32767.
  state.SetItemsProcessed(state.iterations() * std::min(count, 32767));
}
BENCHMARK(BM_ScanDirectory)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first scan a program makes of a directory: a new machine each time, nothing of the
// directory listed or read before.
void BM_ScanDirectoryFirst(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  DirectoryOf(count);
  biosutil::DirTable table;
  for (auto _ : state) {
    state.PauseTiming();
    auto drive = std::make_unique<DriveD>(count);
    state.ResumeTiming();
    std::string path = "D:\\*.*";
    int16_t listed = 0;
    biosutil::ScanDirectory(path, table, "NRHSDA", listed);
    if (listed != std::min(count, 32767)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(table.data());
    state.PauseTiming();
    drive.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScanDirectoryFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A whole search, every entry found and none kept: the cost per step at any size, beyond
// the 32767 rows a listing holds.
void BM_SearchEveryEntry(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  DriveD drive(count);
  for (auto _ : state) {
    std::string buffer;
    int16_t err = 0;
    int found = 0;
    for (biosutil::FindFirstEntry("D:\\*.*", buffer, err, 0x3F); err == 0;
         biosutil::FindNextEntry("", buffer, err, 0x3F)) {
      ++found;
    }
    if (found != count) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SearchEveryEntry)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The least a listing does: read the names (as `ls -f` does).
void BM_ReaddirBaseline(benchmark::State& state) {
  const Directory& dir = DirectoryOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DIR* d = opendir(dir.path().c_str());
    int names = 0;
    while (const dirent* e = readdir(d)) names += e->d_name[0] != 0;
    closedir(d);
    benchmark::DoNotOptimize(names);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReaddirBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The least a listing with sizes and dates does: the names and a stat of each. A repeated
// scan compares with this one, since the attribute records it shows were read before.
off_t ReaddirStat(const Directory& dir) {
  DIR* d = opendir(dir.path().c_str());
  off_t total = 0;
  while (const dirent* e = readdir(d)) {
    struct stat st {};
    if (fstatat(dirfd(d), e->d_name, &st, 0) == 0) total += st.st_size;
  }
  closedir(d);
  return total;
}

// The least a first listing does: the names, a stat and one attribute read of each, by path,
// or with `at` through the directory's descriptor where the kernel can (the disk's own call,
// which the listing makes), else by path as the listing then does.
off_t ReaddirStatAttribute(const Directory& dir, bool at = false) {
  DIR* d = opendir(dir.path().c_str());
  off_t total = 0;
  char value[256];
  host::PosixDisk disk;
  std::string record;
  const std::string name = "user.DOSATTRIB";
  while (const dirent* e = readdir(d)) {
    struct stat st {};
    if (fstatat(dirfd(d), e->d_name, &st, 0) == 0) total += st.st_size;
    if (at) {
      const pc::DiskResult read = disk.GetAttributeAt(dirfd(d), e->d_name, name, record);
      if (read.ok() || read.error != ENOSYS) {
        total += static_cast<off_t>(record.size());
        continue;
      }
    }
    const std::string path = dir.path() + "/" + e->d_name;
    total += getxattr(path.c_str(), name.c_str(), value, sizeof value);
  }
  closedir(d);
  return total;
}

void BM_ReaddirStatBaseline(benchmark::State& state) {
  const Directory& dir = DirectoryOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReaddirStat(dir));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReaddirStatBaseline)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_ReaddirStatAttributeBaseline(benchmark::State& state) {
  const Directory& dir = DirectoryOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReaddirStatAttribute(dir));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReaddirStatAttributeBaseline)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A scan and its baseline in turn, each pair timed back to back, so that a shared machine
// whose speed drifts moves both alike: `vs_baseline` is the median of the pairs' ratios.
// Argument 1 chooses the first scan (a new machine each time, against readdir, stat and the
// attribute read by path; `vs_same_calls` against the attribute read as the listing makes
// it), 0 the repeated scan (against readdir and stat).
void BM_ScanAgainstBaseline(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool first = state.range(1) != 0;
  const Directory& dir = DirectoryOf(count);
  auto drive = std::make_unique<DriveD>(count);
  biosutil::DirTable table;
  std::vector<double> ratios;
  std::vector<double> same_calls;
  const auto scan = [&] {
    std::string path = "D:\\*.*";
    int16_t listed = 0;
    biosutil::ScanDirectory(path, table, "NRHSDA", listed);
    if (listed != std::min(count, 32767)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(table.data());
  };
  const auto timed = [](const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return Seconds(std::chrono::steady_clock::now() - start);
  };
  if (!first) scan();  // the listing and the records kept from here on
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      drive.reset();  // one session at a time
      drive = std::make_unique<DriveD>(count);
      state.ResumeTiming();
    }
    const auto baseline = [&] {
      benchmark::DoNotOptimize(first ? ReaddirStatAttribute(dir) : ReaddirStat(dir));
    };
    const auto baseline_at = [&] { benchmark::DoNotOptimize(ReaddirStatAttribute(dir, true)); };
    // Each goes first in turn, so neither always finds the other's work in the caches.
    double scanned = 0;
    double baseline_time = 0;
    double baseline_at_time = 0;
    if (ratios.size() % 2 == 0) {
      scanned = timed(scan);
      baseline_time = timed(baseline);
      if (first) baseline_at_time = timed(baseline_at);
    } else {
      if (first) baseline_at_time = timed(baseline_at);
      baseline_time = timed(baseline);
      scanned = timed(scan);
    }
    ratios.push_back(scanned / baseline_time);
    if (first) same_calls.push_back(scanned / baseline_at_time);
  }
  state.counters["vs_baseline"] = Median(ratios);
  if (first) state.counters["vs_same_calls"] = Median(same_calls);
}
BENCHMARK(BM_ScanAgainstBaseline)
    ->ArgNames({"entries", "first"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

// One name looked up in a directory that has been listed: an alias, and a name in other
// case, each reaching its host entry (GetAttributes). Compare with BM_SearchEveryEntry.
void BM_LookUpOneName(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  DriveD drive(count);
  std::string buffer;
  int16_t err = 0;
  std::string alias;
  for (biosutil::FindFirstEntry("D:\\*.*", buffer, err, 0x3F); err == 0;
       biosutil::FindNextEntry("", buffer, err, 0x3F)) {
    const std::string name = buffer.substr(30, buffer.find('\0', 30) - 30);
    if (name.find('~') != std::string::npos) alias = name;  // the last alias in the listing
  }
  const std::string other_case = "d:\\f0.dAt";  // F0.DAT and f0.dat both exist
  for (auto _ : state) {
    std::string attributes;
    int16_t ok = 0;
    biosutil::GetAttributes("D:\\" + alias, attributes, ok);
    if (ok != 1) state.SkipWithError("alias not found");
    biosutil::GetAttributes(other_case, attributes, ok);
    if (ok != 1) state.SkipWithError("name not found");
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_LookUpOneName)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A tree of `count` files, half of them with long names, made afresh for each run.
std::string MakeDeletionTree(int count) {
  std::string templ = (std::filesystem::temp_directory_path() / "tvdel.XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) std::abort();
  for (int i = 0; i < count; ++i) {
    const std::string name = i % 2 == 0 ? "F" + std::to_string(i) + ".DAT"
                                        : "a long file name " + std::to_string(i) + ".text";
    const int fd = open((templ + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) std::abort();
    close(fd);
  }
  return templ;
}

// A DOS program's `del *.*`: search, then delete each entry found.
void BM_SearchAndDelete(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::string tree = MakeDeletionTree(count);
    auto machine = std::make_unique<pc::Machine>();
    host::Headless headless;
    headless.PlugInto(*machine);
    auto session = std::make_unique<runtime::Session>(*machine);
    machine->drives.Map('D', tree);
    state.ResumeTiming();
    std::string buffer;
    int16_t err = 0;
    int deleted = 0;
    for (biosutil::FindFirstEntry("D:\\*.*", buffer, err, 0); err == 0;
         biosutil::FindNextEntry("", buffer, err, 0)) {
      int16_t ok = 0;
      biosutil::DeleteFile("D:\\" + buffer.substr(30, buffer.find('\0', 30) - 30), ok);
      deleted += ok;
    }
    state.PauseTiming();
    if (deleted != count) state.SkipWithError("not every file deleted");
    session.reset();
    machine.reset();
    std::filesystem::remove_all(tree);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SearchAndDelete)->Arg(20000)->Unit(benchmark::kMillisecond);

// The baseline: `rm -rf` of the same tree, as a process of its own.
void BM_RmRfBaseline(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::string tree = MakeDeletionTree(count);
    state.ResumeTiming();
    const char* argv[] = {"rm", "-rf", tree.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "rm", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0) {
      state.SkipWithError("cannot start rm");
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (status != 0 || std::filesystem::exists(tree)) state.SkipWithError("rm failed");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RmRfBaseline)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

// Speed of directory listing: ScanDirectory over directories of 1,000 to 100,000 entries,
// against a plain readdir loop and a readdir-and-stat loop over the same directory.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

#include "biosutil/files.h"
#include "biosutil/listing/listing.h"
#include "host/headless.h"
#include "pc/machine.h"
#include "runtime/session.h"

namespace {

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
  explicit DriveD(int count) {
    headless.PlugInto(machine);
    machine.drives.Map('D', DirectoryOf(count).path());
  }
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

// The least a listing with sizes, dates and attributes does: the names, a stat of each and
// its DOS attribute record.
void BM_ReaddirStatBaseline(benchmark::State& state) {
  const Directory& dir = DirectoryOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DIR* d = opendir(dir.path().c_str());
    off_t total = 0;
    while (const dirent* e = readdir(d)) {
      struct stat st {};
      if (fstatat(dirfd(d), e->d_name, &st, 0) == 0) total += st.st_size;
      char attributes[64];
      const std::string path = dir.path() + "/" + e->d_name;
      total += getxattr(path.c_str(), "user.DOSATTRIB", attributes, sizeof attributes) > 0 ? 1 : 0;
    }
    closedir(d);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReaddirStatBaseline)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

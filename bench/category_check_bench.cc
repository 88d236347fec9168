// LEXFORGE's --check on a board's worth of categories, beside `cat` of the same files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// 100 clean categories of 1,000 words each, in a directory of their own.
class Categories {
 public:
  Categories() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tv-check-XXXXXX").string();
    dir_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
    for (int n = 0; n < 100; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "CAT%02d.DAT", n);
      std::string bytes = "CATEGORY " + std::to_string(n) + "\r\n1000\r\n";
      for (int w = 0; w < 1000; ++w) {
        bytes += "WORD NUMBER " + std::to_string(n * 1000 + w) + "\r\n";
      }
      const std::string path = dir_ + "/" + name;
      std::FILE* f = std::fopen(path.c_str(), "wb");
      if (f == nullptr) continue;
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      paths_.push_back(path);
    }
  }
  ~Categories() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  Categories(const Categories&) = delete;
  Categories& operator=(const Categories&) = delete;

  const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::string dir_;
  std::vector<std::string> paths_;
};

// Runs `program` with `args` and the files, output thrown away; the exit status (or -1) and
// the wall seconds it took.
int Run(const std::string& program, std::vector<std::string> args,
        const std::vector<std::string>& files, double& seconds) {
  args.insert(args.begin(), program);
  args.insert(args.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int status = -1;
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
  }
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `vs_cat`: the time of --check over the time of `cat` of the same 100 files, each pair run
// one after the other, so both meet the same load. The goal is at most 3.
void BM_CheckHundredCategories(benchmark::State& state) {
  static const Categories categories;
  const std::string lexforge = std::string(TV_BIN_DIR) + "/lexforge";
  double check_seconds = 0;
  double cat_seconds = 0;
  double seconds = 0;
  if (categories.paths().size() != 100 ||
      Run(lexforge, {"--check"}, categories.paths(), seconds) != 0) {
    state.SkipWithError("the categories could not be made, or do not check clean");
    return;
  }
  Run("cat", {}, categories.paths(), seconds);  // the files in the page cache for both
  for (auto _ : state) {
    Run(lexforge, {"--check"}, categories.paths(), seconds);
    check_seconds += seconds;
    state.SetIterationTime(seconds);
    Run("cat", {}, categories.paths(), seconds);
    cat_seconds += seconds;
  }
  state.counters["vs_cat"] = check_seconds / cat_seconds;
}
BENCHMARK(BM_CheckHundredCategories)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

}  // namespace

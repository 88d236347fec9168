// LEXFORGE's terminal cost per interaction: bytes for a menu move and a pager line, and the
// time from a key on the terminal to its echo on the screen.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/posix_disk.h"
#include "host/screen_writer.h"
#include "host/term_caps.h"
#include "lexforge/lexforge.h"
#include "pc/machine.h"
#include "runtime/errors.h"
#include "runtime/session.h"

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
  machine.Plug(&recorder, &headless, &headless, &headless);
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
    const auto frames = FramesFor({pc::Key::Char(13), pc::Key::Extended(pc::scan::kDown)});
    bytes = frames.size() >= 3 ? frames.back() : 0;
  }
  state.counters["bytes_per_line"] = static_cast<double>(bytes);
  state.counters["goal_under"] = 400;
}
BENCHMARK(BM_PagerLineScroll)->Unit(benchmark::kMillisecond);

// Reads what the program writes until it has been quiet for `quiet_ms`.
size_t Drain(int fd, int quiet_ms) {
  size_t total = 0;
  char buf[65536];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, quiet_ms) > 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  return total;
}

// The real binary in a pseudo-terminal: time from writing a key to the first byte of the
// screen change it causes.
void BM_KeyToScreenLatency(benchmark::State& state) {
  const std::string binary = std::string(TV_BIN_DIR) + "/lexforge";
  int master = -1;
  winsize ws{25, 80, 0, 0};
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (chdir("/tmp") != 0) _exit(127);
    execl(binary.c_str(), "lexforge", static_cast<char*>(nullptr));
    _exit(127);
  }
  Drain(master, 200);  // the first frame
  double worst = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (write(master, "\x1b[C", 3) != 3) break;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) {
      state.SkipWithError("no screen change");
      break;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000.0);
    Drain(master, 5);
  }
  state.counters["worst_ms"] = worst;
  state.counters["goal_under_ms"] = 5;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(master);
}
BENCHMARK(BM_KeyToScreenLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

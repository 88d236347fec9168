// The full-screen terminal host: presenter, keyboard, clock and speaker over one tty.
#include "host/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "host/key_decoder.h"
#include "host/posix_disk.h"
#include "host/real_clock.h"
#include "host/screen_writer.h"
#include "host/signal_guard.h"
#include "host/term_caps.h"
#include "host/tty_device.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace host {

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Sleeps of a program that polls without pause: short at first, so a key typed right after
// a screen change is seen at once, then capped, so an idle program costs next to nothing.
constexpr int kBusyPollsBeforeSleep = 2;
constexpr int kMaxSleepMs = 16;
// A tone that starts within one clock tick of the previous one's end continues its sound.
constexpr double kBurstGapSeconds = 1.0 / 18.2;

class TtyTerminal final : public Terminal {
 public:
  TtyTerminal()
      : caps_(TermCaps::Detect(nullptr, tty_.out_fd(), LocaleIsUtf8())),
        writer_(caps_),
        decoder_(caps_.keys, KeyDecoder::EscDelayFrom(std::getenv("ESCDELAY")), caps_.utf8),
        enter_(writer_.EnterBytes()),
        leave_(writer_.LeaveBytes()),
        guard_(TerminalRestore{tty_.in_fd(), tty_.out_fd(), tty_.saved(), tty_.raw(), leave_,
                               enter_}) {
    tty_.EnterRaw();
    tty_.WriteAll(enter_);
    const TermSize size = tty_.Size();
    writer_.SetSize(size.rows, size.columns);
  }

  ~TtyTerminal() override {
    guard_.ReleaseTerminal();  // writes leave_ and puts the modes back
    tty_.RestoreModes();
  }

  pc::Adapter adapter() const override {
    return caps_.monochrome() ? pc::Adapter::kMonochrome : pc::Adapter::kColour;
  }

  void Present(const pc::Memory& memory) override {
    TakeSignals();
    frame_.clear();
    writer_.Render(memory, frame_);
    if (!frame_.empty()) tty_.WriteAll(frame_);
  }

  void Poll(pc::KeyboardBuffer& keyboard, bool idle) override {
    TakeSignals();
    ReadKeys();
    if (pending_.empty() && idle) {
      if (++busy_polls_ > kBusyPollsBeforeSleep) {
        const int step = busy_polls_ - kBusyPollsBeforeSleep - 1;
        Wait(milliseconds(std::min(kMaxSleepMs, 1 << std::min(step, 5))));
        ReadKeys();
      }
    }
    if (!pending_.empty()) busy_polls_ = 0;
    while (!pending_.empty()) {
      keyboard.Push(pending_.front());
      pending_.pop_front();
    }
  }

  double SecondsSinceMidnight() override { return LocalSecondsSinceMidnight(); }

  void Tone(int /*hertz*/, double seconds) override {
    if (seconds <= 0.0) return;
    const auto start = SteadyClock::now();
    // A terminal has one sound: a bell for each burst of tones.
    const bool new_burst =
        !last_tone_end_.has_value() ||
        std::chrono::duration<double>(start - *last_tone_end_).count() > kBurstGapSeconds;
    if (new_burst) tty_.WriteAll("\a");
    const auto end = start + std::chrono::duration_cast<SteadyClock::duration>(
                                 std::chrono::duration<double>(seconds));
    // The tone lasts its time; keys typed meanwhile wait in the queue.
    for (auto now = start; now < end; now = SteadyClock::now()) {
      Wait(std::chrono::ceil<milliseconds>(end - now));
      ReadKeys();
    }
    last_tone_end_ = SteadyClock::now();
  }

 private:
  void TakeSignals() {
    if (guard_.TakeResized()) {
      const TermSize size = tty_.Size();
      writer_.SetSize(size.rows, size.columns);
    }
    if (guard_.TakeRedraw()) writer_.Invalidate();
  }

  void ReadKeys() {
    std::string bytes;
    if (!hung_up_ && !tty_.ReadAvailable(bytes)) HangUp();
    std::vector<pc::Key> keys;
    const auto now = SteadyClock::now();
    decoder_.Feed(bytes, now, keys);
    decoder_.Expire(now, keys);
    pending_.insert(pending_.end(), keys.begin(), keys.end());
  }

  // Sleeps until input, a signal, the ESC deadline or `limit`, whichever is first.
  void Wait(milliseconds limit) {
    if (const auto deadline = decoder_.Deadline()) {
      const auto left = std::chrono::ceil<milliseconds>(*deadline - SteadyClock::now());
      limit = std::clamp(left, milliseconds(0), limit);
    }
    pollfd fds[2] = {{hung_up_ ? -1 : tty_.in_fd(), POLLIN, 0}, {guard_.wake_fd(), POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(limit.count())) > 0 && fds[1].revents != 0) {
      guard_.DrainWake();
    }
  }

  void HangUp() {
    // The terminal is gone without the signal that normally ends us (it is not our
    // controlling terminal): end as that signal would.
    hung_up_ = true;
    raise(SIGHUP);
  }

  TtyDevice tty_;
  TermCaps caps_;
  ScreenWriter writer_;
  KeyDecoder decoder_;
  std::string enter_;
  std::string leave_;
  SignalGuard guard_;
  std::string frame_;
  std::deque<pc::Key> pending_;
  int busy_polls_ = 0;
  bool hung_up_ = false;
  std::optional<SteadyClock::time_point> last_tone_end_;
};

}  // namespace

std::unique_ptr<Terminal> Terminal::Open() { return std::make_unique<TtyTerminal>(); }

Terminal::~Terminal() = default;

void Terminal::PlugInto(pc::Machine& machine) {
  machine.Plug(this, this, this, this);
  if (!machine.HasDisk()) machine.PlugDisk(&SystemDisk());
}

}  // namespace host

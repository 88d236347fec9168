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
#include "pc/pending_files.h"

namespace host {

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A program that polls without pause gets a few polls at full speed, so a key typed right
// after a screen change is seen at once. After that, while it only waits for a key (it reads
// no clock and changes nothing on the screen), the host sleeps until input, a signal or the
// end of an ESC; while it watches the clock, sleeps are capped so its waits keep their time.
constexpr int kBusyPollsBeforeSleep = 2;
constexpr int kMaxClockSleepMs = 16;
// A tone that starts within one clock tick of the previous one's end continues its sound.
constexpr double kBurstGapSeconds = 1.0 / 18.2;

// The terminal's capabilities, when it can show a full screen at all.
TermCaps UsableCaps(const TtyDevice& tty) {
  TermCaps caps = TermCaps::Detect(nullptr, tty.out_fd(), LocaleIsUtf8());
  if (!caps.can_address()) {
    throw NoTerminal("the terminal type \"" + caps.term +
                     "\" cannot place the cursor; set TERM to the terminal's type (for example "
                     "TERM=xterm or TERM=linux)");
  }
  return caps;
}

class TtyTerminal final : public Terminal {
 public:
  TtyTerminal()
      : caps_(UsableCaps(tty_)),
        writer_(caps_),
        decoder_(caps_.keys, KeyDecoder::EscDelayFrom(std::getenv("ESCDELAY")), caps_.utf8),
        enter_(writer_.EnterBytes()),
        leave_(writer_.LeaveBytes(false)),
        leave_shaped_(writer_.LeaveBytes(true)),
        guard_(TerminalRestore{tty_.in_fd(), tty_.out_fd(), tty_.saved(), tty_.raw(), leave_,
                               leave_shaped_, enter_}) {
    tty_.EnterRaw();
    Write(enter_);
    const TermSize size = tty_.Size();
    writer_.SetSize(size.rows, size.columns);
  }

  ~TtyTerminal() override {
    guard_.ReleaseTerminal();  // writes the leave bytes and puts the modes back
    tty_.RestoreModes();
  }

  pc::Adapter adapter() const override {
    return caps_.monochrome() ? pc::Adapter::kMonochrome : pc::Adapter::kColour;
  }

  void Present(const pc::Memory& memory) override {
    TakeSignals();
    frame_.clear();
    writer_.Render(memory, frame_);
    if (frame_.empty()) return;
    busy_ = true;
    Write(frame_);
    if (writer_.shape_changed()) guard_.NoteShapeChanged();
  }

  void Poll(pc::KeyboardBuffer& keyboard, bool idle) override {
    keyboard_ = &keyboard;
    TakeSignals();
    // Keys are taken from the terminal only as the program asks for them: what it never
    // reads (keys typed right after it ends) is left for the shell.
    if (keyboard.Empty() && pending_.empty()) ReadKey();
    if (pending_.empty() && idle && ++empty_polls_ > kBusyPollsBeforeSleep) {
      // The poll that follows a busy stretch cannot tell yet whether the program goes on
      // watching the clock (a wait right after a key poll reads it only after this idle
      // point), so it sleeps no longer than a clock watcher's poll would.
      if (busy_ || was_busy_ || !keyboard.Empty()) {
        const int step = std::min(empty_polls_ - kBusyPollsBeforeSleep - 1, 4);
        Wait(milliseconds(std::min(kMaxClockSleepMs, 1 << step)));
      } else {
        Wait(std::nullopt);
      }
      if (keyboard.Empty()) ReadKey();
    }
    was_busy_ = busy_;
    busy_ = false;
    if (!pending_.empty()) {
      empty_polls_ = 0;
      keyboard.Push(pending_.front());
      pending_.pop_front();
    }
  }

  double SecondsSinceMidnight() override {
    busy_ = true;
    return LocalSecondsSinceMidnight();
  }

  void Tone(int hertz, double seconds) override {
    if (seconds <= 0.0) return;
    const auto start = SteadyClock::now();
    // A terminal has one sound: a bell for each burst of tones.
    const bool new_burst =
        !last_tone_end_.has_value() ||
        std::chrono::duration<double>(start - *last_tone_end_).count() > kBurstGapSeconds;
    if (hertz > 0 && new_burst) Write("\a");
    const auto end = start + std::chrono::duration_cast<SteadyClock::duration>(
                                 std::chrono::duration<double>(seconds));
    // The tone lasts its time unless a key is waiting: then it is cut short, so a burst of
    // refused keys costs one bell and no backlog, and the key after them takes effect at
    // once. The keys themselves stay queued for the program.
    for (auto now = start; now < end && !KeyWaiting(); now = SteadyClock::now()) {
      Wait(std::chrono::ceil<milliseconds>(end - now));
    }
    last_tone_end_ = SteadyClock::now();
    busy_ = true;
  }

 private:
  void TakeSignals() {
    if (guard_.TakeResized()) {
      const TermSize size = tty_.Size();
      writer_.SetSize(size.rows, size.columns);
    }
    if (guard_.TakeRedraw()) writer_.Invalidate();
  }

  void Write(std::string_view bytes) {
    if (!tty_.WriteAll(bytes)) HangUp();
  }

  // Reads from the terminal until one key is decoded, or nothing more has arrived.
  void ReadKey() {
    std::vector<pc::Key> keys;
    std::string byte;
    for (;;) {
      const auto now = SteadyClock::now();
      decoder_.Expire(now, keys);
      if (!keys.empty()) break;
      byte.clear();
      if (!tty_.ReadAvailable(byte, 1)) HangUp();
      if (byte.empty()) break;
      decoder_.Feed(byte, now, keys);
      if (!keys.empty()) break;
    }
    pending_.insert(pending_.end(), keys.begin(), keys.end());
  }

  bool KeyWaiting() {
    if ((keyboard_ != nullptr && !keyboard_->Empty()) || !pending_.empty()) return true;
    ReadKey();
    return !pending_.empty();
  }

  // Sleeps until input, a signal, the ESC deadline or `limit` (none: no limit), whichever
  // comes first.
  void Wait(std::optional<milliseconds> limit) {
    if (const auto deadline = decoder_.Deadline()) {
      const auto left = std::max(milliseconds(0),
                                 std::chrono::ceil<milliseconds>(*deadline - SteadyClock::now()));
      limit = limit ? std::min(*limit, left) : left;
    }
    pollfd fds[2] = {{tty_.in_fd(), POLLIN, 0}, {guard_.wake_fd(), POLLIN, 0}};
    const int timeout = limit ? static_cast<int>(limit->count()) : -1;
    if (poll(fds, 2, timeout) > 0 && fds[1].revents != 0) guard_.DrainWake();
  }

  [[noreturn]] void HangUp() {
    // End of input or an I/O error: the terminal is gone, with or without the SIGHUP that
    // normally ends us (it may be ignored, or this may not be our controlling terminal).
    // Nothing more is written to it; unfinished files are discarded; the process ends as a
    // hang-up does.
    guard_.AbandonTerminal();
    pc::DiscardPendingFiles();
    raise(SIGHUP);
    _exit(128 + SIGHUP);
  }

  TtyDevice tty_;
  TermCaps caps_;
  ScreenWriter writer_;
  KeyDecoder decoder_;
  std::string enter_;
  std::string leave_;
  std::string leave_shaped_;
  SignalGuard guard_;
  std::string frame_;
  std::deque<pc::Key> pending_;
  pc::KeyboardBuffer* keyboard_ = nullptr;
  int empty_polls_ = 0;    // polls in a row that found no key
  bool was_busy_ = false;  // the stretch before the last poll was busy
  // Since the last poll the program read the clock, changed the screen or sounded a tone.
  bool busy_ = true;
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

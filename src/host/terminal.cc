// The full-screen terminal host: presenter, keyboard, clock and speaker over one tty, and
// the run of a full-screen program on it.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <tarnvex/host/terminal.h>
#include <tarnvex/pc/keyboard.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/session.h>

#include "host/key_decoder.h"
#include "host/real_clock.h"
#include "host/screen_writer.h"
#include "host/signal_guard.h"
#include "host/term_caps.h"
#include "host/tty_device.h"
#include "host/tty_policies.h"

namespace tarnvex::host {

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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
    idle_.Busy();
    Write(frame_);
    if (writer_.shape_changed()) guard_.NoteShapeChanged();
  }

  void Poll(pc::KeyboardBuffer& keyboard, bool idle) override {
    keyboard_ = &keyboard;
    TakeSignals();
    // Keys are taken from the terminal only as the program asks for them: what it never
    // reads (keys typed right after it ends) is left for the shell.
    const bool arrived = keyboard.Empty() && ReadKeys(keyboard);
    if (!arrived) {
      const Nap nap = idle_.EmptyPoll(idle, !keyboard.Empty());
      if (nap.kind != Nap::Kind::kNone) {
        Wait(nap.kind == Nap::Kind::kAtMost ? std::optional(nap.limit) : std::nullopt);
        if (keyboard.Empty()) ReadKeys(keyboard);
      }
    }
    idle_.EndPoll();
  }

  double SecondsSinceMidnight() override {
    idle_.Busy();
    return LocalSecondsSinceMidnight();
  }

  void Tone(int hertz, double seconds) override {
    if (seconds <= 0.0) return;
    const auto start = SteadyClock::now();
    if (bell_.Rings(hertz, start)) Write("\a");
    const auto end = start + std::chrono::duration_cast<SteadyClock::duration>(
                                 std::chrono::duration<double>(seconds));
    // The tone lasts its time unless a key is waiting: then it is cut short, so a burst of
    // refused keys costs one bell and no backlog, and the key after them takes effect at
    // once. The keys themselves stay queued for the program.
    for (auto now = start; now < end && !KeyWaiting(); now = SteadyClock::now()) {
      Wait(std::chrono::ceil<milliseconds>(end - now));
    }
    bell_.Ended(SteadyClock::now());
    idle_.Busy();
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
    if (!tty_.WriteAll(bytes)) guard_.EndByHangUp();
  }

  // Reads from the terminal until one key is decoded, or nothing more has arrived, and puts
  // what was decoded into `keyboard`. Whether a key came.
  bool ReadKeys(pc::KeyboardBuffer& keyboard) {
    keys_.clear();
    std::string byte;
    for (;;) {
      const auto now = SteadyClock::now();
      decoder_.Expire(now, keys_);
      if (!keys_.empty()) break;
      byte.clear();
      if (!tty_.ReadAvailable(byte, 1)) guard_.EndByHangUp();
      if (byte.empty()) break;
      decoder_.Feed(byte, now, keys_);
      if (!keys_.empty()) break;
    }
    for (const pc::Key key : keys_) keyboard.Push(key);
    if (keys_.empty()) return false;
    idle_.KeyArrived();
    return true;
  }

  bool KeyWaiting() {
    // Before the first poll there is no buffer to read into: input waiting on the terminal
    // counts, and stays there for that poll.
    if (keyboard_ == nullptr) {
      pollfd fd = {tty_.in_fd(), POLLIN, 0};
      return poll(&fd, 1, 0) > 0;
    }
    return !keyboard_->Empty() || ReadKeys(*keyboard_);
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

  TtyDevice tty_;
  TermCaps caps_;
  ScreenWriter writer_;
  KeyDecoder decoder_;
  std::string enter_;
  std::string leave_;
  std::string leave_shaped_;
  SignalGuard guard_;
  std::string frame_;
  std::vector<pc::Key> keys_;               // decoded by the last read
  pc::KeyboardBuffer* keyboard_ = nullptr;  // the buffer of the last poll
  IdlePolicy idle_;
  BellPolicy bell_;
};

}  // namespace

std::unique_ptr<Terminal> Terminal::Open() { return std::make_unique<TtyTerminal>(); }

Terminal::~Terminal() = default;

int RunFullScreen(std::string_view name, const FullScreenRun& run) {
  const std::string prefix(name);
  std::unique_ptr<Terminal> term;
  try {
    term = Terminal::Open();
  } catch (const NoTerminal& e) {
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), e.what());
    return 1;
  }
  pc::Machine machine(term->adapter());
  machine.drives = pc::Drives::FromEnvironment();
  machine.SetPrinter(pc::Printer::FromEnvironment());
  term->PlugInto(machine);
  runtime::ProgramResult result;
  try {
    result = run(machine, *term);
  } catch (const std::exception& e) {
    // Unwinding has discarded any unfinished output file; the terminal comes back next.
    result = {1, e.what(), {}};
  }
  term.reset();
  for (const std::string& warning : result.warnings) {
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), warning.c_str());
  }
  if (!result.message.empty()) {
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), result.message.c_str());
  }
  return result.status;
}

int RunFullScreen(std::string_view name, const std::function<void()>& body) {
  return RunFullScreen(name, [&](pc::Machine& machine, Terminal&) {
    const runtime::Session session(machine);
    return runtime::RunProgram(body);
  });
}

}  // namespace tarnvex::host

// The batch presenter: the used rows of the screen as lines on standard output.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <tarnvex/host/batch.h>

#include "host/cp437.h"
#include "host/real_clock.h"
#include "host/signal_guard.h"
#include "host/term_caps.h"

namespace tarnvex::host {

namespace {

constexpr int kIdleNapMilliseconds = 10;

bool Blank(uint8_t c) { return c == ' ' || c == 0 || c == 0xFF; }

// Colour on a terminal unless the user asked for none (NO_COLOR set and not empty) or the
// terminal's type says it has no way to show it (no TERM, or TERM=dumb).
bool ColourWanted(int fd) {
  if (isatty(fd) == 0) return false;
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && no_color[0] != '\0') return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

Batch::Batch(std::FILE* out)
    : out_(out),
      colour_(ColourWanted(fileno(out))),
      utf8_(LocaleIsUtf8()),
      guard_(std::make_unique<SignalGuard>()) {
  if (colour_) depth_ = TermCaps::Detect(nullptr, fileno(out), utf8_).depth;
}

Batch::~Batch() = default;

void Batch::Poll(pc::KeyboardBuffer&, bool idle) {
  if (idle) poll(nullptr, 0, kIdleNapMilliseconds);
}

double Batch::SecondsSinceMidnight() { return LocalSecondsSinceMidnight(); }

void Batch::Tone(int, double) {}

int FlushStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

int Batch::Finish(const pc::Memory& memory) {
  if (finished_) return 0;
  finished_ = true;
  const auto text = memory.ActiveText();
  const pc::Adapter adapter = memory.ActiveAdapter();

  // A cell shows something when it has a glyph, or on a terminal a background of its own.
  auto shows = [&](int row, int column) {
    const size_t at = pc::CellOffset(row, column);
    if (!Blank(text[at])) return true;
    if (!colour_) return false;
    const Style style = StyleOf(text[at + 1], adapter, depth_);
    return style.reverse || style.underline || (depth_ != ColourDepth::kNone && style.bg != 0);
  };
  auto row_end = [&](int row) {
    int end = pc::kScreenColumns;
    while (end > 0 && !shows(row, end - 1)) --end;
    return end;
  };

  int rows = 0;
  for (int r = 0; r < pc::kScreenRows; ++r) {
    if (row_end(r) > 0) rows = r + 1;
  }
  const int cursor_line = memory.CursorRow() - (memory.CursorColumn() > 1 ? 0 : 1);
  rows = std::max(rows, std::min(cursor_line, pc::kScreenRows));

  std::string out;
  for (int r = 0; r < rows; ++r) {
    const int end = row_end(r);
    std::optional<Style> pen;
    for (int c = 0; c < end; ++c) {
      const size_t at = pc::CellOffset(r, c);
      Style style;
      if (colour_) {
        style = StyleOf(text[at + 1], adapter, depth_);
        AppendSgr(out, pen.has_value() ? &*pen : nullptr, style, depth_);
        pen = style;
      }
      if (style.hidden) {
        out += ' ';
      } else if (utf8_) {
        AppendUtf8(out, text[at]);
      } else {
        out += kCp437ToAscii[text[at]];
      }
    }
    if (pen.has_value()) out += "\x1b[0m";
    out += '\n';
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGPIPE, &ignore, &previous);
  errno = 0;
  const bool written = std::fwrite(out.data(), 1, out.size(), out_) == out.size() &&
                       std::fflush(out_) == 0 && std::ferror(out_) == 0;
  const int error = written ? 0 : errno != 0 ? errno : EIO;
  sigaction(SIGPIPE, &previous, nullptr);
  return error;
}

}  // namespace tarnvex::host

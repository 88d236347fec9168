/// @file
/// Batch output: a program's screen written to standard output as ordinary lines at the end.
#pragma once

#include <cstdio>
#include <memory>

#include <tarnvex/export.h>
#include <tarnvex/host/host.h>
#include <tarnvex/host/palette.h>
#include <tarnvex/pc/memory.h>

namespace tarnvex::host {

class SignalGuard;

/// Display, clock and speaker for a batch program. Nothing is shown while it runs; at the end
/// the screen's used rows (down to the last non-blank row, or further down to the row above
/// the cursor's line, so that what follows starts where the cursor stood) go to the stream:
/// coloured with SGR sequences when it is a terminal, plain text with trailing blanks trimmed
/// otherwise, and on a terminal too when NO_COLOR is set (not empty) or TERM is unset or dumb.
/// Keys: none ever arrive. Tones are silent and take no time. While it lives, SIGINT, SIGTERM,
/// SIGHUP and the like discard unfinished output files before ending the process.
class TARNVEX_API Batch : public Host {
 public:
  /// A batch host whose screen goes to `out` at the end of the run.
  explicit Batch(std::FILE* out = stdout);
  ~Batch() override;
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  /// Writes the used rows of the screen once. Returns 0, or the errno of a write that failed.
  /// SIGPIPE is ignored meanwhile, so a reader that has gone shows as EPIPE and the program
  /// can still end in its own way (its message on standard error, its status).
  int Finish(const pc::Memory& memory);

  void Present(const pc::Memory&) override {}
  /// No key ever comes; a wait (for another program's lock) naps briefly instead of spinning.
  void Poll(pc::KeyboardBuffer&, bool idle) override;
  double SecondsSinceMidnight() override;
  void Tone(int hertz, double seconds) override;

 private:
  std::FILE* out_;
  bool colour_;
  bool utf8_;
  ColourDepth depth_ = ColourDepth::kNone;
  bool finished_ = false;
  std::unique_ptr<SignalGuard> guard_;
};

/// Flushes standard output; returns 0, or the errno of a write that failed, so a program
/// that printed its help to a full disk can say so rather than end with status 0.
TARNVEX_API int FlushStandardOutput();

}  // namespace tarnvex::host

/// @file
/// A host without a terminal, for tests: scripted keys, a virtual clock, a record of tones.
#pragma once

#include <string>
#include <vector>

#include <tarnvex/export.h>
#include <tarnvex/host/host.h>
#include <tarnvex/pc/keyboard.h>

namespace tarnvex::host {

/// Thrown when the program waits for a key and the script has none left, so a test that
/// forgot a key fails instead of spinning forever.
struct TARNVEX_API ScriptExhausted {};

/// A tone the program played.
struct ToneRecord {
  int hertz;       ///< its pitch
  double seconds;  ///< its length
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

/// The host of the tests: a screen that is only memory, keys from a script, a virtual clock
/// and a record of the tones, so a program's screens run in no real time and read back.
class TARNVEX_API Headless : public Host {
 public:
  /// The clock starts at `start_seconds` after midnight and moves by `step` seconds at every
  /// idle poll and every clock reading, so waiting loops end in no real time.
  explicit Headless(double start_seconds = 43200.0, double step = 0.001);

  /// Keys to deliver, one per idle poll (the program sees the buffer empty before each).
  void Type(std::string_view text);  ///< ordinary characters; "\r" for Enter
  /// A key to deliver, as Type delivers characters.
  void Press(pc::Key key);
  /// A key that arrives only once the clock has reached `seconds`; keys after it wait too.
  void PressAt(double seconds, pc::Key key);
  /// An extended key (character 0 and `scan`, pc::scan::kDown say) to deliver.
  void PressExtended(uint8_t scan) { Press(pc::Key::Extended(scan)); }
  /// After the script runs out, this many idle polls are allowed before ScriptExhausted.
  void SetIdleAllowance(long polls) { idle_allowance_ = polls; }

  /// The tones played so far, oldest first.
  const std::vector<ToneRecord>& tones() const { return tones_; }
  /// Forgets the tones played so far.
  void ClearTones() { tones_.clear(); }
  /// The virtual clock: seconds after midnight.
  double now() const { return now_; }
  /// Sets the virtual clock to `seconds` after midnight.
  void SetTime(double seconds) { now_ = seconds; }
  /// The keys of the script not yet delivered.
  size_t pending_keys() const { return script_.size() - next_; }
  /// How many times the screen has been presented.
  long presents() const { return presents_; }

  // pc devices
  void Present(const pc::Memory& memory) override;
  void Poll(pc::KeyboardBuffer& keyboard, bool idle) override;
  double SecondsSinceMidnight() override;
  void Tone(int hertz, double seconds) override;

 private:
  void Advance(double seconds);

  struct Scripted {
    pc::Key key;
    double at;
  };
  std::vector<Scripted> script_;
  size_t next_ = 0;
  double now_;
  double step_;
  long idle_allowance_ = 100000;
  long idle_after_script_ = 0;
  long presents_ = 0;
  std::vector<ToneRecord> tones_;
};

}  // namespace tarnvex::host

// A host without a terminal, for tests: scripted keys, a virtual clock, a record of tones.
#pragma once

#include <string>
#include <vector>

#include <tarnvex/export.h>
#include <tarnvex/host/host.h>
#include <tarnvex/pc/keyboard.h>

namespace tarnvex::host {

// Thrown when the program waits for a key and the script has none left, so a test that
// forgot a key fails instead of spinning forever.
struct TARNVEX_API ScriptExhausted {};

struct ToneRecord {
  int hertz;
  double seconds;
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

class TARNVEX_API Headless : public Host {
 public:
  // The clock starts at `start_seconds` after midnight and moves by `step` seconds at every
  // idle poll and every clock reading, so waiting loops end in no real time.
  explicit Headless(double start_seconds = 43200.0, double step = 0.001);

  // Keys to deliver, one per idle poll (the program sees the buffer empty before each).
  void Type(std::string_view text);  // ordinary characters; "\r" for Enter
  void Press(pc::Key key);
  // A key that arrives only once the clock has reached `seconds`; keys after it wait too.
  void PressAt(double seconds, pc::Key key);
  void PressExtended(uint8_t scan) { Press(pc::Key::Extended(scan)); }
  // After the script runs out, this many idle polls are allowed before ScriptExhausted.
  void SetIdleAllowance(long polls) { idle_allowance_ = polls; }

  const std::vector<ToneRecord>& tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  double now() const { return now_; }
  void SetTime(double seconds) { now_ = seconds; }
  size_t pending_keys() const { return script_.size() - next_; }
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

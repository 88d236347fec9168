// The keyboard buffer of DOS key codes, filled by the host, emptied by the programs.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace pc {

// A DOS key: an ASCII character, or character 0 with a scan code for an extended key.
struct Key {
  uint8_t ascii = 0;
  uint8_t scan = 0;

  static constexpr Key Char(uint8_t c) { return Key{c, 0}; }
  static constexpr Key Extended(uint8_t scan_code) { return Key{0, scan_code}; }
  bool extended() const { return ascii == 0; }
  friend bool operator==(const Key&, const Key&) = default;
};

// Scan codes of the extended keys the programs use.
namespace scan {
inline constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
}  // namespace scan

class KeyboardBuffer {
 public:
  void Push(Key key) { keys_.push_back(key); }
  std::optional<Key> Pop() {
    if (keys_.empty()) return std::nullopt;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  bool Empty() const { return keys_.empty(); }
  size_t Size() const { return keys_.size(); }
  void Clear() { keys_.clear(); }

 private:
  std::deque<Key> keys_;
};

}  // namespace pc

// The keyboard buffer of DOS key codes, filled by the host, emptied by the programs.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include <tarnvex/pc/keys.h>

namespace tarnvex::pc {

// A DOS key: an ASCII character, or character 0 with a scan code for an extended key.
struct Key {
  uint8_t ascii = 0;
  uint8_t scan = 0;

  static constexpr Key Char(uint8_t c) { return Key{c, 0}; }
  static constexpr Key Extended(uint8_t scan_code) { return Key{0, scan_code}; }
  bool extended() const { return ascii == 0; }
  friend bool operator==(const Key&, const Key&) = default;
};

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

}  // namespace tarnvex::pc

/// @file
/// The keyboard buffer of DOS key codes, filled by the host, emptied by the programs.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include <tarnvex/pc/keys.h>

namespace tarnvex::pc {

/// A DOS key: an ASCII character, or character 0 with a scan code for an extended key.
struct Key {
  uint8_t ascii = 0;  ///< the character; 0 for an extended key
  uint8_t scan = 0;   ///< the scan code of an extended key (pc::scan); 0 for a character

  /// The key of character `c`.
  static constexpr Key Char(uint8_t c) { return Key{c, 0}; }
  /// The extended key of scan code `scan_code`.
  static constexpr Key Extended(uint8_t scan_code) { return Key{0, scan_code}; }
  /// Whether it is an extended key (character 0).
  bool extended() const { return ascii == 0; }
  friend bool operator==(const Key&, const Key&) = default;
};

/// The keys typed and not yet read, oldest first, without a limit.
class KeyboardBuffer {
 public:
  /// Adds a key after the others.
  void Push(Key key) { keys_.push_back(key); }
  /// Takes the oldest key out; nullopt when there is none.
  std::optional<Key> Pop() {
    if (keys_.empty()) return std::nullopt;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  /// Whether no key is waiting.
  bool Empty() const { return keys_.empty(); }
  /// How many keys are waiting.
  size_t Size() const { return keys_.size(); }
  /// Drops every waiting key.
  void Clear() { keys_.clear(); }

 private:
  std::deque<Key> keys_;
};

}  // namespace tarnvex::pc

// Terminal input bytes as DOS keys: escape sequences, control bytes and UTF-8 text.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tarnvex/pc/keyboard.h>

#include "host/term_caps.h"

namespace tarnvex::host {

// Decodes what a terminal sends when keys are pressed. Pure: bytes and the time they arrived
// go in, keys come out; it never reads or waits. A lone ESC cannot be told from the start
// of a sequence until a moment has passed without more bytes, so it is held until then and
// Expire() delivers it.
class KeyDecoder {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kDefaultEscDelay{25};

  // `terminfo_keys` add to the built-in sequences (never replace them). With `utf8` off,
  // bytes from 0x80 are Latin-1 characters.
  explicit KeyDecoder(const std::vector<KeyString>& terminfo_keys = {},
                      std::chrono::milliseconds esc_delay = kDefaultEscDelay, bool utf8 = true);

  // Decodes `bytes` that arrived at `now`; complete keys are appended to `out`.
  void Feed(std::string_view bytes, Time now, std::vector<pc::Key>& out);
  // Delivers what waited for more bytes in vain: a lone ESC as 27, an unfinished sequence as
  // ESC followed by its bytes as ordinary keys.
  void Expire(Time now, std::vector<pc::Key>& out);
  // When Expire() would deliver something, if anything is held.
  std::optional<Time> Deadline() const;

  // The delay from the ESCDELAY environment value (milliseconds), or the default.
  static std::chrono::milliseconds EscDelayFrom(const char* value);

 private:
  enum class Result { kDone, kIncomplete };
  void Drain(bool expired, std::vector<pc::Key>& out);
  Result ParseOne(std::string_view in, size_t& used, std::vector<pc::Key>& out) const;
  Result ParseEscape(std::string_view in, size_t& used, std::vector<pc::Key>& out) const;
  Result ParseText(std::string_view in, size_t& used, std::vector<pc::Key>& out) const;
  // A complete CSI or SS3 sequence: the built-in meaning, else the terminfo one, else none.
  std::optional<pc::Key> Lookup(std::string_view seq) const;

  std::map<std::string, pc::Key, std::less<>> terminfo_;  // CSI/SS3-shaped strings
  std::vector<KeyString> odd_;                            // other ESC strings, by prefix
  std::chrono::milliseconds esc_delay_;
  bool utf8_;
  std::string held_;
  Time last_{};
};

}  // namespace tarnvex::host

// Fuzz target: the key decoder on any input bytes. However the bytes are cut into reads, the
// same keys come out, and a lone ESC or an unfinished sequence is always delivered in time.
#include <chrono>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/key_decoder.h"

using namespace tarnvex;

namespace {

using host::KeyDecoder;
using namespace std::chrono_literals;

// A few terminfo strings of the shapes the decoder treats apart: CSI and SS3 strings, and
// others taken by prefix.
const std::vector<host::KeyString>& TerminfoKeys() {
  static const std::vector<host::KeyString> keys = {
      {"\x1b[11^", pc::Key::Extended(59)},
      {"\x1bOw", pc::Key::Extended(71)},
      {"\x1b\x1b[A", pc::Key::Extended(72)},
      {"\x1b[[E", pc::Key::Extended(63)},
  };
  return keys;
}

std::vector<pc::Key> DecodeWhole(std::string_view bytes, bool utf8, KeyDecoder::Time t) {
  KeyDecoder decoder(TerminfoKeys(), KeyDecoder::kDefaultEscDelay, utf8);
  std::vector<pc::Key> keys;
  decoder.Feed(bytes, t, keys);
  decoder.Expire(t + 1h, keys);
  FUZZ_CHECK(!decoder.Deadline().has_value(), "bytes held after they expired");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte picks the character set and how the rest is cut into reads.
  const bool utf8 = (data[0] & 1) != 0;
  uint32_t cuts = data[0] * 2654435761u + data[1];
  const std::string_view bytes = fuzz::Bytes(data + 2, size - 2);
  const KeyDecoder::Time t0{};

  const std::vector<pc::Key> whole = DecodeWhole(bytes, utf8, t0);

  // The same bytes in reads of 1 to 8 bytes, all at once in time.
  KeyDecoder decoder(TerminfoKeys(), KeyDecoder::kDefaultEscDelay, utf8);
  std::vector<pc::Key> pieces;
  for (size_t at = 0; at < bytes.size();) {
    cuts = cuts * 1103515245u + 12345u;
    const size_t n = std::min<size_t>(1 + (cuts >> 16) % 8, bytes.size() - at);
    decoder.Feed(bytes.substr(at, n), t0, pieces);
    at += n;
  }
  decoder.Expire(t0 + 1h, pieces);
  FUZZ_CHECK(pieces == whole, "reads of another size gave other keys");

  // One byte at a time with the delay passing between them: what was held comes out at its
  // deadline, never before and never twice.
  KeyDecoder slow(TerminfoKeys(), KeyDecoder::kDefaultEscDelay, utf8);
  std::vector<pc::Key> keys;
  KeyDecoder::Time now = t0;
  for (const char byte : bytes) {
    slow.Feed(std::string_view(&byte, 1), now, keys);
    if (const auto deadline = slow.Deadline()) {
      FUZZ_CHECK(*deadline > now, "a deadline already past");
      const size_t had = keys.size();
      slow.Expire(*deadline - 1ms, keys);
      FUZZ_CHECK(keys.size() == had, "held bytes delivered before their deadline");
      now = *deadline;
      slow.Expire(now, keys);
      FUZZ_CHECK(!slow.Deadline().has_value(), "held bytes left after their deadline");
    }
    now += 1ms;
  }
  return 0;
}

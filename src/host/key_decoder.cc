// The key decoder: built-in tables of what xterm, VT220/PuTTY, rxvt, the Linux console, tmux
// and screen send, plus the terminal's terminfo strings.
#include "host/key_decoder.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include <tarnvex/pc/keys.h>

#include "host/cp437.h"

namespace tarnvex::host {

namespace {

namespace ctl = pc::ctl;
namespace scan = pc::scan;

constexpr char kEsc = static_cast<char>(ctl::kEsc);

// Keys that reach a DOS program as NUL + scan code.
enum Named : uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBackTab,
};

// Scan codes plain and with Shift, Ctrl, Alt, as the BIOS keyboard service that DOS programs
// read reports them; 0 where that service has no code (it drops the key).
struct Codes {
  uint8_t plain, shift, ctrl, alt;
};
constexpr Codes FKey(int n) { return {scan::F(n), scan::ShiftF(n), scan::CtrlF(n), scan::AltF(n)}; }
constexpr std::array<Codes, kBackTab + 1> kCodes = {{
    {scan::kUp, scan::kUp, 0, 0},
    {scan::kDown, scan::kDown, 0, 0},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, 0},
    {scan::kRight, scan::kRight, scan::kCtrlRight, 0},
    {scan::kHome, scan::kHome, scan::kCtrlHome, 0},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, 0},
    {scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, 0},
    {scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, 0},
    {scan::kIns, scan::kIns, 0, 0},
    {scan::kDel, scan::kDel, 0, 0},
    FKey(1),
    FKey(2),
    FKey(3),
    FKey(4),
    FKey(5),
    FKey(6),
    FKey(7),
    FKey(8),
    FKey(9),
    FKey(10),
    {0, 0, 0, 0},  // F11: not on the keyboard DOS programs read
    {0, 0, 0, 0},  // F12
    {scan::kBackTab, scan::kBackTab, 0, 0},
}};

// `CSI n ~` numbers: VT220, xterm, PuTTY, rxvt (7, 8), tmux and screen.
struct TildeKey {
  int number;
  Named key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd},  {5, kPgUp}, {6, kPgDn}, {7, kHome},
    {8, kEnd},  {11, kF1}, {12, kF2}, {13, kF3},  {14, kF4},  {15, kF5},  {17, kF6},
    {18, kF7},  {19, kF8}, {20, kF9}, {21, kF10}, {23, kF11}, {24, kF12},
};

// Final letters shared by CSI (normal cursor keys) and SS3 (application cursor keys, xterm's
// F1-F4).
struct LetterKey {
  char letter;
  Named key;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', kUp},  {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome},
    {'F', kEnd}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
};

// rxvt's modified arrows: lower-case finals, Shift with CSI, Ctrl with SS3.
constexpr Named kRxvtArrows[] = {kUp, kDown, kRight, kLeft};  // a b c d

// The keypad in application mode (SS3 + letter), should a terminal be left in it.
constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxyX";
constexpr std::string_view kKeypadChars = "*+,-./0123456789=";

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
pc::Key Modified(Named key, int modifier, bool& any) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  const Codes& c = kCodes[key];
  const uint8_t code = (bits & 4) ? c.ctrl : (bits & 10) ? c.alt : (bits & 1) ? c.shift : c.plain;
  any = code != 0;
  return pc::Key::Extended(code);
}

enum class Kind { kUnknown, kNothing, kKey };
struct Meaning {
  Kind kind = Kind::kUnknown;
  pc::Key key{};
};

Meaning Of(Named key, int modifier) {
  bool any = false;
  const pc::Key k = Modified(key, modifier, any);
  return any ? Meaning{Kind::kKey, k} : Meaning{Kind::kNothing, {}};
}

// The built-in meaning of a complete sequence: ESC, '[' or 'O', parameters, final byte.
Meaning Interpret(std::string_view seq) {
  const char intro = seq[1];
  const char final = seq.back();
  std::string_view body = seq.substr(2, seq.size() - 3);
  if (!body.empty() && (body[0] == '<' || body[0] == '=' || body[0] == '>' || body[0] == '?')) {
    return {Kind::kNothing, {}};  // private sequences: replies and reports, never keys
  }
  std::array<int, 4> nums{};
  size_t count = 0;
  while (!body.empty()) {
    const size_t end = body.find(';');
    const std::string_view field = body.substr(0, end);
    int value = 0;
    if (!field.empty()) {
      auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (ec != std::errc() || ptr != field.data() + field.size()) return {};
    }
    if (count < nums.size()) nums[count] = value;
    ++count;
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  // CSI 1;5D and SS3 1;5D carry the modifier second; old xterm's CSI 5D and SS3 5D alone.
  const int modifier = count >= 2 ? nums[1] : count == 1 ? nums[0] : 1;

  for (const LetterKey& lk : kLetterKeys) {
    if (final == lk.letter) return Of(lk.key, modifier);
  }
  if (final >= 'a' && final <= 'd') {
    return Of(kRxvtArrows[final - 'a'], intro == 'O' ? 5 : 2);
  }
  if (intro == 'O') {
    if (final == 'M') return {Kind::kKey, pc::Key::Char(ctl::kEnter)};  // keypad Enter
    const size_t pos = kKeypadFinals.find(final);
    if (pos != std::string_view::npos) {
      return {Kind::kKey, pc::Key::Char(static_cast<uint8_t>(kKeypadChars[pos]))};
    }
    return {};
  }
  if (final == 'Z') return Of(kBackTab, 1);
  if (final == 'E') return {Kind::kNothing, {}};  // keypad 5 without NumLock
  if (count >= 1 && (final == '~' || final == '$' || final == '^' || final == '@')) {
    for (const TildeKey& tk : kTildeKeys) {
      if (tk.number != nums[0]) continue;
      // rxvt marks Shift with '$', Ctrl with '^', both with '@'.
      const int mod = final == '~'   ? (count >= 2 ? nums[1] : 1)
                      : final == '$' ? 2
                      : final == '^' ? 5
                                     : 6;
      return Of(tk.key, mod);
    }
  }
  return {};
}

// CP437 bytes 128-255 by the code point they show; none for characters the PC lacks.
std::optional<uint8_t> Cp437For(char32_t cp) {
  static const auto table = [] {
    std::map<char32_t, uint8_t> m;
    for (int b = 128; b < 256; ++b) m.emplace(kCp437ToUnicode[static_cast<size_t>(b)], b);
    return m;
  }();
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  const auto it = table.find(cp);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// ESC followed at once by a printable byte is what terminals send for Alt and that key: the
// DOS extended key for Alt+letter and Alt+digit; other printable keys with Alt have no DOS
// code and are dropped, as the BIOS drops them. False for a byte that is not printable.
bool AltKey(char c, std::vector<pc::Key>& out) {
  if (c < 0x20 || c > 0x7E) return false;
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (letter) out.push_back(pc::Key::Extended(scan::AltLetter(c)));
  if (c >= '0' && c <= '9') out.push_back(pc::Key::Extended(scan::AltDigit(c)));
  return true;
}

bool IsContinuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

}  // namespace

KeyDecoder::KeyDecoder(const std::vector<KeyString>& terminfo_keys,
                       std::chrono::milliseconds esc_delay, bool utf8)
    : esc_delay_(esc_delay), utf8_(utf8) {
  for (const KeyString& ks : terminfo_keys) {
    const std::string& b = ks.bytes;
    if (b.size() < 2 || b[0] != kEsc) continue;  // single bytes (kbs) are decoded anyway
    const bool structured = (b[1] == '[' || b[1] == 'O') && b.size() >= 3 &&
                            static_cast<uint8_t>(b.back()) >= 0x40 &&
                            static_cast<uint8_t>(b.back()) <= 0x7E;
    if (structured) {
      if (Interpret(b).kind == Kind::kUnknown) terminfo_.emplace(b, ks.key);
    } else {
      odd_.push_back(ks);
    }
  }
}

std::chrono::milliseconds KeyDecoder::EscDelayFrom(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultEscDelay;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000) return kDefaultEscDelay;
  return std::chrono::milliseconds(ms);
}

std::optional<pc::Key> KeyDecoder::Lookup(std::string_view seq) const {
  const Meaning m = Interpret(seq);
  if (m.kind == Kind::kKey) return m.key;
  if (m.kind == Kind::kNothing) return std::nullopt;
  const auto it = terminfo_.find(seq);
  if (it != terminfo_.end()) return it->second;
  return std::nullopt;  // an unknown sequence is swallowed whole
}

KeyDecoder::Result KeyDecoder::ParseEscape(std::string_view in, size_t& used,
                                           std::vector<pc::Key>& out) const {
  if (in.size() == 1) return Result::kIncomplete;
  bool partial = false;
  for (const KeyString& ks : odd_) {
    if (in.substr(0, ks.bytes.size()) == ks.bytes) {
      out.push_back(ks.key);
      used = ks.bytes.size();
      return Result::kDone;
    }
    if (std::string_view(ks.bytes).substr(0, in.size()) == in) partial = true;
  }
  if (partial) return Result::kIncomplete;

  const char intro = in[1];
  if (intro != '[' && intro != 'O') {
    if (AltKey(intro, out)) {
      used = 2;
      return Result::kDone;
    }
    // ESC ESC, or ESC before a control byte or a character beyond ASCII: the ESC stands alone.
    out.push_back(pc::Key::Char(ctl::kEsc));
    used = 1;
    return Result::kDone;
  }
  if (intro == '[' && in.size() >= 3 && in[2] == 'M') {
    // A mouse report (ESC [ M and three bytes), from a mouse mode that an earlier program
    // left on: swallowed whole, so its bytes are never typed.
    if (in.size() < 6) return Result::kIncomplete;
    used = 6;
    return Result::kDone;
  }
  if (intro == '[' && in.size() >= 3 && in[2] == '[') {
    // The Linux console's F1-F5: ESC [ [ A to E.
    if (in.size() < 4) return Result::kIncomplete;
    used = 4;
    if (in[3] >= 'A' && in[3] <= 'E') {
      out.push_back(pc::Key::Extended(scan::F(in[3] - 'A' + 1)));
    }
    return Result::kDone;
  }
  auto in_range = [&](size_t i, int lo, int hi) {
    const int c = static_cast<uint8_t>(in[i]);
    return c >= lo && c <= hi;
  };
  size_t i = 2;
  while (i < in.size() && in_range(i, 0x30, 0x3F)) ++i;
  const size_t params_end = i;
  if (i == in.size()) return Result::kIncomplete;
  // rxvt ends Shift+key with '$', which is otherwise an intermediate byte.
  const bool rxvt_shift = intro == '[' && in[i] == '$' && params_end > 2;
  if (!rxvt_shift) {
    while (i < in.size() && in_range(i, 0x20, 0x2F)) ++i;
    if (i == in.size()) return Result::kIncomplete;
    if (!in_range(i, 0x40, 0x7E)) {
      if (i == 2) {  // ESC [ or ESC O before a stray byte: no sequence at all
        out.push_back(pc::Key::Char(ctl::kEsc));
        used = 1;
      } else {
        used = i;  // a broken sequence: dropped up to the stray byte
      }
      return Result::kDone;
    }
  }
  used = i + 1;
  if (const auto key = Lookup(in.substr(0, used))) out.push_back(*key);
  return Result::kDone;
}

KeyDecoder::Result KeyDecoder::ParseText(std::string_view in, size_t& used,
                                         std::vector<pc::Key>& out) const {
  const uint8_t b = static_cast<uint8_t>(in[0]);
  used = 1;
  if (b < 0x80) {
    switch (b) {
      case ctl::kDelete:
      case ctl::kBackspace:
        out.push_back(pc::Key::Char(ctl::kBackspace));  // whichever the terminal sends
        break;
      case ctl::kEnter:
      case ctl::kLineFeed:
        out.push_back(pc::Key::Char(ctl::kEnter));
        break;
      case 0x00:
        out.push_back(pc::Key::Extended(scan::kCtrlAt));
        break;
      default:
        out.push_back(pc::Key::Char(b));
    }
    return Result::kDone;
  }
  if (!utf8_) {
    if (const auto c = Cp437For(b)) out.push_back(pc::Key::Char(*c));
    return Result::kDone;
  }
  size_t len = 0;
  char32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07u;
  } else {
    return Result::kDone;  // not a lead byte: dropped
  }
  for (size_t k = 1; k < len; ++k) {
    if (k >= in.size()) return Result::kIncomplete;
    if (!IsContinuation(in[k])) return Result::kDone;  // drop the lead, parse on from here
    cp = cp << 6 | (static_cast<uint8_t>(in[k]) & 0x3Fu);
  }
  const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Result::kDone;
  used = len;
  if (const auto c = Cp437For(cp)) out.push_back(pc::Key::Char(*c));
  return Result::kDone;
}

KeyDecoder::Result KeyDecoder::ParseOne(std::string_view in, size_t& used,
                                        std::vector<pc::Key>& out) const {
  return in[0] == kEsc ? ParseEscape(in, used, out) : ParseText(in, used, out);
}

void KeyDecoder::Drain(bool expired, std::vector<pc::Key>& out) {
  size_t pos = 0;
  while (pos < held_.size()) {
    size_t used = 0;
    const std::string_view rest = std::string_view(held_).substr(pos);
    if (ParseOne(rest, used, out) == Result::kIncomplete) {
      if (!expired) break;
      // Nothing more came. ESC and one byte is Alt and that key (Alt+O, Alt+[ look like
      // the start of a sequence). Otherwise the first byte stands alone (an unfinished
      // UTF-8 character is dropped), and what followed it is read again as keys.
      if (rest.size() == 2 && rest[0] == kEsc && AltKey(rest[1], out)) {
        used = 2;
      } else {
        if (rest[0] == kEsc) out.push_back(pc::Key::Char(ctl::kEsc));
        used = 1;
      }
    }
    pos += used;
  }
  held_.erase(0, pos);
}

void KeyDecoder::Feed(std::string_view bytes, Time now, std::vector<pc::Key>& out) {
  if (bytes.empty()) return;
  held_.append(bytes);
  last_ = now;
  Drain(false, out);
}

void KeyDecoder::Expire(Time now, std::vector<pc::Key>& out) {
  if (!held_.empty() && now >= last_ + esc_delay_) Drain(true, out);
}

std::optional<KeyDecoder::Time> KeyDecoder::Deadline() const {
  if (held_.empty()) return std::nullopt;
  return last_ + esc_delay_;
}

}  // namespace tarnvex::host

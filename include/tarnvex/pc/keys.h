/// @file
/// The DOS key vocabulary: control codes, scan codes of extended keys, and the last-character rule.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarnvex::pc {

/// Character codes of the control keys (one-character keys).
namespace ctl {
/// Ctrl+D.
inline constexpr uint8_t kCtrlD = 4;
/// Backspace (Ctrl+H).
inline constexpr uint8_t kBackspace = 8;
/// Tab (Ctrl+I).
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kLineFeed = 10;  ///< Ctrl+J; terminals send it for Ctrl+Enter
/// Enter (Ctrl+M).
inline constexpr uint8_t kEnter = 13;
/// Ctrl+T.
inline constexpr uint8_t kCtrlT = 20;
/// Esc.
inline constexpr uint8_t kEsc = 27;
/// The space bar.
inline constexpr uint8_t kSpace = 32;
inline constexpr uint8_t kDelete = 127;  ///< what many terminals send for Backspace
/// Ctrl+A is 1 through Ctrl+Z 26.
constexpr uint8_t Ctrl(char letter) { return static_cast<uint8_t>((letter | 0x20) - 'a' + 1); }
}  // namespace ctl

/// Scan codes of the extended keys (character 0 followed by the scan code).
namespace scan {
inline constexpr uint8_t kCtrlAt = 3;    ///< Ctrl+@ (Ctrl+2), the key whose character would be 0
inline constexpr uint8_t kBackTab = 15;  ///< Shift+Tab
inline constexpr uint8_t kAlt1 = 120;    ///< Alt+1 .. Alt+9 are 120..128, Alt+0 is 129
/// Alt+0.
inline constexpr uint8_t kAlt0 = 129;
inline constexpr uint8_t kF1 = 59;  ///< F1..F10 are 59..68
/// F10.
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kShiftF1 = 84;  ///< Shift+F1..F10 are 84..93
inline constexpr uint8_t kCtrlF1 = 94;   ///< Ctrl+F1..F10 are 94..103
inline constexpr uint8_t kAltF1 = 104;   ///< Alt+F1..F10 are 104..113
/// Home.
inline constexpr uint8_t kHome = 71;
/// Up.
inline constexpr uint8_t kUp = 72;
/// PgUp.
inline constexpr uint8_t kPgUp = 73;
/// Left.
inline constexpr uint8_t kLeft = 75;
/// Right.
inline constexpr uint8_t kRight = 77;
/// End.
inline constexpr uint8_t kEnd = 79;
/// Down.
inline constexpr uint8_t kDown = 80;
/// PgDn.
inline constexpr uint8_t kPgDn = 81;
/// Ins.
inline constexpr uint8_t kIns = 82;
/// Del.
inline constexpr uint8_t kDel = 83;
/// Ctrl+Left.
inline constexpr uint8_t kCtrlLeft = 115;
/// Ctrl+Right.
inline constexpr uint8_t kCtrlRight = 116;
/// Ctrl+End.
inline constexpr uint8_t kCtrlEnd = 117;
/// Ctrl+PgDn.
inline constexpr uint8_t kCtrlPgDn = 118;
/// Ctrl+Home.
inline constexpr uint8_t kCtrlHome = 119;
/// Ctrl+PgUp.
inline constexpr uint8_t kCtrlPgUp = 132;

/// @{

/// F1..F10 plain and with Shift, Ctrl or Alt: n from 1 to 10.
constexpr uint8_t F(int n) { return static_cast<uint8_t>(kF1 + n - 1); }
constexpr uint8_t ShiftF(int n) { return static_cast<uint8_t>(kShiftF1 + n - 1); }
constexpr uint8_t CtrlF(int n) { return static_cast<uint8_t>(kCtrlF1 + n - 1); }
constexpr uint8_t AltF(int n) { return static_cast<uint8_t>(kAltF1 + n - 1); }
/// @}
/// Alt+digit: '1'..'9' are 120..128, '0' is 129.
constexpr uint8_t AltDigit(char digit) {
  return digit == '0' ? kAlt0 : static_cast<uint8_t>(kAlt1 + (digit - '1'));
}
/// Alt+letter: the scan code of the letter's key on the PC keyboard (Alt+Q is 16, Alt+A 30,
/// Alt+Z 44); 0 for a byte that is no letter.
constexpr uint8_t AltLetter(char letter) {
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr uint8_t kRowStart[] = {16, 30, 44};
  const char lower = static_cast<char>(letter | 0x20);
  for (int row = 0; row < 3; ++row) {
    const size_t at = kRows[row].find(lower);
    if (at != std::string_view::npos) return static_cast<uint8_t>(kRowStart[row] + at);
  }
  return 0;
}
}  // namespace scan

/// The code of a key's last character, as `ReadKey` gives keys: the character of an ordinary
/// key, the scan code of an extended key (code 0 followed by the scan code), 0 for "".
constexpr int LastKeyCode(std::string_view key) {
  return key.empty() ? 0 : static_cast<unsigned char>(key.back());
}

}  // namespace tarnvex::pc

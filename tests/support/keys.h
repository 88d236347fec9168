// The keys the tests press, by name, as the keyboard buffer holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <tarnvex/pc/keyboard.h>
#include <tarnvex/pc/keys.h>

using namespace tarnvex;

namespace testing_support {

// Builds the key constants tests press from two small makers, Ext for a scan code and Ch for a
// character byte, and finds some of them again by the short names a key script uses. The same
// constants fill the table that KeyNamed searches, so a scripted key and a constant used directly
// compare alike. It is all constexpr, so a lookup can also run at compile time.
constexpr pc::Key Ext(uint8_t scan_code) { return pc::Key::Extended(scan_code); }
constexpr pc::Key Ch(uint8_t c) { return pc::Key::Char(c); }

inline constexpr pc::Key kUp = Ext(pc::scan::kUp);
inline constexpr pc::Key kDown = Ext(pc::scan::kDown);
inline constexpr pc::Key kLeft = Ext(pc::scan::kLeft);
inline constexpr pc::Key kRight = Ext(pc::scan::kRight);
inline constexpr pc::Key kHome = Ext(pc::scan::kHome);
inline constexpr pc::Key kEnd = Ext(pc::scan::kEnd);
inline constexpr pc::Key kPgUp = Ext(pc::scan::kPgUp);
inline constexpr pc::Key kPgDn = Ext(pc::scan::kPgDn);
inline constexpr pc::Key kIns = Ext(pc::scan::kIns);
inline constexpr pc::Key kDel = Ext(pc::scan::kDel);
inline constexpr pc::Key kCtrlLeft = Ext(pc::scan::kCtrlLeft);
inline constexpr pc::Key kCtrlRight = Ext(pc::scan::kCtrlRight);
inline constexpr pc::Key kCtrlHome = Ext(pc::scan::kCtrlHome);
inline constexpr pc::Key kCtrlEnd = Ext(pc::scan::kCtrlEnd);
inline constexpr pc::Key kCtrlPgUp = Ext(pc::scan::kCtrlPgUp);
inline constexpr pc::Key kCtrlPgDn = Ext(pc::scan::kCtrlPgDn);
inline constexpr pc::Key kBackTab = Ext(pc::scan::kBackTab);
inline constexpr pc::Key kF1 = Ext(pc::scan::kF1);
inline constexpr pc::Key kF10 = Ext(pc::scan::kF10);
inline constexpr pc::Key kEnter = Ch(pc::ctl::kEnter);
inline constexpr pc::Key kEsc = Ch(pc::ctl::kEsc);
inline constexpr pc::Key kBackspace = Ch(pc::ctl::kBackspace);
inline constexpr pc::Key kTab = Ch(pc::ctl::kTab);

// The names a key script writes in braces: {Left}, {Esc}, {F10} ...
struct NamedKey {
  std::string_view name;
  pc::Key key;
};
// A constant without a row here, such as kEnter or kBackTab, cannot be reached from a script by
// name.
inline constexpr NamedKey kNamedKeys[] = {
    {"Left", kLeft},
    {"Right", kRight},
    {"Up", kUp},
    {"Down", kDown},
    {"Home", kHome},
    {"End", kEnd},
    {"PgUp", kPgUp},
    {"PgDn", kPgDn},
    {"Ins", kIns},
    {"Del", kDel},
    {"F1", kF1},
    {"F10", kF10},
    {"Esc", kEsc},
    {"BS", kBackspace},
    {"Tab", kTab},
    {"CtrlLeft", kCtrlLeft},
    {"CtrlRight", kCtrlRight},
};

// Matches the whole name, case included, without the braces: "Esc" gives kEsc, while "esc" or
// "Enter" gives nullopt and leaves the caller to deal with the unknown name.
constexpr std::optional<pc::Key> KeyNamed(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.key;
  }
  return std::nullopt;
}

}  // namespace testing_support

// The state of a directory search, kept whole in the reserved bytes of the transfer area.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <tarnvex/pc/dos_alias.h>
#include <tarnvex/pc/interrupts.h>

namespace tarnvex::pc {

class Machine;

// The transfer area of a search: 21 reserved bytes, then the entry found.
inline constexpr size_t kSearchStateBytes = 21;
inline constexpr size_t kTransferAreaBytes = 43;
inline constexpr uint16_t kFoundAttribute = 0x15;
inline constexpr uint16_t kFoundTime = 0x16;
inline constexpr uint16_t kFoundDate = 0x18;
inline constexpr uint16_t kFoundSize = 0x1A;
inline constexpr uint16_t kFoundName = 0x1E;
inline constexpr size_t kFoundNameBytes = 13;

// Everything a search needs for its next step. A program may copy, keep or drop the bytes
// at any time, so the machine holds nothing for a search.
//   00h    drive, A = 0
//   01h    the padded short name of the entry found last, 11 bytes: all 0 before the first,
//          01h after ".", 02h after ".."; a search goes on with the entries after it in
//          the order of their short names, which never change while the entries exist, so
//          every entry there throughout is found exactly once
//   0Ch    the attribute mask
//   0Dh    the number of the search (directory and template) in the machine's table, 24 bits
//   10h    01h once the search has found all it will
//   13h    a check word over the bytes before it, so bytes that no search wrote are refused
struct SearchState {
  uint8_t drive = 0;
  FcbName last{};
  uint8_t attributes = 0;
  uint32_t search = 0;
  bool ended = false;
  friend bool operator==(const SearchState&, const SearchState&) = default;
};

// The position after "." and after "..".
inline constexpr FcbName kAfterDot = {1};
inline constexpr FcbName kAfterDotDot = {2};

inline constexpr uint32_t kMaxSearchNumber = (1u << 24) - 1;

void PackSearchState(const SearchState& state, std::span<uint8_t, kSearchStateBytes> bytes);
std::optional<SearchState> UnpackSearchState(std::span<const uint8_t, kSearchStateBytes> bytes);

// Whether an entry with attributes `entry` is listed by a search with mask `mask`: normal
// files always are; hidden, system, directory and volume entries only when the mask has
// their bit. Read-only and archive in the mask change nothing.
bool MaskAdmits(uint8_t mask, uint8_t entry);
// A mask of the volume bit alone (read-only and archive aside) asks for the volume label.
bool AsksForLabel(uint8_t mask);

// The search functions; each takes and returns its registers as DOS does.
void DosSetTransferArea(Machine& machine, Registers& regs);  // 1Ah DS:DX
void DosGetTransferArea(Machine& machine, Registers& regs);  // 2Fh ES:BX
void DosFindFirst(Machine& machine, Registers& regs);        // 4Eh CX mask, DS:DX name
void DosFindNext(Machine& machine, Registers& regs);         // 4Fh

}  // namespace tarnvex::pc

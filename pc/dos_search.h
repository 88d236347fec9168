// The state of a directory search, kept whole in the reserved bytes of the transfer area.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pc/dos_alias.h"

namespace pc {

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
//   01h    the search template, 11 bytes
//   0Ch    the attribute mask
//   0Dh    the index of the next entry to look at, 24 bits
//   10h    the directory's number in the machine's directory table, 24 bits
//   13h    a check word over the bytes before it, so bytes that no search wrote are refused
struct SearchState {
  uint8_t drive = 0;
  FcbName pattern{};
  uint8_t attributes = 0;
  uint32_t next = 0;
  uint32_t directory = 0;
  friend bool operator==(const SearchState&, const SearchState&) = default;
};

inline constexpr uint32_t kMaxSearchIndex = (1u << 24) - 1;

void PackSearchState(const SearchState& state, std::span<uint8_t, kSearchStateBytes> bytes);
std::optional<SearchState> UnpackSearchState(std::span<const uint8_t, kSearchStateBytes> bytes);

// Whether an entry with attributes `entry` is listed by a search with mask `mask`: normal
// files always are; hidden, system, directory and volume entries only when the mask has
// their bit. Read-only and archive in the mask change nothing.
bool MaskAdmits(uint8_t mask, uint8_t entry);
// A mask of the volume bit alone (read-only and archive aside) asks for the volume label.
bool AsksForLabel(uint8_t mask);

}  // namespace pc

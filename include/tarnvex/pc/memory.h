/// @file
/// The emulated PC's 1 MiB real-mode memory: BIOS data area and text video memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include <tarnvex/export.h>

namespace tarnvex::pc {

/// The size of the memory: the megabyte a real-mode PC addresses.
inline constexpr uint32_t kMemorySize = 1u << 20;
/// @{

/// The size of the text screen.
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
/// @}
/// The bytes of a text buffer: a character and an attribute for every cell.
inline constexpr int kTextBufferBytes = kScreenRows * kScreenColumns * 2;

/// Where a cell lies in a text buffer, row and column counted from 0: its character at this
/// offset, its attribute at the next.
constexpr size_t CellOffset(int row, int column) {
  return static_cast<size_t>((row * kScreenColumns + column) * 2);
}

// Segments and BIOS data area offsets the programs read.
/// The BIOS data area.
inline constexpr uint16_t kBiosDataSegment = 0x0040;
/// The text buffer of a colour adapter.
inline constexpr uint16_t kColourTextSegment = 0xB800;
/// The text buffer of a monochrome adapter.
inline constexpr uint16_t kMonoTextSegment = 0xB000;
inline constexpr uint16_t kBdaEquipment = 0x10;       ///< word; bits 4-5 initial video mode
inline constexpr uint16_t kBdaMemoryKb = 0x13;        ///< word; conventional memory in KB
inline constexpr uint16_t kBdaVideoMode = 0x49;       ///< byte
inline constexpr uint16_t kBdaScreenColumns = 0x4A;   ///< word
inline constexpr uint16_t kBdaCursorPosition = 0x50;  ///< page 0: column byte, then row byte
inline constexpr uint16_t kBdaCursorEnd = 0x60;       ///< cursor end scan line
inline constexpr uint16_t kBdaCursorStart = 0x61;     ///< cursor start scan line; bit 5 hides it
inline constexpr uint16_t kBdaCrtPort = 0x63;         ///< word; CRT controller base port
/// The bit of the cursor start line that hides the cursor.
inline constexpr uint8_t kCursorHiddenBit = 0x20;

/// The display adapter, which chooses the text buffer: colour at B800h, monochrome at B000h.
enum class Adapter { kColour, kMonochrome };

/// The megabyte of memory: every byte a program or a service reads or writes, the text
/// screen and the BIOS data area among them.
class TARNVEX_API Memory {
 public:
  /// A fresh machine: memory zeroed, the BIOS data area set for the given adapter, both text
  /// buffers blank in light grey on black.
  explicit Memory(Adapter adapter = Adapter::kColour);
  /// A copy is a whole second megabyte. There are no move operations, so a move copies too:
  /// taking the buffer would leave the moved-from memory without one.
  Memory(const Memory& other);
  /// Copies every byte of `other` into this memory.
  Memory& operator=(const Memory& other);

  /// The address of segment:offset in the megabyte, wrapping at its end as the 8086 does.
  static constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
    return ((uint32_t{segment} << 4) + offset) & (kMemorySize - 1);
  }
  /// The byte at segment:offset.
  uint8_t ReadByte(uint16_t segment, uint16_t offset) const {
    return bytes_[Linear(segment, offset)];
  }
  /// Writes the byte at segment:offset.
  void WriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
    bytes_[Linear(segment, offset)] = value;
  }
  /// The word at segment:offset, low byte first.
  uint16_t ReadWord(uint16_t segment, uint16_t offset) const;
  /// Writes the word at segment:offset, low byte first.
  void WriteWord(uint16_t segment, uint16_t offset, uint16_t value);

  /// The word at `offset` in the BIOS data area (kBdaEquipment, say).
  uint16_t Bios(uint16_t offset) const { return ReadWord(kBiosDataSegment, offset); }
  /// Writes the word at `offset` in the BIOS data area.
  void SetBios(uint16_t offset, uint16_t value) { WriteWord(kBiosDataSegment, offset, value); }
  /// The byte at `offset` in the BIOS data area.
  uint8_t BiosByte(uint16_t offset) const { return ReadByte(kBiosDataSegment, offset); }
  /// Writes the byte at `offset` in the BIOS data area.
  void SetBiosByte(uint16_t offset, uint8_t value) { WriteByte(kBiosDataSegment, offset, value); }

  /// The adapter that the equipment word selects (bits 4-5 both set: monochrome).
  Adapter ActiveAdapter() const;
  /// The segment of the active adapter's text buffer (kColourTextSegment or kMonoTextSegment).
  uint16_t ActiveTextSegment() const;
  /// @{

  /// The 4000 bytes of the active text buffer: character, attribute, row by row.
  std::span<uint8_t, kTextBufferBytes> ActiveText();
  std::span<const uint8_t, kTextBufferBytes> ActiveText() const;
  /// @}

  /// Cursor state of page 0, 1-based row and column.
  int CursorRow() const { return BiosByte(kBdaCursorPosition + 1) + 1; }
  /// The cursor's column on page 0, from 1.
  int CursorColumn() const { return BiosByte(kBdaCursorPosition) + 1; }
  /// Moves the cursor of page 0 to 1-based `row` and `column`.
  void SetCursor(int row, int column);
  /// Whether the cursor is shown (bit 5 of its start line clear).
  bool CursorVisible() const { return (BiosByte(kBdaCursorStart) & kCursorHiddenBit) == 0; }
  /// The cursor's start scan line (0-31).
  int CursorStartLine() const { return BiosByte(kBdaCursorStart) & 0x1F; }
  /// The cursor's end scan line (0-31).
  int CursorEndLine() const { return BiosByte(kBdaCursorEnd) & 0x1F; }

  /// The whole megabyte.
  std::span<uint8_t> All() { return {bytes_.get(), kMemorySize}; }

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  static std::unique_ptr<uint8_t[], Free> Allocate();
  // On the heap, from calloc: a machine is often a local or a test fixture member, a
  // megabyte does not belong on the stack, and the kernel's zeroed pages cost nothing until
  // a program touches them (most of this memory it never does).
  std::unique_ptr<uint8_t[], Free> bytes_ = Allocate();
};

}  // namespace tarnvex::pc

// The emulated PC's 1 MiB real-mode memory: BIOS data area and text video memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include <tarnvex/export.h>

namespace tarnvex::pc {

inline constexpr uint32_t kMemorySize = 1u << 20;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kTextBufferBytes = kScreenRows * kScreenColumns * 2;

// Where a cell lies in a text buffer, row and column counted from 0: its character at this
// offset, its attribute at the next.
constexpr size_t CellOffset(int row, int column) {
  return static_cast<size_t>((row * kScreenColumns + column) * 2);
}

// Segments and BIOS data area offsets the programs read.
inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kColourTextSegment = 0xB800;
inline constexpr uint16_t kMonoTextSegment = 0xB000;
inline constexpr uint16_t kBdaEquipment = 0x10;       // word; bits 4-5 initial video mode
inline constexpr uint16_t kBdaMemoryKb = 0x13;        // word; conventional memory in KB
inline constexpr uint16_t kBdaVideoMode = 0x49;       // byte
inline constexpr uint16_t kBdaScreenColumns = 0x4A;   // word
inline constexpr uint16_t kBdaCursorPosition = 0x50;  // page 0: column byte, then row byte
inline constexpr uint16_t kBdaCursorEnd = 0x60;       // cursor end scan line
inline constexpr uint16_t kBdaCursorStart = 0x61;     // cursor start scan line; bit 5 hides it
inline constexpr uint16_t kBdaCrtPort = 0x63;         // word; CRT controller base port
inline constexpr uint8_t kCursorHiddenBit = 0x20;

enum class Adapter { kColour, kMonochrome };

class TARNVEX_API Memory {
 public:
  // A fresh machine: memory zeroed, the BIOS data area set for the given adapter, both text
  // buffers blank in light grey on black.
  explicit Memory(Adapter adapter = Adapter::kColour);
  // A copy is a whole second megabyte. There are no move operations, so a move copies too:
  // taking the buffer would leave the moved-from memory without one.
  Memory(const Memory& other);
  Memory& operator=(const Memory& other);

  static constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
    return ((uint32_t{segment} << 4) + offset) & (kMemorySize - 1);
  }
  uint8_t ReadByte(uint16_t segment, uint16_t offset) const {
    return bytes_[Linear(segment, offset)];
  }
  void WriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
    bytes_[Linear(segment, offset)] = value;
  }
  uint16_t ReadWord(uint16_t segment, uint16_t offset) const;
  void WriteWord(uint16_t segment, uint16_t offset, uint16_t value);

  uint16_t Bios(uint16_t offset) const { return ReadWord(kBiosDataSegment, offset); }
  void SetBios(uint16_t offset, uint16_t value) { WriteWord(kBiosDataSegment, offset, value); }
  uint8_t BiosByte(uint16_t offset) const { return ReadByte(kBiosDataSegment, offset); }
  void SetBiosByte(uint16_t offset, uint8_t value) { WriteByte(kBiosDataSegment, offset, value); }

  // The adapter that the equipment word selects (bits 4-5 both set: monochrome).
  Adapter ActiveAdapter() const;
  uint16_t ActiveTextSegment() const;
  // The 4000 bytes of the active text buffer: character, attribute, row by row.
  std::span<uint8_t, kTextBufferBytes> ActiveText();
  std::span<const uint8_t, kTextBufferBytes> ActiveText() const;

  // Cursor state of page 0, 1-based row and column.
  int CursorRow() const { return BiosByte(kBdaCursorPosition + 1) + 1; }
  int CursorColumn() const { return BiosByte(kBdaCursorPosition) + 1; }
  void SetCursor(int row, int column);
  bool CursorVisible() const { return (BiosByte(kBdaCursorStart) & kCursorHiddenBit) == 0; }
  int CursorStartLine() const { return BiosByte(kBdaCursorStart) & 0x1F; }
  int CursorEndLine() const { return BiosByte(kBdaCursorEnd) & 0x1F; }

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

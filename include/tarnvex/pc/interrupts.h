/// @file
/// Register file of a software-interrupt request, the dispatcher, and the BIOS video services.
#pragma once

#include <cstdint>

#include <tarnvex/export.h>

namespace tarnvex::pc {

class Machine;
class Memory;

/// The registers of a software-interrupt request as the machine holds them: what the service
/// reads, and what it leaves for the caller.
struct Registers {
  /// @{

  /// A general, index or pointer register, or the flags word.
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
  /// @}

  /// @{

  /// A segment register.
  uint16_t ds = 0, es = 0;
  /// @}

  /// The high byte of a register (AH of AX, say).
  static constexpr uint8_t High(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
  /// The low byte of a register (AL of AX, say).
  static constexpr uint8_t Low(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
  /// The register whose high and low bytes are `high` and `low`.
  static constexpr uint16_t Word(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>(high << 8 | low);
  }
};

/// The carry bit of the flags word, which DOS sets when a function fails.
inline constexpr uint16_t kCarryFlag = 0x0001;

/// Issues software interrupt `number` on the machine with the given registers.
/// Returns false, changing nothing, when the machine has no service for it.
TARNVEX_API bool Interrupt(Machine& machine, uint8_t number, Registers& regs);

/// INT 10h, the video service: 06h/07h scroll a window up/down, 0Fh video mode.
/// Returns false for functions it does not provide.
TARNVEX_API bool VideoService(Memory& memory, Registers& regs);

/// INT 10h functions 06h (up) and 07h (down) on the active text buffer: the window rows
/// top..bottom, columns left..right (0-based, clipped to the screen) move by `lines`; the
/// vacated lines are blanks in `fill`. A line count of 0, or one of the window's height or
/// more, blanks the whole window.
TARNVEX_API void ScrollWindow(Memory& memory, bool up, int lines, uint8_t fill, int top, int left,
                              int bottom, int right);

}  // namespace tarnvex::pc

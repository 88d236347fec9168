/// @file
/// The software-interrupt request record and its two call forms.
#pragma once

#include <cstdint>

#include <tarnvex/export.h>

namespace tarnvex::biosutil {

/// The segment that stands for the program's data segment in DS and ES: texts a service reads
/// or fills are placed there, at the offset given in DX or SI.
inline constexpr uint16_t kDataSegment = 0x1000;

/// The registers of a software-interrupt request, each a signed 16-bit field: what goes in
/// and what comes out of CallInterrupt.
struct RegisterSet {
  /// @{

  /// A general, index or pointer register, or the flags word.
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
  /// @}
};

/// The registers of CallInterruptEx: RegisterSet's and the segment registers DS and ES.
struct RegisterSetEx {
  /// @{

  /// A general, index or pointer register, or the flags word.
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
  /// @}

  /// @{

  /// A segment register; -1 stands for the program's data segment (kDataSegment).
  int16_t ds = 0, es = 0;
  /// @}
};

/// A register field as the 16-bit word the machine holds.
constexpr uint16_t RegisterWord(int16_t field) { return static_cast<uint16_t>(field); }
/// A word (its low 16 bits) as a register field.
constexpr int16_t RegisterField(unsigned word) {
  return static_cast<int16_t>(static_cast<uint16_t>(word));
}
/// The field whose high and low bytes are the low bytes of `high` and `low` (AH and AL, say).
constexpr int16_t RegisterField(int high, int low) {
  return static_cast<int16_t>(static_cast<uint16_t>((high & 0xFF) << 8 | (low & 0xFF)));
}
/// A field's low byte (AL of AX, say).
constexpr uint8_t LowByte(int16_t field) {
  return static_cast<uint8_t>(RegisterWord(field) & 0xFF);
}
/// A field's high byte (AH of AX, say).
constexpr uint8_t HighByte(int16_t field) { return static_cast<uint8_t>(RegisterWord(field) >> 8); }

/// Issues software interrupt `number` with the registers of `in` and stores them as they are
/// afterwards into `out`. A number outside 0-255 issues nothing: number becomes -1 and out is
/// left as it was. AX, BX, CX, DX, BP, SI and FLAGS AND 0FD5h are loaded (DI enters as 0, DS
/// and ES as kDataSegment); AX to SI and FLAGS are stored back, and out's DI is left alone.
/// A number the machine has no service for returns the registers as they went in. `in` and
/// `out` may be the same record.
TARNVEX_API void CallInterrupt(int16_t& number, const RegisterSet& in, RegisterSet& out);
/// As CallInterrupt, with DS and ES loaded from `in` and stored into `out`; a field of -1
/// stands for the program's data segment (kDataSegment).
TARNVEX_API void CallInterruptEx(int16_t& number, const RegisterSetEx& in, RegisterSetEx& out);

}  // namespace tarnvex::biosutil

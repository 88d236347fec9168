/// @file
/// The emulated DOS: what it keeps between calls beside the drives, and its INT 21h dispatcher.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <tarnvex/export.h>
#include <tarnvex/pc/dos_entries.h>
#include <tarnvex/pc/interrupts.h>

namespace tarnvex::pc {

class Machine;
class Memory;

/// The program's prefix segment; the transfer area starts at offset 80h in it.
inline constexpr uint16_t kPspSegment = 0x0FF0;
/// DOS's own data: the media descriptor bytes of the drives, one per letter from A.
inline constexpr uint16_t kDosDataSegment = 0x0070;
/// The media descriptor of a fixed disk, which every drive is.
inline constexpr uint8_t kFixedDiskMedia = 0xF8;

/// Error codes in AX when a function sets the carry.
namespace dos_error {
inline constexpr uint16_t kBadFunction = 0x01;       ///< 01h: no such function
inline constexpr uint16_t kFileNotFound = 0x02;      ///< 02h: file not found
inline constexpr uint16_t kPathNotFound = 0x03;      ///< 03h: path not found, or a bad name
inline constexpr uint16_t kAccessDenied = 0x05;      ///< 05h: access denied
inline constexpr uint16_t kInvalidDrive = 0x0F;      ///< 0Fh: no such drive
inline constexpr uint16_t kCurrentDirectory = 0x10;  ///< 10h: a current directory not removed
inline constexpr uint16_t kNoMoreFiles = 0x12;       ///< 12h: no more files match
}  // namespace dos_error

/// What the emulated DOS keeps between calls, beside the drives (Machine::drives).
struct DosState {
  /// @{

  /// The version function 30h reports.
  uint8_t major_version = 5;
  uint8_t minor_version = 0;
  /// @}
  bool verify = false;  ///< the write-verify switch (functions 2Eh and 54h)
  /// @{

  /// The disk transfer area that directory searches fill.
  uint16_t dta_segment = kPspSegment;
  uint16_t dta_offset = 0x80;
  /// @}
  /// The directories that open searches are in, by number.
  DirectoryTable directories;
  /// Hidden, system and archive bits kept for the run where the disk cannot keep them.
  AttributeStore attributes;
};

/// Carry clear: the function succeeded.
inline void DosSucceed(Registers& regs) { regs.flags &= static_cast<uint16_t>(~kCarryFlag); }
/// Carry set with the error code `code` in AX: the function failed.
inline void DosFail(Registers& regs, uint16_t code) {
  regs.ax = code;
  regs.flags |= kCarryFlag;
}

/// The zero-terminated text at segment:offset, at most `limit` bytes; nullopt when no NUL
/// ends it within the limit.
TARNVEX_API std::optional<std::string> ReadAsciiz(const Memory& memory, uint16_t segment,
                                                  uint16_t offset, size_t limit);

/// INT 21h: the function in AH (and AL for 43h), passed to its group (pc/dos_drives.h,
/// dos_files.h, dos_search.h, dos_system.h). An unknown one sets the carry with error 01h and
/// does nothing else.
TARNVEX_API void DosService(Machine& machine, Registers& regs);

}  // namespace tarnvex::pc

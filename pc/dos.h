// The emulated DOS: what it keeps between calls beside the drives, and its INT 21h functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/dos_entries.h"
#include "pc/interrupts.h"

namespace pc {

class Machine;
class Memory;

// The program's prefix segment; the transfer area starts at offset 80h in it.
inline constexpr uint16_t kPspSegment = 0x0FF0;
// DOS's own data: the media descriptor bytes of the drives, one per letter from A.
inline constexpr uint16_t kDosDataSegment = 0x0070;
inline constexpr uint8_t kFixedDiskMedia = 0xF8;

// Error codes in AX when a function sets the carry.
namespace dos_error {
inline constexpr uint16_t kBadFunction = 0x01;
inline constexpr uint16_t kFileNotFound = 0x02;
inline constexpr uint16_t kPathNotFound = 0x03;
inline constexpr uint16_t kAccessDenied = 0x05;
inline constexpr uint16_t kInvalidDrive = 0x0F;
inline constexpr uint16_t kCurrentDirectory = 0x10;
inline constexpr uint16_t kNoMoreFiles = 0x12;
}  // namespace dos_error

struct DosState {
  // The version function 30h reports.
  uint8_t major_version = 5;
  uint8_t minor_version = 0;
  bool verify = false;  // the write-verify switch (functions 2Eh and 54h)
  // The disk transfer area that directory searches fill.
  uint16_t dta_segment = kPspSegment;
  uint16_t dta_offset = 0x80;
  DirectoryTable directories;
  AttributeStore attributes;
};

// Carry clear; carry set with an error code in AX.
inline void DosSucceed(Registers& regs) { regs.flags &= static_cast<uint16_t>(~kCarryFlag); }
inline void DosFail(Registers& regs, uint16_t code) {
  regs.ax = code;
  regs.flags |= kCarryFlag;
}

// The zero-terminated text at segment:offset, at most `limit` bytes; nullopt when no NUL
// ends it within the limit.
std::optional<std::string> ReadAsciiz(const Memory& memory, uint16_t segment, uint16_t offset,
                                      size_t limit);

// INT 21h: the function in AH (and AL for 43h). An unknown one sets the carry with
// error 01h and does nothing else.
void DosService(Machine& machine, Registers& regs);

// The functions, by group. Each takes and returns its registers as DOS does.
void DosSelectDrive(Machine& machine, Registers& regs);       // 0Eh DL drive (A = 0)
void DosCurrentDrive(Machine& machine, Registers& regs);      // 19h
void DosAllocationInfo(Machine& machine, Registers& regs);    // 1Ch DL drive (0 default)
void DosFreeSpace(Machine& machine, Registers& regs);         // 36h DL drive (0 default)
void DosSetTransferArea(Machine& machine, Registers& regs);   // 1Ah DS:DX
void DosGetTransferArea(Machine& machine, Registers& regs);   // 2Fh ES:BX
void DosFindFirst(Machine& machine, Registers& regs);         // 4Eh CX mask, DS:DX name
void DosFindNext(Machine& machine, Registers& regs);          // 4Fh
void DosMakeDirectory(Machine& machine, Registers& regs);     // 39h DS:DX
void DosRemoveDirectory(Machine& machine, Registers& regs);   // 3Ah DS:DX
void DosChangeDirectory(Machine& machine, Registers& regs);   // 3Bh DS:DX
void DosDeleteFile(Machine& machine, Registers& regs);        // 41h DS:DX
void DosGetAttributes(Machine& machine, Registers& regs);     // 4300h DS:DX
void DosSetAttributes(Machine& machine, Registers& regs);     // 4301h DS:DX, CX
void DosCurrentDirectory(Machine& machine, Registers& regs);  // 47h DL, DS:SI

// The current directory of drive `letter` ('A' to 'Z') as 47h writes it (short names joined
// by backslashes, no drive, "" at the root), at any depth: 47h itself refuses one that
// overruns its 64 bytes. nullopt for a letter that is no drive, or when the disk cannot say
// where the directory is.
std::optional<std::string> CurrentDosDirectory(Machine& machine, char letter);
void DosSetVerify(Machine& machine, Registers& regs);  // 2Eh AL 1 turns it on
void DosVersion(Machine& machine, Registers& regs);    // 30h AL major, AH minor
void DosGetVerify(Machine& machine, Registers& regs);  // 54h AL the switch

// A disk's size in DOS's terms: 512-byte sectors, a power of two up to 64 of them to a
// cluster, at most 65535 clusters, so the product of the three words never leaves 31 bits.
// A small disk is shown as it is; free is never above total.
struct DiskGeometry {
  uint16_t sectors_per_cluster = 1;
  uint16_t bytes_per_sector = 512;
  uint16_t total_clusters = 0;
  uint16_t free_clusters = 0;
  friend bool operator==(const DiskGeometry&, const DiskGeometry&) = default;
};
DiskGeometry GeometryOf(uint64_t total_bytes, uint64_t free_bytes);

}  // namespace pc

// Drive functions of the emulated DOS: default drive, allocation and free space.
#pragma once

#include <cstdint>

#include <tarnvex/pc/interrupts.h>

namespace tarnvex::pc {

class Machine;

// Each takes and returns its registers as DOS does.
void DosSelectDrive(Machine& machine, Registers& regs);     // 0Eh DL drive (A = 0)
void DosCurrentDrive(Machine& machine, Registers& regs);    // 19h
void DosAllocationInfo(Machine& machine, Registers& regs);  // 1Ch DL drive (0 default)
void DosFreeSpace(Machine& machine, Registers& regs);       // 36h DL drive (0 default)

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

}  // namespace tarnvex::pc

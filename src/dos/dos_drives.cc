// Drive functions of the emulated DOS: default drive, allocation and free space.
#include "dos/dos_drives.h"

#include <sys/statvfs.h>

#include <algorithm>

#include <tarnvex/pc/dos.h>
#include <tarnvex/pc/machine.h>

namespace tarnvex::pc {

namespace {

// Answers DOS drive calls by reading the request from the registers and writing the result back to
// them. Both size calls take one path: DriveOf turns DL into a letter, DriveGeometry asks the host
// for the file system's size, and GeometryOf fits it into 16-bit words. The default drive is kept
// in machine.drives, not here.
constexpr uint8_t kLogicalDrives = 26;
constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kMaxSectorsPerCluster = 64;
constexpr uint64_t kMaxClusters = 65535;

// The drive a function's DL names, counting A as 1 and 0 as the default drive; 0 for none.
char DriveOf(const Machine& machine, uint8_t number) {
  // Returned without looking for a root; DriveGeometry makes that check.
  if (number == 0) return machine.drives.DefaultDrive();
  if (number > 26) return 0;
  const char letter = static_cast<char>('A' + number - 1);
  return machine.drives.Root(letter) ? letter : 0;
}

// The geometry of a drive's file system; nullopt for no drive or one the host cannot size.
std::optional<DiskGeometry> DriveGeometry(Machine& machine, char letter) {
  if (letter == 0) return std::nullopt;
  const auto& root = machine.drives.Root(letter);
  struct statvfs info {};
  if (!root || !machine.disk().FreeSpace(*root, info).ok()) return std::nullopt;
  // statvfs counts blocks in f_frsize units; f_bsize stands in when that is zero.
  const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  return GeometryOf(uint64_t{info.f_blocks} * unit, uint64_t{info.f_bavail} * unit);
}

}  // namespace

DiskGeometry GeometryOf(uint64_t total_bytes, uint64_t free_bytes) {
  uint64_t sectors_per_cluster = 1;
  // Doubles the cluster until the count fits a word. For 104857600 bytes, 1 sector gives 204800
  // clusters, 2 give 102400 and 4 give 51200, so it stops at 4.
  while (sectors_per_cluster < kMaxSectorsPerCluster &&
         total_bytes / (kSectorBytes * sectors_per_cluster) > kMaxClusters) {
    sectors_per_cluster *= 2;
  }
  const uint64_t cluster_bytes = kSectorBytes * sectors_per_cluster;
  // Past 64 sectors the count is cut instead, so a larger disk shows as just under 2 GB.
  const uint64_t total = std::min(total_bytes / cluster_bytes, kMaxClusters);
  const uint64_t free = std::min(free_bytes / cluster_bytes, total);
  return DiskGeometry{static_cast<uint16_t>(sectors_per_cluster),
                      static_cast<uint16_t>(kSectorBytes), static_cast<uint16_t>(total),
                      static_cast<uint16_t>(free)};
}

void DosSelectDrive(Machine& machine, Registers& regs) {
  // Counted from A = 0 here, while DriveOf counts from A = 1.
  const uint8_t number = Registers::Low(regs.dx);
  // A letter that names no drive leaves the default as it was; callers check with 19h.
  if (number < 26) machine.drives.SetDefaultDrive(machine.disk(), static_cast<char>('A' + number));
  regs.ax = Registers::Word(Registers::High(regs.ax), kLogicalDrives);
}

void DosCurrentDrive(Machine& machine, Registers& regs) {
  regs.ax = Registers::Word(Registers::High(regs.ax),
                            static_cast<uint8_t>(machine.drives.DefaultDrive() - 'A'));
}

void DosAllocationInfo(Machine& machine, Registers& regs) {
  const char letter = DriveOf(machine, Registers::Low(regs.dx));
  const auto geometry = DriveGeometry(machine, letter);
  if (!geometry) {
    regs.ax = Registers::Word(Registers::High(regs.ax), 0xFF);
    return;
  }
  // Each letter has its own byte, so a pointer returned for one drive still holds after a call for
  // another.
  const auto media_offset = static_cast<uint16_t>(letter - 'A');
  machine.memory.WriteByte(kDosDataSegment, media_offset, kFixedDiskMedia);
  regs.ax = Registers::Word(Registers::High(regs.ax),
                            static_cast<uint8_t>(geometry->sectors_per_cluster));
  regs.cx = geometry->bytes_per_sector;
  regs.dx = geometry->total_clusters;
  regs.ds = kDosDataSegment;
  regs.bx = media_offset;
}

void DosFreeSpace(Machine& machine, Registers& regs) {
  const auto geometry = DriveGeometry(machine, DriveOf(machine, Registers::Low(regs.dx)));
  if (!geometry) {
    // Cannot be mistaken for a cluster size, which is at most 64.
    regs.ax = 0xFFFF;
    return;
  }
  regs.ax = geometry->sectors_per_cluster;
  regs.bx = geometry->free_clusters;
  regs.cx = geometry->bytes_per_sector;
  regs.dx = geometry->total_clusters;
}

}  // namespace tarnvex::pc

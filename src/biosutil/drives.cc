// Drives and disks through DOS functions 0Eh, 19h, 1Ch and 36h.
#include <array>
#include <string_view>
#include <type_traits>

#include <tarnvex/biosutil/drives.h>
#include <tarnvex/biosutil/interrupt.h>

#include "biosutil/dos_text.h"
#include "dos/dos_charset.h"

namespace tarnvex::biosutil {

namespace {

constexpr int16_t kDos = 0x21;

// The drive number DOS takes in DL: the upper-cased letter's code less 65 (A = 0) or 64
// (A = 1), in the low byte.
int16_t DriveNumber(const std::string& drive, int base) {
  const auto letter = static_cast<unsigned char>(pc::AsciiUpper(drive.substr(0, 1))[0]);
  return RegisterField(static_cast<unsigned>(letter - base) & 0xFF);
}

struct MediaKind {
  uint8_t byte;
  std::string_view text;
  int16_t code;
};

constexpr std::array<MediaKind, 7> kMediaKinds = {{
    {0xF0, "3.5 inch DS/HD, or Other.", 0},
    {0xF8, "Fixed Disk Drive.", 1},
    {0xF9, "5.25 inch DS/HD, or 3.5 inch DS/DD.", 2},
    {0xFC, "5.25 inch SS/DD.", 3},
    {0xFD, "5.25 inch DS/DD.", 4},
    {0xFE, "5.25 inch SS/DD, 8 Sector.", 5},
    {0xFF, "5.25 inch DS/DD, 8 Sector.", 6},
}};

// Asks DOS function `ax` about a drive, DL counting A as 1.
template <typename Record>
Record AskAboutDrive(int16_t ax, const std::string& drive) {
  Record regs;
  regs.ax = ax;
  regs.dx = DriveNumber(drive, 64);
  int16_t number = kDos;
  if constexpr (std::is_same_v<Record, RegisterSetEx>) {
    CallInterruptEx(number, regs, regs);
  } else {
    CallInterrupt(number, regs, regs);
  }
  return regs;
}

void CurrentWhenEmpty(std::string& drive) {
  if (drive.empty()) GetDrive(drive);
}

}  // namespace

void GetDrive(std::string& drive) {
  RegisterSet regs;
  regs.ax = 0x1900;
  int16_t number = kDos;
  CallInterrupt(number, regs, regs);
  drive = std::string(1, static_cast<char>(LowByte(regs.ax) + 65)) + ":";
}

void SetDrive(const std::string& drive, int16_t& ok) {
  if (drive.empty()) {
    ok = 0;
    return;
  }
  const std::string upper = pc::AsciiUpper(drive);
  RegisterSet regs;
  regs.ax = 0x0E00;
  regs.dx = DriveNumber(upper, 65);
  int16_t number = kDos;
  CallInterrupt(number, regs, regs);
  std::string current;
  GetDrive(current);
  ok = current.substr(0, 1) == upper ? 1 : 0;
}

void DriveExists(const std::string& drive, int16_t& ok) {
  std::string kept;
  GetDrive(kept);
  SetDrive(drive, ok);
  int16_t restored = 0;
  SetDrive(kept, restored);
}

void ListDrives(std::string& list) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    int16_t ok = 0;
    DriveExists(std::string(1, letter), ok);
    if (ok == 1) list += letter;
  }
}

void DriveMediaType(std::string& drive, std::string& text, int16_t& code) {
  CurrentWhenEmpty(drive);
  const auto regs = AskAboutDrive<RegisterSetEx>(0x1C00, drive);
  // DS:BX holds the address of the drive's media descriptor byte.
  const auto media =
      static_cast<uint8_t>(ReadBytes(RegisterWord(regs.ds), RegisterWord(regs.bx), 1)[0]);
  for (const MediaKind& kind : kMediaKinds) {
    if (kind.byte == media) {
      text = std::string(kind.text);
      code = kind.code;
      return;
    }
  }
}

void DiskClusters(std::string& drive, int16_t& total_clusters, int16_t& sectors_per_cluster,
                  int16_t& bytes_per_sector, int16_t& free_clusters) {
  CurrentWhenEmpty(drive);
  const auto regs = AskAboutDrive<RegisterSet>(0x3600, drive);
  total_clusters = regs.dx;
  sectors_per_cluster = regs.ax;
  bytes_per_sector = regs.cx;
  free_clusters = regs.bx;
}

void DiskSpace(std::string& drive, int32_t& total, int32_t& free, int32_t& used) {
  CurrentWhenEmpty(drive);
  int16_t total_clusters = 0;
  int16_t sectors_per_cluster = 0;
  int16_t bytes_per_sector = 0;
  int16_t free_clusters = 0;
  DiskClusters(drive, total_clusters, sectors_per_cluster, bytes_per_sector, free_clusters);
  // The words are unsigned; the products wrap in 32 bits as the 32-bit arithmetic they stand
  // for would (DOS's own figures never reach that far).
  const uint32_t cluster_bytes =
      uint32_t{RegisterWord(bytes_per_sector)} * RegisterWord(sectors_per_cluster);
  const uint32_t total_bytes = cluster_bytes * RegisterWord(total_clusters);
  const uint32_t free_bytes = cluster_bytes * RegisterWord(free_clusters);
  total = static_cast<int32_t>(total_bytes);
  free = static_cast<int32_t>(free_bytes);
  used = static_cast<int32_t>(total_bytes - free_bytes);
}

}  // namespace tarnvex::biosutil

// The INT 21h dispatcher of the emulated DOS, and names read from memory.
#include <array>
#include <iterator>

#include <tarnvex/pc/dos.h>
#include <tarnvex/pc/memory.h>

#include "dos/dos_drives.h"
#include "dos/dos_files.h"
#include "dos/dos_search.h"
#include "dos/dos_system.h"

namespace tarnvex::pc {

std::optional<std::string> ReadAsciiz(const Memory& memory, uint16_t segment, uint16_t offset,
                                      size_t limit) {
  std::string text;
  for (size_t i = 0; i < limit; ++i) {
    const char c = static_cast<char>(memory.ReadByte(segment, static_cast<uint16_t>(offset + i)));
    if (c == '\0') return text;
    text += c;
  }
  return std::nullopt;
}

namespace {

// The DOS functions by AH; `al` is -1 for a function that does not look at AL.
struct DosFunction {
  uint8_t ah;
  int al;
  void (*run)(Machine& machine, Registers& regs);
};

constexpr DosFunction kDosFunctions[] = {
    {0x0E, -1, DosSelectDrive},     {0x19, -1, DosCurrentDrive},    {0x1A, -1, DosSetTransferArea},
    {0x1C, -1, DosAllocationInfo},  {0x2E, -1, DosSetVerify},       {0x2F, -1, DosGetTransferArea},
    {0x30, -1, DosVersion},         {0x36, -1, DosFreeSpace},       {0x39, -1, DosMakeDirectory},
    {0x3A, -1, DosRemoveDirectory}, {0x3B, -1, DosChangeDirectory}, {0x41, -1, DosDeleteFile},
    {0x43, 0x00, DosGetAttributes}, {0x43, 0x01, DosSetAttributes}, {0x47, -1, DosCurrentDirectory},
    {0x4E, -1, DosFindFirst},       {0x4F, -1, DosFindNext},        {0x54, -1, DosGetVerify},
};

}  // namespace

namespace {

constexpr bool SortedByAh() {
  for (size_t k = 1; k < std::size(kDosFunctions); ++k) {
    if (kDosFunctions[k - 1].ah > kDosFunctions[k].ah) return false;
  }
  return true;
}
static_assert(SortedByAh(), "the functions of one AH stand together");

// The first function of each AH in the table above, or kNoFunction: the steps of a search
// call the dispatcher four times each, so it finds a function without a walk through the
// table.
constexpr uint8_t kNoFunction = 0xFF;
static_assert(std::size(kDosFunctions) < kNoFunction);
constexpr std::array<uint8_t, 256> kFirstFunction = [] {
  std::array<uint8_t, 256> first{};
  first.fill(kNoFunction);
  for (size_t k = std::size(kDosFunctions); k-- > 0;) {
    first[kDosFunctions[k].ah] = static_cast<uint8_t>(k);
  }
  return first;
}();

}  // namespace

void DosService(Machine& machine, Registers& regs) {
  const uint8_t ah = Registers::High(regs.ax);
  const uint8_t al = Registers::Low(regs.ax);
  if (const uint8_t first = kFirstFunction[ah]; first != kNoFunction) {
    for (size_t k = first; k < std::size(kDosFunctions) && kDosFunctions[k].ah == ah; ++k) {
      const DosFunction& function = kDosFunctions[k];
      if (function.al < 0 || function.al == al) {
        function.run(machine, regs);
        return;
      }
    }
  }
  DosFail(regs, dos_error::kBadFunction);
}

}  // namespace tarnvex::pc

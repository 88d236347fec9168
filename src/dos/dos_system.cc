// DOS's system information functions: version and the write-verify switch.
#include "dos/dos_system.h"

#include <tarnvex/pc/dos.h>
#include <tarnvex/pc/machine.h>

namespace tarnvex::pc {

namespace {

// The maker number in BH when AL is 0 on entry: FFh, as the PC's own DOS answers.
constexpr uint8_t kOemNumber = 0xFF;

}  // namespace

void DosSetVerify(Machine& machine, Registers& regs) {
  machine.dos.verify = Registers::Low(regs.ax) == 1;
}

void DosVersion(Machine& machine, Registers& regs) {
  // With AL 1 on entry BH holds the version flags instead (none: DOS is not in high memory).
  const uint8_t bh = Registers::Low(regs.ax) == 1 ? 0 : kOemNumber;
  regs.ax = Registers::Word(machine.dos.minor_version, machine.dos.major_version);
  regs.bx = Registers::Word(bh, 0);
  regs.cx = 0;  // no user serial number
}

void DosGetVerify(Machine& machine, Registers& regs) {
  regs.ax = Registers::Word(Registers::High(regs.ax), machine.dos.verify ? 1 : 0);
}

}  // namespace tarnvex::pc

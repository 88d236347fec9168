// DOS's system information functions: version and the write-verify switch.
#pragma once

#include <tarnvex/pc/interrupts.h>

namespace tarnvex::pc {

class Machine;

// Each takes and returns its registers as DOS does.
void DosSetVerify(Machine& machine, Registers& regs);  // 2Eh AL 1 turns it on
void DosVersion(Machine& machine, Registers& regs);    // 30h AL major, AH minor
void DosGetVerify(Machine& machine, Registers& regs);  // 54h AL the switch

}  // namespace tarnvex::pc

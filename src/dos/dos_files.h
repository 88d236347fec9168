// File and directory functions of the emulated DOS: create, remove and enter directories,
// delete files, attributes, and the current directory as DOS names it.
#pragma once

#include <optional>
#include <string>

#include <tarnvex/pc/interrupts.h>

#include "pc/internal.h"

namespace tarnvex::pc {

class Machine;

// Each takes and returns its registers as DOS does.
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
TARNVEX_INTERNAL std::optional<std::string> CurrentDosDirectory(Machine& machine, char letter);

}  // namespace tarnvex::pc

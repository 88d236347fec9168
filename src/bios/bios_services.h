// The BIOS services besides video: equipment, memory size, printer and print screen.
#pragma once

#include <cstdint>

#include <tarnvex/pc/interrupts.h>

namespace tarnvex::pc {

class Machine;
class Memory;

// The print-screen status byte at 0050:0000: 00h done, 01h printing, FFh failed.
inline constexpr uint16_t kPrintScreenSegment = 0x0050;
inline constexpr uint8_t kPrintScreenDone = 0x00;
inline constexpr uint8_t kPrintScreenBusy = 0x01;
inline constexpr uint8_t kPrintScreenFailed = 0xFF;

// INT 11h: AX = the equipment word of the BIOS data area.
void EquipmentService(const Memory& memory, Registers& regs);
// INT 12h: AX = conventional memory in kilobytes, from the BIOS data area.
void MemorySizeService(const Memory& memory, Registers& regs);
// INT 17h, printer number DX (0 is LPT1, the only one): 00h prints the character AL, 01h
// initialises, 02h reads the status; each returns the status byte in AH. False for other
// functions.
bool PrinterService(Machine& machine, Registers& regs);
// INT 05h: the 25 rows of the active text screen to the printer, each 80 characters and CR
// LF, with the status byte at 0050:0000 kept as the BIOS keeps it. With no printer nothing is
// written and the status is FFh. A request while one is in progress is ignored.
void PrintScreenService(Machine& machine);

}  // namespace tarnvex::pc

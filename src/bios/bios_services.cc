// BIOS equipment, memory size, printer and print-screen services.
#include "bios/bios_services.h"

#include <string>

#include <tarnvex/pc/machine.h>
#include <tarnvex/pc/memory.h>

namespace tarnvex::pc {

// Answers guest calls by reading the BIOS data area or driving the machine's printer, leaving
// results in the registers or in the print-screen status byte. The equipment and memory services
// only copy a word into AX. Both printing services go through Printer::Send, whose outcome shows
// in the status they report.
void EquipmentService(const Memory& memory, Registers& regs) {
  regs.ax = memory.Bios(kBdaEquipment);
}

void MemorySizeService(const Memory& memory, Registers& regs) {
  regs.ax = memory.Bios(kBdaMemoryKb);
}

bool PrinterService(Machine& machine, Registers& regs) {
  const uint8_t function = Registers::High(regs.ax);
  if (function > 0x02) return false;
  // Only LPT1 is attached; the others answer as an empty port.
  Printer none;
  Printer& printer = regs.dx == 0 ? machine.printer : none;
  uint8_t extra = 0;
  switch (function) {
    case 0x00: {
      const char c = static_cast<char>(Registers::Low(regs.ax));
      // A failed Send on an attached printer records its own fault for Status() to report; without
      // a printer Status() has no bits set, so the timeout is added here.
      if (!printer.Send(machine.disk(), std::string_view(&c, 1)) && !printer.present()) {
        extra = kPrinterTimeout;
      }
      break;
    }
    case 0x01:
      printer.Initialise();
      break;
    default:
      break;
  }
  // AL goes back unchanged; only AH takes the status.
  regs.ax =
      Registers::Word(static_cast<uint8_t>(printer.Status() | extra), Registers::Low(regs.ax));
  return true;
}

void PrintScreenService(Machine& machine) {
  Memory& memory = machine.memory;
  if (memory.ReadByte(kPrintScreenSegment, 0) == kPrintScreenBusy) return;
  if (!machine.printer.present()) {
    memory.WriteByte(kPrintScreenSegment, 0, kPrintScreenFailed);
    return;
  }
  // Further requests are ignored while this value stands, so the outcome of Send has to replace it
  // at the end.
  memory.WriteByte(kPrintScreenSegment, 0, kPrintScreenBusy);
  const auto text = memory.ActiveText();
  std::string page;
  page.reserve(static_cast<size_t>(kScreenRows * (kScreenColumns + 2)));
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const uint8_t c = text[CellOffset(row, column)];
      // A NUL cell shows as a blank, and a printer would take it as nothing at all.
      page += static_cast<char>(c == 0 ? ' ' : c);
    }
    page += "\r\n";
  }
  const bool printed = machine.printer.Send(machine.disk(), page);
  memory.WriteByte(kPrintScreenSegment, 0, printed ? kPrintScreenDone : kPrintScreenFailed);
}

}  // namespace tarnvex::pc

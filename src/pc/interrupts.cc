// The BIOS video services of the emulated PC and the interrupt dispatcher.
#include <algorithm>

#include <tarnvex/pc/dos.h>
#include <tarnvex/pc/interrupts.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/pc/memory.h>

#include "bios/bios_services.h"

namespace tarnvex::pc {

// Bounds are 0-based and inclusive. They are clamped to the screen first, and a window left empty
// by that changes nothing. Rows freed by the move become spaces with `fill` as their attribute.
void ScrollWindow(Memory& memory, bool up, int lines, uint8_t fill, int top, int left, int bottom,
                  int right) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kScreenRows - 1);
  right = std::min(right, kScreenColumns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // Setting `lines` to the full height stops both copy loops from running, so a count of 0 or an
  // oversized one blanks the whole window.
  if (lines <= 0 || lines >= height) lines = height;
  auto text = memory.ActiveText();
  const auto cell = [&](int row, int column) -> uint8_t* { return &text[CellOffset(row, column)]; };
  const auto width_bytes = static_cast<size_t>((right - left + 1) * 2);
  if (up) {
    // Rows are copied from the edge the text moves towards, so each source row is read before it
    // is overwritten. Scrolling rows 0 to 24 up by one, row 0 takes row 1 and so on until row 23
    // takes row 24. The downward loop runs the other way for the same reason.
    for (int row = top; row + lines <= bottom; ++row) {
      std::copy_n(cell(row + lines, left), width_bytes, cell(row, left));
    }
  } else {
    for (int row = bottom; row - lines >= top; --row) {
      std::copy_n(cell(row - lines, left), width_bytes, cell(row, left));
    }
  }
  // With rows 5 to 10 and two lines, scrolling up blanks rows 9 and 10, scrolling down rows 5 and
  // 6.
  const int first_blank = up ? bottom - lines + 1 : top;
  for (int row = first_blank; row < first_blank + lines; ++row) {
    for (int column = left; column <= right; ++column) {
      cell(row, column)[0] = ' ';
      cell(row, column)[1] = fill;
    }
  }
}

bool VideoService(Memory& memory, Registers& regs) {
  switch (Registers::High(regs.ax)) {
    case 0x06:
    case 0x07:
      ScrollWindow(memory, Registers::High(regs.ax) == 0x06, Registers::Low(regs.ax),
                   Registers::High(regs.bx), Registers::High(regs.cx), Registers::Low(regs.cx),
                   Registers::High(regs.dx), Registers::Low(regs.dx));
      return true;
    case 0x0F:  // video mode: AL mode, AH columns, BH page
      // The mode follows the equipment word, through ActiveAdapter, and not the video mode byte.
      // With 80 columns on a colour adapter AX becomes 0x5003.
      regs.ax = Registers::Word(static_cast<uint8_t>(memory.Bios(kBdaScreenColumns)),
                                memory.ActiveAdapter() == Adapter::kMonochrome ? 7 : 3);
      // Page 0 goes into BH while the caller's BL is kept.
      regs.bx = Registers::Word(0, Registers::Low(regs.bx));
      return true;
    default:
      return false;
  }
}

// False means that no service here took the call; the video and printer services decide that for
// themselves.
bool Interrupt(Machine& machine, uint8_t number, Registers& regs) {
  switch (number) {
    case 0x05:
      PrintScreenService(machine);
      return true;
    case 0x10:
      return VideoService(machine.memory, regs);
    case 0x11:
      EquipmentService(machine.memory, regs);
      return true;
    case 0x12:
      MemorySizeService(machine.memory, regs);
      return true;
    case 0x17:
      return PrinterService(machine, regs);
    case 0x21:
      DosService(machine, regs);
      return true;
    default:
      return false;
  }
}

}  // namespace tarnvex::pc

// System information and printer routines, each one software interrupt read back by register.
#include <tarnvex/biosutil/interrupt.h>
#include <tarnvex/biosutil/system.h>
#include <tarnvex/runtime/numbers.h>
#include <tarnvex/scrnutil/bits.h>

namespace tarnvex::biosutil {

namespace {

constexpr int16_t kPrintScreenInterrupt = 0x05;
constexpr int16_t kVideoInterrupt = 0x10;
constexpr int16_t kEquipmentInterrupt = 0x11;
constexpr int16_t kMemorySizeInterrupt = 0x12;
constexpr int16_t kPrinterInterrupt = 0x17;
constexpr int16_t kDosInterrupt = 0x21;

// What PrinterValue gives when bits 11 to 13 of AX are all clear, as the flip then leaves bit 12
// alone.
constexpr int16_t kNotSelected = 0x1000;

// 1 when the digit for `bit` of a binary-digit text is set, else 0.
int16_t Digit(const std::string& bits, int bit) {
  int16_t result = 0;
  scrnutil::TestBitText(bits, bit, result);
  return result;
}

// The status value of INT 17h function 02h for `port`, as PrinterStatus returns it.
int16_t PrinterValue(int port) {
  RegisterSetEx regs;
  regs.ax = 0x0200;
  // Ports count from 1 for callers and from 0 in DX, so port 1 becomes 0.
  regs.dx = RegisterField(static_cast<unsigned>(port) - 1u);
  int16_t number = kPrinterInterrupt;
  CallInterruptEx(number, regs, regs);
  // Keeps the I/O error, selected and out-of-paper bits (11, 12 and 13) and flips the selected
  // one, so a selected printer without errors gives 0: 0x9000 masks to 0x1000 and flips to 0. With
  // paper out, 0xB000 gives 0x2000.
  return RegisterField((RegisterWord(regs.ax) & 0x3800u) ^ 0x1000u);
}

}  // namespace

void DosVersion(std::string& version) {
  RegisterSet regs;
  regs.ax = 0x3000;
  int16_t number = kDosInterrupt;
  CallInterrupt(number, regs, regs);
  int16_t minor = 0;
  int16_t major = 0;
  // DOS returns the major number in AL and the minor in AH, and SplitWord hands out the high byte
  // first, hence minor before major: 0x1E03 gives minor 30 and major 3.
  scrnutil::SplitWord(regs.ax, minor, major);
  version = runtime::TrimmedNumberText(major) + "." + runtime::TrimmedNumberText(minor);
}

void EquipmentList(int16_t& printers, int16_t& serial_ports, int16_t& game_port,
                   int16_t& coprocessor, int16_t& floppy_drives) {
  RegisterSetEx regs;
  int16_t number = kEquipmentInterrupt;
  CallInterruptEx(number, regs, regs);
  std::string bits;
  // The word is turned into digits so that each field can be put together bit by bit: 0x4243 has
  // bits 0, 1, 6, 9 and 14 set, which gives two floppy drives, a coprocessor, one serial port, no
  // game port and one printer.
  scrnutil::WordToBinary(regs.ax, bits);
  // Bits 6 and 7 hold the drive count less one, so zero there means one drive; bit 0 tells whether
  // there are drives at all.
  floppy_drives =
      Digit(bits, 0) == 1 ? static_cast<int16_t>(Digit(bits, 7) * 2 + Digit(bits, 6) + 1) : 0;
  coprocessor = Digit(bits, 1);
  serial_ports = static_cast<int16_t>(Digit(bits, 11) * 4 + Digit(bits, 10) * 2 + Digit(bits, 9));
  game_port = Digit(bits, 12);
  printers = static_cast<int16_t>(Digit(bits, 15) * 2 + Digit(bits, 14));
}

void MemorySize(int16_t& kilobytes) {
  RegisterSet regs;
  int16_t number = kMemorySizeInterrupt;
  CallInterrupt(number, regs, regs);
  kilobytes = regs.ax;
}

void GetVerify(int16_t& state) {
  RegisterSet regs;
  regs.ax = 0x5400;
  int16_t number = kDosInterrupt;
  CallInterrupt(number, regs, regs);
  state = LowByte(regs.ax);
}

void SetVerify(int state) {
  RegisterSet regs;
  // A state other than 1 turns verification off.
  regs.ax = state == 1 ? 0x2E01 : 0x2E00;
  int16_t number = kDosInterrupt;
  CallInterrupt(number, regs, regs);
}

void VideoState(int16_t& mode, int16_t& columns, int16_t& page) {
  RegisterSet regs;
  regs.ax = 0x0F00;
  int16_t number = kVideoInterrupt;
  CallInterrupt(number, regs, regs);
  // Function 0Fh returns the mode in AL, the columns in AH and the active page in BH.
  mode = LowByte(regs.ax);
  columns = HighByte(regs.ax);
  page = HighByte(regs.bx);
}

void VideoAdapter(int16_t& type) {
  RegisterSet regs;
  int16_t number = kEquipmentInterrupt;
  CallInterrupt(number, regs, regs);
  // Bits 4 and 5 hold the initial video mode, so the result runs from 0 to 3: 0x0021 gives 2.
  // EquipmentList leaves these bits out.
  type = static_cast<int16_t>((regs.ax & 0x30) / 16);
}

void PrinterStatus(int port, int16_t& status) { status = PrinterValue(port); }

void PrinterReady(int port, int16_t& ready) { ready = PrinterValue(port) == kNotSelected ? 0 : 1; }

void PrintScreen() {
  RegisterSet regs;
  int16_t number = kPrintScreenInterrupt;
  CallInterrupt(number, regs, regs);
}

}  // namespace tarnvex::biosutil

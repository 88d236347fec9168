// Idle points and device access of the emulated PC.
#include <stdexcept>

#include <tarnvex/pc/machine.h>

namespace tarnvex::pc {

// The screen goes out before the poll because a poll may sleep until a key comes, and the user
// must see the latest output meanwhile.
void Machine::Idle() {
  if (display_ != nullptr) display_->Present(memory);
  if (keys_ != nullptr) keys_->Poll(keyboard, true);
}

void Machine::Present() {
  if (display_ != nullptr) display_->Present(memory);
}

double Machine::SecondsSinceMidnight() {
  return clock_ != nullptr ? clock_->SecondsSinceMidnight() : 0.0;
}

// Without a speaker the call returns at once and takes no time. With one, the screen is shown
// first, since the tone may hold the program up for its whole length.
void Machine::Tone(int hertz, double seconds) {
  if (speaker_ == nullptr) return;
  Present();
  speaker_->Tone(hertz, seconds);
}

void Machine::SetPrinter(Printer attached) {
  printer = std::move(attached);
  constexpr uint16_t kPrinterCountBits = 0xC000;
  constexpr uint16_t kBdaPrinterPorts = 0x08;  // LPT1 to LPT3 base ports, 0 for none
  constexpr uint16_t kLpt1Port = 0x378;
  // The old count is cleared first, so a repeated call replaces it: 0x4022 without a printer
  // becomes 0x0022.
  const auto equipment = static_cast<uint16_t>(memory.Bios(kBdaEquipment) & ~kPrinterCountBits);
  memory.SetBios(kBdaEquipment,
                 static_cast<uint16_t>(equipment | (printer.present() ? 0x4000 : 0)));
  memory.SetBios(kBdaPrinterPorts, printer.present() ? kLpt1Port : 0);
}

Disk& Machine::disk() {
  if (disk_ == nullptr) {
    throw std::logic_error("no disk is plugged into the machine (Machine::PlugDisk)");
  }
  return *disk_;
}

}  // namespace tarnvex::pc

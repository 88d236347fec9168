// The software-interrupt request record over the emulated PC's interrupt services.
#include "biosutil/interrupt/interrupt.h"

#include "pc/interrupts.h"
#include "pc/machine.h"
#include "runtime/session.h"

namespace biosutil {

namespace {

// Turns a caller's record of signed words into the machine's registers, issues the interrupt and
// copies the registers back. Both call forms take the same path: ValidNumber, Load, Issue, Store.
// The extended form adds DS and ES around it, and the flags are cut by this mask on the way in but
// not on the way out.
constexpr uint16_t kEntryFlagsMask = 0x0FD5;

uint16_t Word(int16_t field) { return static_cast<uint16_t>(field); }
int16_t Field(uint16_t word) { return static_cast<int16_t>(word); }

template <typename Record>
pc::Registers Load(const Record& in) {
  pc::Registers regs;
  regs.ax = Word(in.ax);
  regs.bx = Word(in.bx);
  regs.cx = Word(in.cx);
  regs.dx = Word(in.dx);
  regs.bp = Word(in.bp);
  regs.si = Word(in.si);
  regs.flags = Word(in.flags) & kEntryFlagsMask;
  regs.ds = kDataSegment;
  regs.es = kDataSegment;
  return regs;
}

template <typename Record>
void Store(const pc::Registers& regs, Record& out) {
  out.ax = Field(regs.ax);
  out.bx = Field(regs.bx);
  out.cx = Field(regs.cx);
  out.dx = Field(regs.dx);
  out.bp = Field(regs.bp);
  out.si = Field(regs.si);
  out.flags = Field(regs.flags);
}

// Reports a refusal through the caller's own variable, which is why number is a reference.
bool ValidNumber(int16_t& number) {
  if (number >= 0 && number <= 255) return true;
  number = -1;
  return false;
}

// With no service behind the number nothing touches the registers, so they come back as
// they were loaded.
void Issue(int16_t number, pc::Registers& regs) {
  pc::Interrupt(runtime::Machine(), static_cast<uint8_t>(number), regs);
}

}  // namespace

void CallInterrupt(int16_t& number, const RegisterSet& in, RegisterSet& out) {
  if (!ValidNumber(number)) return;
  // The request is copied whole before Store writes, so in and out may be the same record.
  pc::Registers regs = Load(in);
  Issue(number, regs);
  Store(regs, out);
}

void CallInterruptEx(int16_t& number, const RegisterSetEx& in, RegisterSetEx& out) {
  if (!ValidNumber(number)) return;
  pc::Registers regs = Load(in);
  // Load has already set the data segment, so -1 needs no work. Segment FFFFh is the same word and
  // cannot be asked for.
  if (in.ds != -1) regs.ds = Word(in.ds);
  if (in.es != -1) regs.es = Word(in.es);
  Issue(number, regs);
  Store(regs, out);
  out.ds = Field(regs.ds);
  out.es = Field(regs.es);
}

}  // namespace biosutil

// The software-interrupt request record over the emulated PC's interrupt services.
#include <tarnvex/biosutil/interrupt.h>
#include <tarnvex/pc/interrupts.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/session.h>

namespace tarnvex::biosutil {

namespace {

// The flag bits a caller may hand in; Load clears the others.
constexpr uint16_t kEntryFlagsMask = 0x0FD5;

template <typename Record>
pc::Registers Load(const Record& in) {
  pc::Registers regs;
  regs.ax = RegisterWord(in.ax);
  regs.bx = RegisterWord(in.bx);
  regs.cx = RegisterWord(in.cx);
  regs.dx = RegisterWord(in.dx);
  regs.bp = RegisterWord(in.bp);
  regs.si = RegisterWord(in.si);
  regs.flags = RegisterWord(in.flags) & kEntryFlagsMask;
  // Both segments start as the data segment; CallInterruptEx changes them afterwards where its
  // record names others.
  regs.ds = kDataSegment;
  regs.es = kDataSegment;
  return regs;
}

template <typename Record>
void Store(const pc::Registers& regs, Record& out) {
  out.ax = RegisterField(regs.ax);
  out.bx = RegisterField(regs.bx);
  out.cx = RegisterField(regs.cx);
  out.dx = RegisterField(regs.dx);
  out.bp = RegisterField(regs.bp);
  out.si = RegisterField(regs.si);
  out.flags = RegisterField(regs.flags);
}

// An out-of-range number is set to -1, which is how the caller learns that no interrupt was issued
// and its output record is unchanged.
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
  // `in` is copied whole before `out` is written, so one record may serve as both.
  pc::Registers regs = Load(in);
  Issue(number, regs);
  Store(regs, out);
}

void CallInterruptEx(int16_t& number, const RegisterSetEx& in, RegisterSetEx& out) {
  if (!ValidNumber(number)) return;
  pc::Registers regs = Load(in);
  // -1 stands for the data segment, so FFFFh itself cannot be asked for as a segment.
  if (in.ds != -1) regs.ds = RegisterWord(in.ds);
  if (in.es != -1) regs.es = RegisterWord(in.es);
  Issue(number, regs);
  Store(regs, out);
  // The segments come back as real values, so a record used for both input and output no longer
  // holds its -1 and must be set again before a call that wants the default.
  out.ds = RegisterField(regs.ds);
  out.es = RegisterField(regs.es);
}

}  // namespace tarnvex::biosutil

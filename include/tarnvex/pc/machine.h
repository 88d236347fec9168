/// @file
/// The emulated PC as a whole: memory, keyboard buffer, interrupts, drives, plugged devices.
#pragma once

#include <tarnvex/export.h>
#include <tarnvex/pc/devices.h>
#include <tarnvex/pc/dos.h>
#include <tarnvex/pc/dos_names.h>
#include <tarnvex/pc/interrupts.h>
#include <tarnvex/pc/keyboard.h>
#include <tarnvex/pc/memory.h>
#include <tarnvex/pc/printer.h>

namespace tarnvex::pc {

/// One PC: its memory with the text screen, keyboard buffer, drives, DOS state and printer,
/// and the host's devices once plugged in. Interrupts reach its BIOS and DOS services.
class TARNVEX_API Machine {
 public:
  /// A machine with the given display adapter, no printer and nothing plugged in.
  explicit Machine(Adapter adapter = Adapter::kColour) : memory(adapter) {
    drives.UseListings(&dos.directories);
    SetPrinter(Printer());
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  /// Plugs the host's devices in, in place of any plugged before.
  void Plug(const Devices& devices) {
    display_ = &devices.display;
    keys_ = &devices.keys;
    clock_ = &devices.clock;
    speaker_ = &devices.speaker;
  }
  /// Plugs the file system in; it must outlive the machine's use. The hosts plug the POSIX
  /// disk when a machine has none yet, so a test plugs its own disk before or after them.
  void PlugDisk(Disk* disk) { disk_ = disk; }
  /// Whether a disk is plugged in.
  bool HasDisk() const { return disk_ != nullptr; }
  /// The plugged disk; a machine without one is a program that plugged no host, and its
  /// first file-system call throws std::logic_error saying so.
  Disk& disk();
  /// A DOS name resolved on this machine's drives and disk.
  ResolvedName Resolve(std::string_view dos_name) { return drives.Resolve(disk(), dos_name); }

  /// An idle point: the screen is presented and waiting input is gathered; the key source
  /// is told that the program is waiting for something.
  void Idle();
  /// Shows the screen now (before a wait, at the end of a run).
  void Present();
  /// The time of day from the plugged clock; 0 without one.
  double SecondsSinceMidnight();
  /// Presents the screen, then sounds a tone on the plugged speaker; nothing without one.
  void Tone(int hertz, double seconds);

  /// The megabyte of memory: BIOS data area, text screen, program arrays.
  Memory memory;
  /// The keys typed and not yet read.
  KeyboardBuffer keyboard;
  /// The drive letters and their current directories.
  Drives drives;
  /// What DOS keeps between calls.
  DosState dos;
  /// The printer at LPT1. Use SetPrinter to change it, so the equipment word keeps telling
  /// the truth.
  Printer printer;

  /// Attaches a printer as LPT1, or none; the BIOS data area's printer count and LPT1 port
  /// follow it.
  void SetPrinter(Printer attached);

 private:
  Display* display_ = nullptr;
  KeySource* keys_ = nullptr;
  ClockSource* clock_ = nullptr;
  Speaker* speaker_ = nullptr;
  Disk* disk_ = nullptr;
};

}  // namespace tarnvex::pc

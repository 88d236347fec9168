/// @file
/// What every host is: the four devices of the PC in one object, plugged in by one call.
#pragma once

#include <tarnvex/export.h>
#include <tarnvex/pc/devices.h>

namespace tarnvex::pc {
class Machine;
}

namespace tarnvex::host {

/// A host serves as the machine's display, keyboard, clock and speaker at once.
class TARNVEX_API Host : public pc::Display,
                         public pc::KeySource,
                         public pc::ClockSource,
                         public pc::Speaker {
 public:
  /// This host as each of the machine's devices, to plug in with others of another host
  /// (a key source that filters this one's keys, a display that records frames).
  pc::Devices devices();
  /// Plugs this host into `machine` as all four devices, and the host's file system as its
  /// disk when the machine has none yet (a test plugs its own disk before or after).
  void PlugInto(pc::Machine& machine);
};

}  // namespace tarnvex::host

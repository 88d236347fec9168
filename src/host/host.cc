// Plugging a host into the machine.
#include <tarnvex/host/host.h>
#include <tarnvex/pc/machine.h>

#include "host/posix_disk.h"

namespace tarnvex::host {

pc::Devices Host::devices() { return {*this, *this, *this, *this}; }

void Host::PlugInto(pc::Machine& machine) {
  machine.Plug(devices());
  if (!machine.HasDisk()) machine.PlugDisk(&SystemDisk());
}

}  // namespace tarnvex::host

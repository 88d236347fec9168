// Plugging a host into the machine.
#include "host/host.h"

#include "host/posix_disk.h"
#include "pc/machine.h"

namespace host {

pc::Devices Host::devices() { return {*this, *this, *this, *this}; }

void Host::PlugInto(pc::Machine& machine) {
  machine.Plug(devices());
  if (!machine.HasDisk()) machine.PlugDisk(&SystemDisk());
}

}  // namespace host

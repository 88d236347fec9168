// A headless machine with an open run-time session, the base of the in-process tests.
#pragma once

#include <gtest/gtest.h>

#include "host/headless.h"
#include "pc/machine.h"
#include "runtime/session.h"

namespace testing_support {

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() { headless.PlugInto(machine); }

  pc::Machine machine;
  host::Headless headless;
  runtime::Session session{machine};
};

}  // namespace testing_support

// A headless PC for the in-process tests: a machine, the headless host, a run-time session.
#pragma once

#include <gtest/gtest.h>

#include <tarnvex/host/headless.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/session.h>

using namespace tarnvex;

namespace testing_support {

// A machine with a headless host (host::Headless, or a host that extends it) plugged in. A
// test that runs whole programs opens a session on it for each run, as each run of a program
// is a process of its own.
template <class Host = host::Headless>
class HeadlessPc {
 public:
  explicit HeadlessPc(pc::Adapter adapter = pc::Adapter::kColour) : machine(adapter) {
    headless.PlugInto(machine);
  }

  pc::Machine machine;
  Host headless;
};

// A headless PC with a session open for the whole test: the base of the routines' tests.
template <class Host = host::Headless>
class SessionTest : public ::testing::Test, public HeadlessPc<Host> {
 protected:
  explicit SessionTest(pc::Adapter adapter = pc::Adapter::kColour) : HeadlessPc<Host>(adapter) {}

  runtime::Session session{this->machine};
};

using MachineTest = SessionTest<>;

}  // namespace testing_support

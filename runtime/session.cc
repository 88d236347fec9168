// The current session: which machine the run-time services act on.
#include "runtime/session.h"

#include <cassert>
#include <stdexcept>

#include "runtime/file_table.h"

namespace runtime {

namespace {
// Keeps the one open session in a file-wide pointer, which the constructor sets, the destructor
// clears, and Current and Active read.
Session* g_current = nullptr;
}  // namespace

Session::Session(pc::Machine& machine)
    : machine_(machine), files_(std::make_unique<Files>(machine)) {
  assert(g_current == nullptr && "sessions do not nest");
  g_current = this;
}

// This body runs before the members are destroyed, so files_ is torn down with no session active.
Session::~Session() { g_current = nullptr; }

Session* Session::Active() { return g_current; }

Session& Session::Current() {
  if (g_current == nullptr) {
    throw std::logic_error(
        "a run-time service was called outside a session: open a runtime::Session on the "
        "machine first");
  }
  return *g_current;
}

}  // namespace runtime

// The current session: which machine the run-time services act on.
#include "runtime/session.h"

#include <cassert>

#include "runtime/file_table.h"

namespace runtime {

namespace {
Session* g_current = nullptr;
}  // namespace

Session::Session(pc::Machine& machine) : machine_(machine), files_(std::make_unique<Files>()) {
  assert(g_current == nullptr && "sessions do not nest");
  g_current = this;
}

Session::~Session() { g_current = nullptr; }

Session& Session::Current() {
  assert(g_current != nullptr && "a run-time service was called outside a session");
  return *g_current;
}

}  // namespace runtime

// The current session: which machine the run-time services act on, and the state they keep.
#include <cassert>
#include <stdexcept>

#include <tarnvex/runtime/far_memory.h>
#include <tarnvex/runtime/session.h>

#include "runtime/file_table.h"

namespace tarnvex::runtime {

namespace {
Session* g_current = nullptr;
}  // namespace

Session::Session(pc::Machine& machine)
    : machine_(machine), files_(std::make_unique<Files>(machine)) {
  assert(g_current == nullptr && "sessions do not nest");
  // Set only once files_ is built, so a throw from Files leaves no pointer to a half-made session.
  g_current = this;
}

// Runs before the members are destroyed, so files_ is torn down with no session current.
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

// First fit: takes the lowest gap that is large enough, which needs far_blocks_ walked in
// ascending segment order. With blocks of 16 paragraphs at offset 0 and 8 at offset 48, a request
// for 32 gets offset 16.
std::optional<uint16_t> Session::TakeFarBlock(uint32_t paragraphs) {
  uint32_t start = kFarHeapFirstSegment;
  for (const auto& [segment, size] : far_blocks_) {
    if (segment - start >= paragraphs) break;
    start = segment + size;
  }
  if (start + paragraphs > kFarHeapEndSegment) return std::nullopt;
  far_blocks_.emplace(static_cast<uint16_t>(start), paragraphs);
  return static_cast<uint16_t>(start);
}

}  // namespace tarnvex::runtime

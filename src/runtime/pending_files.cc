// Fixed table of temporary file names for the signal-time clean-up.
#include "runtime/pending_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace tarnvex::runtime {

namespace {
constexpr int kSlots = 32;
constexpr size_t kNameMax = 256;
struct Slot {
  volatile sig_atomic_t used = 0;
  int dir = -1;
  char name[kNameMax] = {};
};
Slot g_slots[kSlots];
}  // namespace

int RegisterPendingFile(int dir, const char* name) {
  if (std::strlen(name) >= kNameMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used == 0) {
      // The fences keep the compiler from moving the name's bytes across the flag: the
      // handler interrupts this thread, so it sees a slot in use only with its whole name.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      g_slots[i].dir = dir;
      std::strcpy(g_slots[i].name, name);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      g_slots[i].used = 1;
      return i;
    }
  }
  return -1;
}

void ReleasePendingFile(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  g_slots[slot].used = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);  // before the slot's name is reused
}

void DiscardPendingFiles() {
  for (auto& slot : g_slots) {
    if (slot.used != 0) {
      std::atomic_signal_fence(std::memory_order_seq_cst);
      unlinkat(slot.dir, slot.name, 0);
      slot.used = 0;
    }
  }
}

}  // namespace tarnvex::runtime

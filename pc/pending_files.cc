// Fixed table of temporary file names for the signal-time clean-up.
#include "pc/pending_files.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace pc {

namespace {
constexpr int kSlots = 32;
constexpr size_t kPathMax = 4096;
struct Slot {
  volatile sig_atomic_t used = 0;
  char path[kPathMax] = {};
};
Slot g_slots[kSlots];
}  // namespace

int RegisterPendingFile(const char* path) {
  if (std::strlen(path) >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used == 0) {
      // The fences keep the compiler from moving the name's bytes across the flag: the
      // handler interrupts this thread, so it sees a slot in use only with its whole name.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      std::strcpy(g_slots[i].path, path);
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
      unlink(slot.path);
      slot.used = 0;
    }
  }
}

}  // namespace pc

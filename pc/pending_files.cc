// Fixed table of temporary file names for the signal-time clean-up.
#include "pc/pending_files.h"

#include <unistd.h>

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
      std::strcpy(g_slots[i].path, path);
      g_slots[i].used = 1;  // set last: a handler never sees a half-written name
      return i;
    }
  }
  return -1;
}

void ReleasePendingFile(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].used = 0;
}

void DiscardPendingFiles() {
  for (auto& slot : g_slots) {
    if (slot.used != 0) {
      unlink(slot.path);
      slot.used = 0;
    }
  }
}

}  // namespace pc

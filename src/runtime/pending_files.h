// Named temporary files of unfinished output, kept where a signal handler can remove them.
#pragma once

#include "pc/internal.h"

namespace tarnvex::runtime {

// Registers the temporary file `name` (a plain name, no slash, under 256 bytes) in the
// directory open as descriptor `dir`; returns its slot, or -1 when every slot is taken (the
// file is then only removed on an orderly end). The descriptor must stay open until the
// slot is released.
int RegisterPendingFile(int dir, const char* name);
// The file was committed or removed in the ordinary way.
void ReleasePendingFile(int slot);
// Removes every registered temporary file. Async-signal-safe: only unlinkat(2) is called.
TARNVEX_INTERNAL void DiscardPendingFiles();

}  // namespace tarnvex::runtime

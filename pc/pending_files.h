// Unfinished output files, kept where a signal handler can discard them.
#pragma once

namespace pc {

// Registers the temporary file `path` of an output file being written; returns its slot, or
// -1 when every slot is taken (the file is then only discarded on an orderly end).
int RegisterPendingFile(const char* path);
// The file was committed or removed in the ordinary way.
void ReleasePendingFile(int slot);
// Removes every registered temporary file. Async-signal-safe: only unlink(2) is called.
void DiscardPendingFiles();

}  // namespace pc

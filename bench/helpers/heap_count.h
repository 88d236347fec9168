// The heap the benchmark process holds, counted exactly: every operator new and delete of the
// process goes through the counter, so a benchmark can tell the most a piece of work held.
#pragma once

#include <cstddef>

namespace tv_bench {

// Bytes held now.
size_t HeapHeld();
// The most held since the last ResetHeapPeak, which starts it from what is held now.
size_t HeapPeak();
void ResetHeapPeak();

}  // namespace tv_bench

// Bit helpers over 16-bit words.
#include "scrnutil/bits/bits.h"

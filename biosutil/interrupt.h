// The software-interrupt request record and its two call forms.
#pragma once

#include <cstdint>

namespace biosutil {

struct RegisterSet {
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
};

struct RegisterSetEx {
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
  int16_t ds = 0, es = 0;
};

// Issues software interrupt `number` with the registers of `in` and stores them as they are
// afterwards into `out`. A number outside 0-255 issues nothing: number becomes -1 and out is
// left as it was.
void CallInterrupt(int16_t& number, const RegisterSet& in, RegisterSet& out);
// As CallInterrupt, with DS and ES; a field of -1 stands for the program's data segment.
void CallInterruptEx(int16_t& number, const RegisterSetEx& in, RegisterSetEx& out);

}  // namespace biosutil

// A parent program that uses one bit helper and its own pc library: exits 0 when both answer.
#include <cstdint>
#include <string>

#include <tarnvex/scrnutil/bits.h>

int ParentPc();

int main() {
  std::string text;
  tarnvex::scrnutil::WordToBinary(static_cast<int16_t>(ParentPc()), text);
  return text == "0000000000000010" ? 0 : 1;
}

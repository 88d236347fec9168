// Bit helpers over 16-bit words: tests, setters, binary-digit texts, bytes.
#include <tarnvex/scrnutil/bits.h>

namespace tarnvex::scrnutil {

namespace {

constexpr size_t kDigits = 16;

bool ValidBit(int bit) { return bit >= 0 && bit < static_cast<int>(kDigits); }

// `bit` must have passed ValidBit; a shift by the width of the type or more is undefined.
uint16_t Mask(int bit) { return static_cast<uint16_t>(1u << static_cast<unsigned>(bit)); }

// Going through the unsigned type keeps the sign bit from spreading when a negative word is
// widened or shifted.
uint16_t Bits(int16_t value) { return static_cast<uint16_t>(value); }

int16_t Signed(uint16_t bits) { return static_cast<int16_t>(bits); }

// The text right-aligned in 16 columns: padded on the left with `pad`, or cut to its last 16.
std::string Field(std::string_view text, char pad) {
  if (text.size() >= kDigits) return std::string(text.substr(text.size() - kDigits));
  return std::string(kDigits - text.size(), pad) + std::string(text);
}

}  // namespace

void TestBit(int16_t value, int bit, int16_t& result) {
  // A bit outside 0 to 15 leaves `result` as it was, whereas TestBitText sets it to 0.
  if (!ValidBit(bit)) return;
  result = (Bits(value) & Mask(bit)) != 0 ? 1 : 0;
}

void TestBitText(std::string_view text, int bit, int16_t& result) {
  if (!ValidBit(bit)) {
    result = 0;
    return;
  }
  // Bit 0 is the last character, so bit 2 of "101" is read from column 13. The blanks padded on
  // the left read as 0.
  result = Field(text, ' ')[kDigits - 1 - static_cast<size_t>(bit)] == '1' ? 1 : 0;
}

void WordToBinary(int16_t value, std::string& text) {
  text.clear();
  for (int bit = static_cast<int>(kDigits) - 1; bit >= 0; --bit) {
    text += (Bits(value) & Mask(bit)) != 0 ? '1' : '0';
  }
}

void BinaryToWord(std::string_view text, int16_t& value) {
  const std::string field = Field(text, ' ');
  uint16_t bits = 0;
  for (size_t p = 0; p < kDigits; ++p) {
    // Characters other than '1' count as 0, so blanks and stray letters are accepted; of a longer
    // text the last 16 count.
    if (field[p] == '1')
      bits = static_cast<uint16_t>(bits | Mask(static_cast<int>(kDigits - 1 - p)));
  }
  value = Signed(bits);
}

void SplitWord(int16_t value, int16_t& high, int16_t& low) {
  // Both halves come out as 0 to 255, never negative: -1 gives 255 and 255.
  high = static_cast<int16_t>(Bits(value) >> 8);
  low = static_cast<int16_t>(Bits(value) & 0xFFu);
}

void SetBit(int16_t& value, int bit, int state) {
  if (!ValidBit(bit)) return;
  // Only 1 sets the bit; SetBitText takes any nonzero value as set.
  if (state == 1) {
    value = Signed(static_cast<uint16_t>(Bits(value) | Mask(bit)));
  } else {
    value = Signed(static_cast<uint16_t>(Bits(value) & ~Mask(bit)));
  }
}

void SetBitText(std::string& text, int bit, int value) {
  if (!ValidBit(bit)) return;
  // The text becomes 16 characters long even if it was shorter or longer: setting bit 0 of an
  // empty text gives fifteen zeros and a 1.
  text = Field(text, '0');
  text[kDigits - 1 - static_cast<size_t>(bit)] = value == 0 ? '0' : '1';
}

void JoinWord(int16_t high, int16_t low, int16_t& result) {
  // Undoes SplitWord when `low` is 0 to 255; a larger one would carry into the high byte.
  result = Signed(static_cast<uint16_t>((Bits(high) << 8) + Bits(low)));
}

}  // namespace tarnvex::scrnutil

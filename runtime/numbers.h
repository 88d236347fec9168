// Number conversions: text to value, value to text, rounding to integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

// The leading decimal number of a text after blanks: sign, digits with at most one point,
// an optional exponent (E or D); 0 when there are no digits.
double TextValue(std::string_view text);

// Decimal text with a leading blank unless negative. Whole values are plain digits; other
// values have 7 significant digits and no zero before the point.
std::string NumberText(int value);
std::string NumberText(int64_t value);
std::string NumberText(float value);
std::string NumberText(double value);  // shown as the single it rounds to

// Nearest integer, halves to even; out of range, NaN or infinite is a run-time error
// (overflow).
int16_t RoundToInteger(double value);
int32_t RoundToInteger32(double value);

}  // namespace runtime

/// @file
/// Number conversions: text to value, value to text, rounding to integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tarnvex/export.h>

namespace tarnvex::runtime {

/// The leading decimal number of a text after blanks: sign, digits with at most one point,
/// an optional exponent (E or D); 0 when there are no digits.
TARNVEX_API double TextValue(std::string_view text);

/// @{

/// Decimal text with a leading blank unless negative. Whole values are plain digits; other
/// values have 7 significant digits and no zero before the point; a double is shown as the
/// single it rounds to.
TARNVEX_API std::string NumberText(int value);
TARNVEX_API std::string NumberText(int64_t value);
TARNVEX_API std::string NumberText(float value);
TARNVEX_API std::string NumberText(double value);  // shown as the single it rounds to
/// @}

/// @{

/// NumberText without the blank before a number that is not negative: "3", "-3", "2.5".
TARNVEX_API std::string TrimmedNumberText(int value);
TARNVEX_API std::string TrimmedNumberText(int64_t value);
TARNVEX_API std::string TrimmedNumberText(float value);
/// @}

/// @{

/// Nearest integer, halves to even; out of range, NaN or infinite is a run-time error
/// (overflow).
TARNVEX_API int16_t RoundToInteger(double value);
TARNVEX_API int32_t RoundToInteger32(double value);
/// @}

/// @{

/// The same for a caller to whom a value out of range is an answer, not an error: nothing
/// then, and OverflowText32 says what RoundToInteger32 would have raised ("overflow: <value>
/// is outside -2147483648 to 2147483647").
TARNVEX_API std::optional<int16_t> RoundedInteger(double value);
TARNVEX_API std::optional<int32_t> RoundedInteger32(double value);
/// @}
/// The message RoundToInteger32 raises for `value`: "overflow: <value> is outside
/// -2147483648 to 2147483647".
TARNVEX_API std::string OverflowText32(double value);

}  // namespace tarnvex::runtime

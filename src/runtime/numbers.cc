// Number conversions with the run-time's formats and rounding.
#include <charconv>
#include <cmath>
#include <limits>

#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/numbers.h>

namespace tarnvex::runtime {

namespace {

// Converts between text, floating-point values and integers. TextValue reads the longest number at
// the front of a text, the NumberText overloads print with a leading blank in the place of a minus
// sign, and the rounding functions check the range after rounding. Rounded is the shared core: the
// optional-returning functions pass its empty result on, while RoundChecked turns it into an
// overflow error.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

template <typename Int>
std::optional<Int> Rounded(double value) {
  // Rounding comes before the range test, so for int16_t 32767.4 becomes 32767 and is accepted,
  // while 32767.5 becomes 32768 and is refused. Halves go to the even neighbour: 2.5 gives 2 and
  // 3.5 gives 4. NaN and infinities fail the finite test, so the cast below sees only values that
  // fit.
  const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
  if (!std::isfinite(rounded) || rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::nullopt;
  }
  return static_cast<Int>(rounded);
}

template <typename Int>
std::string Overflow(double value) {
  return "overflow: " + NumberText(value) + " is outside " +
         std::to_string(std::numeric_limits<Int>::min()) + " to " +
         std::to_string(std::numeric_limits<Int>::max());
}

template <typename Int>
Int RoundChecked(double value) {
  const std::optional<Int> rounded = Rounded<Int>(value);
  if (!rounded) RaiseError(ErrorCode::kOverflow, Overflow<Int>(value));
  return *rounded;
}

std::string WithoutSignBlank(std::string text) {
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

// Text after the number is ignored, and text without a digit gives 0. The sign is kept apart and
// applied at the end, so the copy holds only digits, one point at most and an exponent.
double TextValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;  // a clean copy for from_chars, which takes no '+' and no 'D'
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      digits = true;
      number += text[i];
    } else if (text[i] == '.' && !point) {
      point = true;
      number += '.';
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    const size_t first_digit = j;
    while (j < text.size() && IsDigit(text[j])) exponent += text[j++];
    // The exponent counts only if digits follow it: "1.5D+3" becomes "1.5e+3", or 1500, while
    // "12E" is read as plain 12.
    if (j > first_digit) number += exponent;
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Too small is zero; too large is beyond every range a caller converts to.
    value = number.find('e') != std::string::npos && number.find("e-") != std::string::npos
                ? 0.0
                : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

std::string NumberText(int value) { return NumberText(static_cast<int64_t>(value)); }

std::string NumberText(int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

// Doubles are printed with single precision, so digits beyond that are lost, also in the overflow
// messages.
std::string NumberText(double value) { return NumberText(static_cast<float>(value)); }

std::string NumberText(float value) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value > 0 ? " Inf" : "-Inf";
  const std::string sign = value < 0 ? "-" : " ";
  const double magnitude = std::fabs(static_cast<double>(value));
  char buf[400];
  // Whole values are printed in full, however large, and never reach the exponent form below.
  if (magnitude == std::floor(magnitude)) {
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 0);
    return sign + std::string(buf, r.ptr);
  }
  // Seven significant digits: d.dddddde[+-]x
  const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 6);
  const std::string sci(buf, r.ptr);
  const size_t e_pos = sci.find('e');
  // Drops the point, so that 123.456 gives the digits 1234560 and exponent 2; the trailing zero is
  // then removed.
  std::string digits = sci.substr(0, 1) + sci.substr(2, e_pos - 2);
  int exponent = std::stoi(sci.substr(e_pos + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());
  // Decimal places needed to show all the digits: 123456 with exponent 2 needs 6 - 1 - 2 = 3,
  // giving 123.456. For 1000000.5 the digits shrink to a single 1 with exponent 6, so the result
  // is -6 and six zeros are added back.
  const int after_point = count - 1 - exponent;
  if (after_point <= 0) {  // rounding to seven digits made it whole
    return sign + digits + std::string(static_cast<size_t>(-after_point), '0');
  }
  // Up to seven places are written without an exponent, and a value below 1 gets no zero before
  // the point: 0.1 prints as " .1". A value of 1.5e-8 needs nine places and prints as " 1.5E-08".
  if (after_point <= 7) {
    if (exponent >= 0) {
      const auto whole = static_cast<size_t>(exponent + 1);
      return sign + digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return sign + "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  std::string mantissa = digits.substr(0, 1);
  if (count > 1) mantissa += "." + digits.substr(1);
  const int magnitude_exp = exponent < 0 ? -exponent : exponent;
  std::string exp_text = std::to_string(magnitude_exp);
  if (exp_text.size() < 2) exp_text.insert(0, "0");
  return sign + mantissa + "E" + (exponent < 0 ? "-" : "+") + exp_text;
}

std::string TrimmedNumberText(int value) { return WithoutSignBlank(NumberText(value)); }
std::string TrimmedNumberText(int64_t value) { return WithoutSignBlank(NumberText(value)); }
std::string TrimmedNumberText(float value) { return WithoutSignBlank(NumberText(value)); }

int16_t RoundToInteger(double value) { return RoundChecked<int16_t>(value); }

int32_t RoundToInteger32(double value) { return RoundChecked<int32_t>(value); }

std::optional<int16_t> RoundedInteger(double value) { return Rounded<int16_t>(value); }

std::optional<int32_t> RoundedInteger32(double value) { return Rounded<int32_t>(value); }

std::string OverflowText32(double value) { return Overflow<int32_t>(value); }

}  // namespace tarnvex::runtime

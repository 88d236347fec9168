// What a category file may hold: the rules the editor, the word-list maker and the checker
// share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnvex::lexforge {

// The longest title and word the editor's fields take.
inline constexpr size_t kTitleWidth = 24;
inline constexpr size_t kWordWidth = 25;
// The most words a category holds: the largest count the editor takes.
inline constexpr int kMostWords = 32767;
// The largest file the editor can write: a full title, the count 32767 and as many words of
// full width, every line ended by CR LF.
inline constexpr size_t kLargestCategoryFile =
    (kTitleWidth + 2) + 7 + kMostWords * (kWordWidth + 2);

// Bytes the editor's fields take: the printable ASCII characters, blank included.
inline bool EditorByte(unsigned char byte) { return byte >= 32 && byte <= 126; }

// The count line: the number without a leading blank ("-" before a negative one).
std::string CountLine(int16_t WordCount);

// The category number a file name stands for, when the name is one the editor writes:
// "CAT", two characters that are the end of "0" and a number (two digits, or "-" and a digit
// from 1 to 9), ".DAT", in any case, as DOS names match. Numbers -9 to 99 come back.
std::optional<int> NameNumber(std::string_view file_name);

}  // namespace tarnvex::lexforge

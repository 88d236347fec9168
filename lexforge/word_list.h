// Word lists for the category maker's command line: one word a line, checked by the rules of
// the editor's fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvex::pc {
class Disk;
}

namespace tarnvex::lexforge {

// A line the maker refuses, and why; line 0 is the list as a whole.
struct Refusal {
  int64_t line = 0;
  std::string reason;
};

struct WordList {
  std::vector<std::string> words;  // in capitals, trailing blanks dropped
  std::vector<Refusal> refusals;   // at most kShownRefusals of them
  int64_t more_refusals = 0;       // refused lines beyond those
  std::string error;               // the list could not be read: why (errno text)
};

// A list is read no further than this: no list of words the game can take comes near it,
// and an endless one (a device, a program that never stops writing) ends here.
inline constexpr int64_t kLargestWordList = int64_t{16} << 20;
// Refused lines are reported up to this many.
inline constexpr size_t kShownRefusals = 50;

// Reads a word list from the open descriptor `fd` through `disk` to its end: one word per
// line, LF or CR LF ended, the last line's end optional; blank lines (blanks and tabs only)
// and lines starting with '#' are passed over. A word takes what an editor field takes: 1 to
// 25 printable ASCII characters, blanks among them; letters become capitals and trailing
// blanks are dropped, as in the editor. Every other line is refused with its number: a word
// too long, a byte the editor does not take (a tab, a control byte, any byte from 128 up,
// whether a UTF-8 or a CP437 letter), the word past the 32767th; and the list as a whole
// when it holds no word or runs past kLargestWordList bytes.
WordList ReadWordList(pc::Disk& disk, int fd);

// Why a title cannot be a category's title, or "" when it can: the same rules as a word,
// with 24 characters at most. `title` as given, before its letters become capitals.
std::string TitleRefusal(std::string_view title);

// The category number given as a whole number from -32768 to 32767 (optionally signed
// decimal digits, blanks around them allowed as the editor's field allows them); nothing
// for anything else, with `reason` saying why.
std::optional<int16_t> ParseCategoryNumber(std::string_view text, std::string& reason);

}  // namespace tarnvex::lexforge

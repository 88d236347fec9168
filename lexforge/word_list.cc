// Reading and checking the word lists that the category maker's command line takes.
#include "lexforge/word_list.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <tarnvex/pc/devices.h>
#include <tarnvex/runtime/quote.h>

#include "dos/dos_charset.h"
#include "lexforge/category_rules.h"

namespace tarnvex::lexforge {

namespace {

// A line is kept up to this many bytes: enough to tell what is wrong with it.
constexpr size_t kKeptLineBytes = 256;

// `text` needs five bytes at most: "0x", two digits and the closing NUL, as in "0x07".
std::string Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// The length of the UTF-8 sequence at the start of `bytes` and its code point, or 0 when
// the bytes there are not UTF-8.
size_t Utf8At(std::string_view bytes, char32_t& code) {
  // Reads bytes[0] unchecked, so `bytes` must not be empty; ByteRefusal passes a tail that starts
  // at an existing byte.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  size_t length = 0;
  char32_t least = 0;
  // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
  // leads above 0xF4 would pass U+10FFFF, so all of these end in the last branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
    code = code << 6 | (next & 0x3Fu);
  }
  // `least` catches a code spelled with more bytes than it needs: E0 80 80 gives 0, under 0x800.
  // Surrogates are not characters in UTF-8 either.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Why `text` holds a byte that no editor field takes, or "" when it holds none.
std::string ByteRefusal(std::string_view text) {
  // Stops at the first byte refused, so a text gets one reason. Columns count bytes from 1.
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (EditorByte(byte)) continue;
    const std::string column = " at column " + std::to_string(at + 1);
    // Tab and CR are also below 0x80, so they must be tested before the general control-byte case.
    if (byte == '\t') return "tab" + column + " (the editor takes blanks, not tabs)";
    if (byte == '\r') return "CR" + column + " (lines end with LF or CR LF)";
    if (byte < 0x80) return "control byte " + Hex(byte) + column;
    char32_t code = 0;
    if (const size_t length = Utf8At(text.substr(at), code); length > 0) {
      char number[16];
      std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
      return "character " + runtime::QuoteName(text.substr(at, length)) + " (" + number + ")" +
             column + ": the editor takes printable ASCII only";
    }
    return "byte " + Hex(byte) + column +
           ", neither ASCII nor UTF-8 (the editor takes printable ASCII only)";
  }
  return "";
}

// Only blanks go, not tabs: "cat" followed by a tab keeps it and is then refused at column 4. A
// text of blanks alone becomes empty.
std::string WithoutTrailingBlanks(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view()
                                                    : text.substr(0, last + 1));
}

// Why a field's text cannot be taken, "" when it can; `text` without trailing blanks.
std::string FieldRefusal(std::string_view text, size_t width, const char* what) {
  std::string reason = ByteRefusal(text);
  if (!reason.empty()) return reason;
  // Bytes are checked first, so a multi-byte character is reported as such and never miscounted
  // here as several characters.
  if (text.size() > width) {
    return std::string(what) + " of " + std::to_string(text.size()) + " characters, over " +
           std::to_string(width);
  }
  return "";
}

// Splits the descriptor's bytes into lines and judges each as it ends. The line so far lives in
// members because it may run across two reads. One reader serves one Read, which moves the result
// out.
class WordListReader {
 public:
  WordListReader(pc::Disk& disk, int fd) : disk_(disk), fd_(fd) {}

  WordList Read() {
    char buffer[1 << 16];
    bool done = false;
    while (!done) {
      const pc::DiskResult got = disk_.Read(fd_, buffer, sizeof buffer);
      if (!got.ok()) {
        // A signal interrupted the read before it delivered anything; the same read is tried
        // again.
        if (got.error == EINTR) continue;
        // Words gathered before the failure stay in the result, so a caller must look at `error`
        // before using them.
        list_.error = std::strerror(got.error);
        return std::move(list_);
      }
      if (got.value == 0) break;
      const auto size = static_cast<size_t>(got.value);
      if (read_ + static_cast<int64_t>(size) > kLargestWordList) {
        Refuse(0, "word list over " + std::to_string(kLargestWordList >> 20) +
                      " MiB: no category needs one so long");
        return std::move(list_);
      }
      read_ += static_cast<int64_t>(size);
      for (size_t at = 0; at < size && !done; ++at) {
        if (buffer[at] == '\n') {
          done = !EndLine();
        } else {
          // Bytes past the kept ones are only counted, so an endless line cannot fill memory.
          if (line_.size() < kKeptLineBytes) line_ += buffer[at];
          ++line_length_;
        }
      }
    }
    // A last line without LF still counts; after a final LF the length is 0 and no extra line is
    // judged.
    if (!done && line_length_ > 0) EndLine();
    if (list_.words.empty() && list_.refusals.empty()) {
      Refuse(0, "no words: a category needs at least one");
    }
    return std::move(list_);
  }

 private:
  void Refuse(int64_t line, std::string reason) {
    if (list_.refusals.size() < kShownRefusals) {
      list_.refusals.push_back({line, std::move(reason)});
    } else {
      ++list_.more_refusals;
    }
  }

  // Judges the line just read. Returns false when the list is to be read no further.
  bool EndLine() {
    // Skipped lines are counted too, so that messages give the line's place in the file.
    ++line_number_;
    std::string_view text = line_;
    // A 300-byte line keeps 256 bytes but has length 300, so it is not whole. Its last kept byte
    // is then not the line's end, and a CR there must stay.
    const bool whole = line_length_ == static_cast<int64_t>(line_.size());
    if (whole && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    const int64_t length = whole ? static_cast<int64_t>(text.size()) : line_length_;
    line_length_ = 0;
    const bool blank = text.find_first_not_of(" \t") == std::string_view::npos;
    // '#' marks a remark only as the first byte; after a leading blank it belongs to a word. An
    // overlong line that looks blank is refused, since its unkept part may hold anything.
    if ((blank && whole) || (!text.empty() && text[0] == '#')) {
      line_.clear();
      return true;
    }
    std::string word = WithoutTrailingBlanks(text);
    std::string reason;
    if (!whole) {
      reason = "line of " + std::to_string(length) + " bytes, longer than any word can be";
    } else {
      reason = FieldRefusal(word, kWordWidth, "word");
    }
    // `text` views line_, so the line is cleared only once `word` and `reason` hold their own
    // copies.
    line_.clear();
    if (!reason.empty()) {
      Refuse(line_number_, std::move(reason));
      // Reading goes on after a bad line, so one run reports as many faults as it can.
      return true;
    }
    // Reached only by an acceptable word, so blank lines and remarks after the last permitted word
    // do no harm.
    if (list_.words.size() == static_cast<size_t>(kMostWords)) {
      Refuse(line_number_,
             "more than " + std::to_string(kMostWords) + " words, the most a category holds");
      return false;
    }
    list_.words.push_back(pc::AsciiUpper(std::move(word)));
    return true;
  }

  pc::Disk& disk_;
  // Borrowed: the caller opens and closes it.
  int fd_;
  WordList list_;
  std::string line_;         // the line so far, its first kKeptLineBytes bytes
  int64_t line_length_ = 0;  // its length in bytes
  int64_t line_number_ = 0;
  int64_t read_ = 0;
};

}  // namespace

WordList ReadWordList(pc::Disk& disk, int fd) { return WordListReader(disk, fd).Read(); }

std::string TitleRefusal(std::string_view title) {
  const std::string text = WithoutTrailingBlanks(title);
  if (text.empty()) return "the title is empty";
  std::string reason = FieldRefusal(text, kTitleWidth, "title");
  // A width reason already begins with "title"; the byte reasons do not and get the prefix.
  return reason.empty() || reason.starts_with("title") ? reason : "title: " + reason;
}

std::optional<int16_t> ParseCategoryNumber(std::string_view text, std::string& reason) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  const std::string_view digits =
      first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
  std::string_view unsigned_digits = digits;
  if (!unsigned_digits.empty() && (unsigned_digits[0] == '-' || unsigned_digits[0] == '+')) {
    unsigned_digits.remove_prefix(1);
  }
  // A sign alone, an empty text and "1 2" all fail here; past this test `digits` has at least one
  // character.
  const bool numeric = !unsigned_digits.empty() &&
                       unsigned_digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!numeric) {
    reason = "the category number " + runtime::QuoteName(text) + " is not a whole number";
    return std::nullopt;
  }
  int64_t value = 0;
  for (const char c : unsigned_digits) {
    value = value * 10 + (c - '0');
    // Stops before a long row of digits could overflow. 32768 itself must pass, because "-32768"
    // is in range; without the minus the test below refuses it.
    if (value > 32768) break;
  }
  if (digits[0] == '-') value = -value;
  if (value < -32768 || value > 32767) {
    reason = "the category number " + runtime::QuoteName(text) + " is outside -32768 to 32767";
    return std::nullopt;
  }
  return static_cast<int16_t>(value);
}

}  // namespace tarnvex::lexforge

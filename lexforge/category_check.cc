// The category file checker: the lines of a file against the editor's rules.
#include "lexforge/category_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <tarnvex/pc/devices.h>
#include <tarnvex/runtime/quote.h>

#include "dos/dos_charset.h"
#include "lexforge/category_rules.h"

namespace tarnvex::lexforge {

namespace {

// Judges the text of category files and gathers what is wrong with them as findings tied to line
// numbers. CheckCategoryFile judges the name, has ReadCategoryBytes fill the caller's buffer and
// passes that to ScanCategory, which cuts it into lines. The title and word lines go through
// FindFieldFaults, the second line through ReadCount. Title and words are views into the buffer,
// so it must outlive the scan and stay unchanged while the scan is used. CategoryFileNames works
// apart from this: it picks and orders the names in a directory without opening the files.
std::string Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Offsets count from 0 and columns from 1, so offset 0 reads " at column 1".
std::string Column(size_t at) { return " at column " + std::to_string(at + 1); }

// The first byte the editor never writes, described, and how many more follow it.
void ReportForeignBytes(std::string_view text, int64_t line, size_t first, size_t others,
                        std::vector<Finding>& findings) {
  std::string reason;
  const auto byte = static_cast<unsigned char>(text[first]);
  if (line == 1 && first == 0 && text.starts_with("\xEF\xBB\xBF")) {
    reason = "UTF-8 byte order mark before the title";
    // The mark is three bytes, all counted as foreign. The caller has already left out the first,
    // so two more come off: a title with no other foreign byte goes from 2 to 0 and gets no "more
    // on the line". The min keeps the unsigned count from wrapping.
    others -= std::min<size_t>(others, 2);
  } else if (byte == '\r') {
    // ScanCategory takes one CR off the line end, so a CR seen here stands elsewhere: "AB\r\r\n"
    // arrives as "AB\r" and is reported at column 3.
    reason = "CR without LF" + Column(first);
  } else if (byte == '\t') {
    reason = "tab" + Column(first);
  } else if (byte == 0x1A) {
    reason = "Ctrl+Z (the end of a DOS text file)" + Column(first);
  } else {
    reason = "byte " + Hex(byte) + Column(first);
  }
  reason += ", which the editor never writes";
  if (others > 0) reason += " (and " + std::to_string(others) + " more on the line)";
  findings.push_back({line, std::move(reason)});
}

// Foreign bytes, lower-case letters, trailing blanks and the length of a title or word
// line, in one pass over its bytes.
void FindFieldFaults(std::string_view text, int64_t line, size_t width, const char* what,
                     std::vector<Finding>& findings) {
  // Without this exit an empty line would leave the loop with blanks_only still true and be
  // reported as blanks.
  if (text.empty()) {
    findings.push_back({line, std::string("empty ") + what});
    return;
  }
  constexpr size_t kNone = std::string_view::npos;
  size_t first_foreign = kNone;
  size_t foreign = 0;
  size_t first_lower = kNone;
  bool blanks_only = true;
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 'A' && byte <= 'Z') {
      blanks_only = false;
    } else if (byte == ' ') {
    } else if (byte >= 'a' && byte <= 'z') {
      blanks_only = false;
      if (first_lower == kNone) first_lower = at;
    } else {
      blanks_only = false;
      // Digits and punctuation pass EditorByte without a finding. Foreign bytes are all counted,
      // but the place is kept for the first alone, when the count is still 0.
      if (!EditorByte(byte) && foreign++ == 0) first_foreign = at;
    }
  }
  if (first_foreign != kNone) {
    ReportForeignBytes(text, line, first_foreign, foreign - 1, findings);
  }
  if (first_lower != kNone) {
    findings.push_back(
        {line, "lower-case letter" + Column(first_lower) + ": the editor writes capitals"});
  }
  if (blanks_only) {
    findings.push_back({line, std::string(what) + " of blanks only"});
    // A line of blanks would otherwise be reported for its trailing blanks as well.
    return;
  }
  if (text.back() == ' ') findings.push_back({line, "trailing blanks"});
  // Trailing blanks count towards the length: a word of 25 letters and one blank gets both
  // findings, the second as 26 characters over 25.
  if (text.size() > width) {
    findings.push_back({line, std::string(what) + " of " + std::to_string(text.size()) +
                                  " characters, over " + std::to_string(width)});
  }
}

// The count line: a whole number as the editor writes one, from 0 to kMostWords.
std::optional<int64_t> ReadCount(std::string_view text, std::vector<Finding>& findings) {
  constexpr int64_t kLine = 2;
  if (text.empty()) {
    findings.push_back({kLine, "empty word count"});
    return std::nullopt;
  }
  std::string_view digits = text;
  const size_t first = digits.find_first_not_of(' ');
  const size_t last = digits.find_last_not_of(' ');
  // Blanks are trimmed from digits alone. text keeps them for the comparison below, so " 12" is
  // read as 12 and still reported as written differently.
  digits =
      first == std::string_view::npos ? std::string_view() : digits.substr(first, last - first + 1);
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    findings.push_back({kLine, "word count " + runtime::QuoteName(text) + " is not a number"});
    return std::nullopt;
  }
  int64_t value = 0;
  // The cap is applied at each digit, so a digit string of any length stays far inside 64 bits;
  // eleven nines come out as 1000000000 and are reported as over the limit.
  for (const char c : digits) value = std::min<int64_t>(value * 10 + (c - '0'), 1000000000);
  if (negative) value = -value;
  const std::string written = std::to_string(value);
  // One finding at most comes from this chain. "007" and "-0" are in range, but differ from "7"
  // and "0" and so reach the last branch.
  if (value < 0) {
    findings.push_back({kLine, "word count " + written + " is negative"});
  } else if (value > kMostWords) {
    findings.push_back({kLine, "word count " + written + " is over " + std::to_string(kMostWords) +
                                   ", the most a category holds"});
  } else if (text != written) {
    findings.push_back({kLine, "word count written as " + runtime::QuoteName(text) +
                                   ", not as the editor writes it ('" + written + "')"});
  }
  // A number out of range is returned too; nullopt means that no number could be read.
  return value;
}

// Wider than NameNumber: CATALOG.DAT passes here, is listed, and then gets the name finding from
// CheckCategoryFile.
bool LooksLikeCategoryFile(std::string_view name) {
  const std::string upper = pc::AsciiUpper(name);
  return upper.size() >= 7 && upper.starts_with("CAT") && upper.ends_with(".DAT");
}

// Slashes at the end are dropped first, so "x/CAT01.DAT/" gives "CAT01.DAT". A lone "/" gives an
// empty name, which NameNumber refuses.
std::string_view BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Reads a whole category file into `bytes`; returns why it cannot be, or "".
std::string ReadCategoryBytes(pc::Disk& disk, const std::string& path, std::string& bytes) {
  // Not blocking on a FIFO's open: it is refused below as no regular file.
  const pc::DiskResult opened = disk.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (!opened.ok()) return std::string("cannot open: ") + std::strerror(opened.error);
  // The descriptor is open from here on, so the branches below set error instead of returning, and
  // all of them reach Close.
  const int fd = static_cast<int>(opened.value);
  struct stat st {};
  const pc::DiskResult stated = disk.FileStat(fd, st);
  std::string error;
  if (!stated.ok()) {
    error = std::string("cannot read: ") + std::strerror(stated.error);
  } else if (S_ISDIR(st.st_mode)) {
    error = "is a directory";
  } else if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > kLargestCategoryFile) {
    error = std::to_string(st.st_size) + " bytes, more than any category file holds (" +
            std::to_string(kLargestCategoryFile) + ")";
  } else {
    // Room for one byte more than the file had, so that a file still growing is noticed.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
      // A full buffer has to grow before the next read: asking for 0 bytes would look like the end
      // of the file. A file of 100 bytes starts with room for 101; if that fills, it gets 202. One
      // byte over the limit is enough to refuse the file, so the room stops there.
      if (got == bytes.size()) {
        if (got > kLargestCategoryFile) break;
        bytes.resize(std::min(got * 2, kLargestCategoryFile + 1));
      }
      const pc::DiskResult read = disk.Read(fd, bytes.data() + got, bytes.size() - got);
      if (!read.ok()) {
        // got has not moved, so the retry goes on at the same place.
        if (read.error == EINTR) continue;
        error = std::string("cannot read: ") + std::strerror(read.error);
        break;
      }
      if (read.value == 0) break;
      got += static_cast<size_t>(read.value);
    }
    // Cuts off the unused room, whose zero bytes would otherwise be scanned as text.
    bytes.resize(got);
    if (error.empty() && got > kLargestCategoryFile) {
      error = "more than " + std::to_string(kLargestCategoryFile) +
              " bytes, more than any category file holds";
    }
  }
  disk.Close(fd);
  return error;
}

}  // namespace

CategoryScan ScanCategory(std::string_view bytes) {
  CategoryScan scan;
  std::vector<Finding>& findings = scan.findings;
  if (bytes.empty()) {
    findings.push_back({1, "empty file: no title"});
    return scan;
  }
  int64_t line = 0;
  int64_t lf_only_first = 0;
  int64_t lf_only_lines = 0;
  size_t at = 0;
  // A line end that closes the file starts no further line, but an extra CR LF after it does, and
  // that counts as an empty word.
  while (at < bytes.size()) {
    ++line;
    const size_t lf = bytes.find('\n', at);
    // Without an LF the length is npos, which takes the rest of the bytes, and at moves to the end
    // to stop the loop.
    std::string_view text = bytes.substr(at, lf == std::string_view::npos ? lf : lf - at);
    at = lf == std::string_view::npos ? bytes.size() : lf + 1;
    const bool cr = text.ends_with('\r');
    if (cr) text.remove_suffix(1);
    if (lf == std::string_view::npos) {
      findings.push_back({line, cr ? "the file ends with CR but no LF after it"
                                   : "no CR LF at the end of the file"});
    } else if (!cr) {
      if (lf_only_lines++ == 0) lf_only_first = line;
    }
    if (line == 1) {
      scan.title = text;
      FindFieldFaults(text, line, kTitleWidth, "title", findings);
    } else if (line == 2) {
      scan.count = ReadCount(text, findings);
      if (scan.count && *scan.count > 0) {
        // The count may be as high as 1000000000 here, so the room reserved is held to kMostWords.
        scan.words.reserve(static_cast<size_t>(std::min<int64_t>(*scan.count, kMostWords)));
      }
    } else {
      // Faulty and empty lines are kept as well: the count is compared with the number of lines,
      // not of good words.
      scan.words.push_back(text);
      FindFieldFaults(text, line, kWordWidth, "word", findings);
    }
  }
  if (line < 2) findings.push_back({2, "no word count: the file ends after its title"});
  // A negative count is left out because ReadCount has already reported it.
  if (scan.count && *scan.count >= 0 && *scan.count != static_cast<int64_t>(scan.words.size())) {
    const size_t lines = scan.words.size();
    findings.push_back({2, "word count " + std::to_string(*scan.count) + ", but " +
                               std::to_string(lines) +
                               (lines == 1 ? " word line follows" : " word lines follow")});
  }
  if (lf_only_lines > 0) {
    std::string reason = "line ended by LF alone, not CR LF";
    if (lf_only_lines > 1) {
      reason += " (so are " + std::to_string(lf_only_lines - 1) + " more lines)";
    }
    findings.push_back({lf_only_first, std::move(reason)});
  }
  // The count and LF findings are added after the loop, so they must be moved to their lines. A
  // stable sort keeps findings of the same line in the order they were found.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return scan;
}

CategoryScan CheckCategoryFile(pc::Disk& disk, const std::string& path, std::string& bytes) {
  // The buffer is refilled on each call, so a scan made earlier from the same one loses its views.
  bytes.clear();
  std::vector<Finding> own;
  if (!NameNumber(BaseName(path))) {
    own.push_back({0, "name not of the form CATnn.DAT (nn: 00 to 99, or -1 to -9)"});
  }
  std::string error = ReadCategoryBytes(disk, path, bytes);
  if (!error.empty()) {
    // A read that failed midway may have left part of the file here.
    bytes.clear();
    own.push_back({0, std::move(error)});
    CategoryScan scan;
    scan.findings = std::move(own);
    return scan;
  }
  CategoryScan scan = ScanCategory(bytes);
  own.insert(own.end(), scan.findings.begin(), scan.findings.end());
  scan.findings = std::move(own);
  return scan;
}

std::vector<std::string> CategoryFileNames(pc::Disk& disk, const std::string& dir,
                                           std::string& error) {
  std::vector<pc::DiskEntry> entries;
  const pc::DiskResult listed = disk.List(dir, entries);
  std::vector<std::string> names;
  if (!listed.ok()) {
    // error is written on failure alone and not cleared on success, so the caller must pass it in
    // empty.
    error = std::strerror(listed.error);
    return names;
  }
  for (pc::DiskEntry& entry : entries) {
    if (LooksLikeCategoryFile(entry.name)) names.push_back(std::move(entry.name));
  }
  // CAT-1.DAT comes before CAT00.DAT, and CATALOG.DAT after all numbered names. Names with the
  // same number, such as CAT01.DAT and cat01.dat, are ordered by their text.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::optional<int> na = NameNumber(a);
    const std::optional<int> nb = NameNumber(b);
    if (na.has_value() != nb.has_value()) return na.has_value();
    if (na && *na != *nb) return *na < *nb;
    return a < b;
  });
  return names;
}

}  // namespace tarnvex::lexforge

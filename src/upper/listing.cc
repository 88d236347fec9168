// Directory listing over the directory search: decoding, scanning and choosing.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include <tarnvex/biosutil/files.h>
#include <tarnvex/biosutil/listing.h>
#include <tarnvex/scrnutil/list_chooser.h>

namespace tarnvex::biosutil {

namespace {

constexpr size_t kNameWidth = 12;
constexpr int kMaxRows = 32767;  // the most a 16-bit count holds

uint8_t ByteAt(const std::string& buffer, size_t at) {
  return at < buffer.size() ? static_cast<uint8_t>(buffer[at]) : 0;
}

uint16_t WordAt(const std::string& buffer, size_t at) {
  return static_cast<uint16_t>(ByteAt(buffer, at) | ByteAt(buffer, at + 1) << 8);
}

// Two digits of `value` (below 100) at `at`; a single digit gets `pad` in front.
void PutTwo(char* at, unsigned value, char pad) {
  at[0] = value >= 10 ? static_cast<char>('0' + value / 10) : pad;
  at[1] = static_cast<char>('0' + value % 10);
}

// The entries a filter of letters lists: the attribute bits it names, and whether it names
// entries without any.
struct Selection {
  int bits = 0;
  bool plain = false;
};

Selection SelectionOf(const std::string& filter) {
  constexpr std::string_view kBitLetters = "RHSVDA";
  Selection selection;
  selection.plain = filter.find('N') != std::string::npos;
  for (size_t bit = 0; bit < kBitLetters.size(); ++bit) {
    if (filter.find(kBitLetters[bit]) != std::string::npos) selection.bits |= 1 << bit;
  }
  return selection;
}

bool Selected(const Selection& selection, int attribute) {
  return (attribute == 0 && selection.plain) || (attribute & selection.bits) != 0;
}

std::string SizeText(const DirRow& row) {
  if (row[4].find('V') != std::string::npos) return "  <VOL>";
  if (row[4].find('D') != std::string::npos) return "  <DIR>";
  std::string size = row[3].substr(std::min(row[3].find_first_not_of(' '), row[3].size()));
  if (size.size() > 7) return size.substr(size.size() - 7);
  return std::string(7 - size.size(), ' ') + size;
}

struct LineFormat {
  int width;
  const char* title;
};

LineFormat FormatOf(int mode) {
  switch (mode) {
    case 1:
      return {21, "[FileName  -  Size]"};
    case 2:
      return {45, "[FileName  -   Size   -   Date   -   Time]"};
    case 3:
      return {53, "[FileName  -   Size   -   Date   -   Time  -   Attr]"};
    default:
      return {14, "[FileName]"};
  }
}

std::string Line(const DirRow& row, int mode) {
  if (mode < 1 || mode > 3) return row[0];
  std::string line = row[0] + "  " + SizeText(row);
  if (mode >= 2) line += "  " + row[1] + "  " + row[2];
  if (mode == 3) line += "  " + row[4];
  return line;
}

}  // namespace

namespace {

// The 10-character time text of a DOS time word: hour, minutes, seconds and "am" or "pm".
void TimeText(uint16_t time, char (&text)[10]) {
  unsigned hours = time >> 11;
  const unsigned minutes = time >> 5 & 0x3F;
  const unsigned seconds = 2 * (time & 0x1F);
  const char* suffix = "am";
  if (hours > 11) {
    hours -= 12;
    suffix = "pm";
  }
  if (hours == 0) hours = 12;
  PutTwo(text, hours, ' ');
  text[2] = ':';
  PutTwo(text + 3, minutes, '0');
  text[5] = ':';
  PutTwo(text + 6, seconds, '0');
  text[8] = suffix[0];
  text[9] = suffix[1];
}

// The 10-character date text of a DOS date word: month, day and the year in full.
void DateText(uint16_t date, char (&text)[10]) {
  const unsigned year = 1980 + (date >> 9);
  PutTwo(text, date >> 5 & 0x0F, ' ');
  text[2] = '-';
  PutTwo(text + 3, date & 0x1F, '0');
  text[5] = '-';
  PutTwo(text + 6, year / 100, '0');
  PutTwo(text + 8, year % 100, '0');
}

int32_t SizeOf(const std::string& buffer) {
  return static_cast<int32_t>(uint32_t{WordAt(buffer, 26)} | uint32_t{WordAt(buffer, 28)} << 16);
}

constexpr size_t kNameAt = 30;

// The found name: the bytes from its place up to the first NUL.
std::string_view FoundName(const std::string& buffer) {
  const size_t from = std::min(kNameAt, buffer.size());
  const size_t end = std::min(buffer.find('\0', from), buffer.size());
  return std::string_view(buffer).substr(from, end - from);
}

// Puts `bytes` in `cell`, in the storage the cell has: a table scanned again holds texts of
// the same lengths, so most rows need no allocation.
inline void Put(std::string& cell, std::string_view bytes) {
  if (cell.size() != bytes.size()) cell.resize(bytes.size());
  std::memcpy(cell.data(), bytes.data(), bytes.size());
}

// The date and time texts made last: the entries of a directory mostly share their day, and
// entries made together their second.
struct StampTexts {
  uint16_t date = 0;
  uint16_t time = 0;
  bool known = false;
  char date_text[10]{};
  char time_text[10]{};
};

// A row's cells from the entry found in `buffer`, as ParseDirEntry, NumberText and
// AttributeText give them.
void FillRow(const std::string& buffer, DirRow& cells, StampTexts& stamps) {
  const std::string_view name = FoundName(buffer);
  char padded[kNameWidth];
  std::fill(std::begin(padded), std::end(padded), ' ');
  std::copy_n(name.begin(), std::min(name.size(), kNameWidth), padded);
  Put(cells[0], std::string_view(padded, kNameWidth));
  const uint16_t date = WordAt(buffer, 24);
  const uint16_t time = WordAt(buffer, 22);
  if (!stamps.known || date != stamps.date) DateText(date, stamps.date_text);
  if (!stamps.known || time != stamps.time) TimeText(time, stamps.time_text);
  stamps.date = date;
  stamps.time = time;
  stamps.known = true;
  Put(cells[1], std::string_view(stamps.date_text, sizeof stamps.date_text));
  Put(cells[2], std::string_view(stamps.time_text, sizeof stamps.time_text));
  // NumberText of the size: a blank before a number that is not negative.
  char number[16];
  char* at = number;
  const int32_t size = SizeOf(buffer);
  if (size >= 0) *at++ = ' ';
  at = std::to_chars(at, number + sizeof number, size).ptr;
  Put(cells[3], std::string_view(number, static_cast<size_t>(at - number)));
  constexpr char kLetters[] = "RHSVDA";
  char letters[6];
  const unsigned attribute = ByteAt(buffer, 21);
  for (unsigned bit = 0; bit < 6; ++bit)
    letters[bit] = (attribute >> bit & 1) != 0 ? kLetters[bit] : '_';
  Put(cells[4], std::string_view(letters, sizeof letters));
}

}  // namespace

void ParseDirEntry(const std::string& buffer, DirEntry& entry) {
  entry.attribute = ByteAt(buffer, 21);
  // Both texts are exactly 10 characters for every value the words can hold.
  char text[10];
  TimeText(WordAt(buffer, 22), text);
  entry.time.assign(text, sizeof text);
  DateText(WordAt(buffer, 24), text);
  entry.date.assign(text, sizeof text);
  entry.size = SizeOf(buffer);
  entry.name.assign(FoundName(buffer));
  entry.name.resize(kNameWidth, ' ');
}

void ScanDirectory(std::string& path, DirTable& table, const std::string& filter, int16_t& count) {
  count = 0;
  std::string search = path;
  if (path.empty()) {
    std::string current;
    GetCurrentDir(current);
    // No current directory to be had (it was removed): nothing is listed, and the caller's
    // path stays empty to show it, rather than naming some other directory.
    if (current.empty()) return;
    path = current + (current.size() == 3 ? "*.*" : "\\*.*");
    // The search names the directory relative to its drive, so it reaches one at any depth,
    // past the longest name DOS takes.
    search = current.substr(0, 2) + "*.*";
  }
  std::string buffer;
  int16_t err = 0;
  const Selection selection = SelectionOf(filter);
  StampTexts stamps;
  FindFirstEntry(search, buffer, err, 0x3F);
  while (err == 0 && count < kMaxRows) {
    const int attribute = ByteAt(buffer, 21);
    if (Selected(selection, attribute)) {
      ++count;
      const auto row = static_cast<size_t>(count);
      if (table.size() <= row) table.resize(row + 1);
      FillRow(buffer, table[row], stamps);
    }
    FindNextEntry(search, buffer, err, 0x3F);
  }
}

void DirectoryChooser(int top, int left, int item_fg, int frame_fg, int bg, int style, int mode,
                      int16_t& visible, const DirTable& table, int16_t& choice,
                      std::string& marks) {
  // Counted in full-width integers: a 16-bit counter at 32767 rows would wrap before its
  // loop ended.
  int count = 0;
  while (count < kMaxRows && static_cast<size_t>(count) + 1 < table.size() &&
         !table[static_cast<size_t>(count) + 1][0].empty()) {
    ++count;
  }
  if (count == 0) return;
  std::vector<std::string> lines(static_cast<size_t>(count) + 1);
  for (int row = 1; row <= count; ++row) {
    lines[static_cast<size_t>(row)] = Line(table[static_cast<size_t>(row)], mode);
  }
  if (visible > count) visible = static_cast<int16_t>(count);
  const LineFormat format = FormatOf(mode);
  scrnutil::ListChooser(top, left, item_fg, frame_fg, bg, style, count, visible, format.width,
                        lines, format.title, choice, marks);
}

}  // namespace tarnvex::biosutil

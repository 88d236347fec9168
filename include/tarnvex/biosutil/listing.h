/// @file
/// BIOSUTIL directory listing: found entries decoded, a directory scanned into a table
/// through a filter of attribute letters, and the table offered in a list chooser.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <tarnvex/export.h>

namespace tarnvex::biosutil {

/// One found entry, decoded.
struct DirEntry {
  std::string name;  ///< 12 characters: name, dot and extension, blank-padded
  std::string date;  ///< 10 characters: " 3-07-1991" (month, day, year)
  std::string time;  ///< 10 characters: " 9:05:08pm"
  /// The attribute byte (kReadOnlyBit ... kArchiveBit).
  int16_t attribute = 0;
  /// The size in bytes.
  int32_t size = 0;
};

/// A listing, rows numbered from 1 (row 0 is not used), columns 0 to 4: name (12
/// characters), date text, time text, size as NumberText (" 1234"), AttributeText. A row
/// whose name is "" ends the table, and so does the end of the vector.
using DirRow = std::array<std::string, 5>;
/// The rows of a listing, as DirRow describes them.
using DirTable = std::vector<DirRow>;

/// Decodes a FindBuffer (43 bytes; missing bytes read as 0): attribute byte 21; time word
/// 22-23 as hours (bits 11-15, 12-hour with "am"/"pm", 0 shown as 12), minutes and two-second
/// units; date word 24-25 as year from 1980 (bits 9-15), month and day; size 26-29 as a
/// signed 32-bit number; name from byte 30 up to its NUL.
TARNVEX_API void ParseDirEntry(const std::string& buffer, DirEntry& entry);

/// Lists the entries a search for path (mask 3Fh) finds whose attributes pass filter into
/// rows 1 to count of table. Each capital letter of filter selects entries: "N" those with
/// no attribute bit at all, "R", "H", "S", "V", "D" and "A" those with that bit; an entry is
/// listed when any of its letters selects it. An empty path becomes the current directory of
/// the current drive followed by "\*.*" (or "*.*" at a drive's root), and the caller's path
/// receives that; the directory is listed at any depth, even where that text is longer than
/// DOS takes. When the current directory cannot be had (it was removed), path stays "" and
/// count 0: no other directory is ever listed in its place. The table grows to hold every row; rows
/// beyond count are left as they were, and a path with no match leaves the table alone with count
/// 0. A listing stops at 32767 rows, the most a 16-bit count can hold.
TARNVEX_API void ScanDirectory(std::string& path, DirTable& table, const std::string& filter,
                               int16_t& count);

/// Offers the rows of table before its first empty name in a ListChooser window (top to
/// style, choice and marks go to ListChooser as they are). mode picks the line format:
///   1  name, size                              width 21  "[FileName  -  Size]"
///   2  name, size, date, time                  width 45
///   3  name, size, date, time, attributes      width 53
///   any other: the name alone                  width 14  "[FileName]"
/// with two blanks between the parts. The size shows right-aligned in 7 characters (its
/// last 7 digits when longer), "  <DIR>" for a directory and "  <VOL>" for a volume label.
/// visible is lowered to the number of lines when larger. A table whose first row has no
/// name shows nothing, and choice and marks keep their values.
TARNVEX_API void DirectoryChooser(int top, int left, int item_fg, int frame_fg, int bg, int style,
                                  int mode, int16_t& visible, const DirTable& table,
                                  int16_t& choice, std::string& marks);

}  // namespace tarnvex::biosutil

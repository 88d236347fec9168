/// @file
/// SCRNUTIL text-file viewing: a text file loaded into a text array and shown in the pager.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tarnvex/export.h>

namespace tarnvex::scrnutil {

/// Reads the lines of the text file `name` (a DOS name, passed as it is) into lines[1] to
/// lines[lines.size() - 1], without their line ends; lines[0] is not used. count is the
/// load count: n > 0 when the whole file was read and holds n lines; -n when the array was
/// filled with the first n lines and the file holds more; 0 when no file of that name exists
/// (the array is then left as it was) or the file is empty. Errors while reading an existing
/// file take the run-time's course for file errors.
TARNVEX_API void LoadTextFile(const std::string& name, int16_t& count,
                              std::vector<std::string>& lines);

/// Loads the file into an array of max_lines lines and shows them with TextPager (top to
/// style, visible, width, title and mode are TextPager's). When the file holds more lines,
/// the last one shown is replaced by a row of width asterisks, showing that the file goes on.
/// count receives the load count; with count 0 or -1 nothing is shown. The pager window
/// stays on the screen.
TARNVEX_API void ViewTextFile(const std::string& name, int max_lines, int top, int left,
                              int text_fg, int frame_fg, int bg, int style, int16_t& count,
                              int16_t& visible, int width, std::string_view title, int mode);

}  // namespace tarnvex::scrnutil

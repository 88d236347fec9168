/// @file
/// The scrolling text pager and the single-line region scroll under it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tarnvex/export.h>

namespace tarnvex::scrnutil {

/// Shows lines[1..count] in a framed window with a scroll thumb. mode 1 and 2 scroll by
/// themselves (then wait for a key, or pause 2 seconds; the space bar pauses and resumes);
/// any other mode is interactive until ESC. visible is lowered to count when it is larger.
/// The thumb stays in row 1 while line 1 heads the window and whenever the whole text fits;
/// with no text row at all (count 0) there is no thumb. Frame styles outside 1-8 get no
/// divider. Lines past the end of `lines` show as blank rows.
TARNVEX_API void TextPager(int top, int left, int text_fg, int frame_fg, int bg, int style,
                           int count, int16_t& visible, int width,
                           const std::vector<std::string>& lines, std::string_view title, int mode);

/// Moves a screen rectangle by `lines` lines (direction 1 up, -1 down; any other direction
/// does nothing) through the BIOS video service and writes text at the start of the vacated
/// edge line. The vacated lines take the colours of the cell above and left of the region;
/// a count of 0 blanks the whole region. row1 and column1 must be 2 or more.
TARNVEX_API void ScrollRegion(int row1, int column1, int row2, int column2, int lines,
                              int direction, std::string_view text);

}  // namespace tarnvex::scrnutil

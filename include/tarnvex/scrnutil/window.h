/// @file
/// Direct video writer, window box and divider: the lowest drawing layer of SCRNUTIL.
#pragma once

#include <string_view>

#include <tarnvex/export.h>

namespace tarnvex::scrnutil {

/// Writes text with one attribute (its low byte) straight into video memory from (row,
/// column), running on into the next row past the last column. Cells outside the buffer are
/// not written.
TARNVEX_API void FastPrint(std::string_view text, int row, int column, int attribute);

/// A framed window: style 0 a blank box, 1-4 the four frame sets, 5-8 the same with a
/// shadow; title written on the top line from column left + 3. Other styles draw nothing.
/// Runs of a negative length (a box narrower than its two sides) are drawn empty, so such a
/// box keeps only its corners and sides.
TARNVEX_API void DrawBox(int top, int left, int bottom, int right, int style, int fg, int bg,
                         std::string_view title);

/// A divider: styles 1-4 horizontal, 5-8 vertical, with junctions that join a frame. Other
/// styles draw nothing; a horizontal divider with column2 before column1 draws its two ends.
TARNVEX_API void DrawDivider(int row1, int column1, int row2, int column2, int style, int fg,
                             int bg);

}  // namespace tarnvex::scrnutil

/// @file
/// A scrolling list with a selection bar and optional marks, ended with Enter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tarnvex/export.h>

namespace tarnvex::scrnutil {

/// Shows items[1..count] in a framed window at (top, left) built like the pager's: `visible`
/// list rows (lowered to count and raised to 1, also in the caller's variable), a divider and a
/// one-column scroll bar with a thumb in frame_fg. Each row is a mark column, the item, blanks up
/// to `width`, and a closing mark column; an item longer than width is written in full and runs
/// over the divider, the scroll bar and the frame. The bar (black on light grey) starts on item
/// 1; Down and Up move it, scrolling the list by one line past the window's edge; Home and End
/// jump to the first and last item; PgUp and PgDn move the view and the current item by a page
/// with the bar kept in its row, sounding ErrorBeep when the page had to be cut short. A move
/// that cannot be made, Escape and any other key sound ErrorBeep.
///
/// marks is the MarkString. On entry "Y" or "y" lets the space bar mark and unmark the current
/// item (its row then shows ">" and "<" around the item); any other text (such as "" or "N")
/// makes the space bar a refused key. Whatever came in, marks holds count characters on return:
/// "1" for a marked item, "0" for the others. Enter returns the current item's number in choice.
///
/// Only the key's last character counts: an extended key with scan code 13 acts as Enter, one
/// with 32 as the space bar. A bar move inside the window rewrites the two rows concerned; a
/// move past the edge scrolls the rows on the screen with one ScrollRegion. With count 0 (or
/// less) nothing is drawn and no key is read: choice is 0 and marks "". The window is left on
/// the screen. Items past the end of `items` show as empty texts. At most 32767 items are
/// offered, the largest number the 16-bit choice holds: a longer list shows its first 32767.
TARNVEX_API void ListChooser(int top, int left, int item_fg, int frame_fg, int bg, int style,
                             int count, int16_t& visible, int width,
                             const std::vector<std::string>& items, std::string_view title,
                             int16_t& choice, std::string& marks);

}  // namespace tarnvex::scrnutil

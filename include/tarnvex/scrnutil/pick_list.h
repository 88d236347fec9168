/// @file
/// The vertical pop-up menu (bar or hot-key mode) and the one-key prompt it asks with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tarnvex/export.h>

namespace tarnvex::scrnutil {

/// A framed pop-up menu at (top, left). items[0] is the title ("" for none, else it is centred
/// in the row under the top line, above a divider); items[1..n] are the entries. Positions
/// halfway between two columns are rounded to the even one. Frame style as for DrawBox; the
/// dividers are double lines joined to the frame's sides, and a style outside 1 to 8 draws its
/// box as DrawBox does with no divider at all.
///
/// Arrow mode (any mode but 1): a bar over items 1..n, black on light grey, starts on item 1;
/// Down and Up (or P and H) move it round the list, Enter returns its item number in choice.
/// Passing choice -1 lets Escape cancel with choice 0; otherwise Escape is refused. Any other
/// key sounds ErrorBeep. Every item is a row, with no limit on their number beyond the screen.
/// With n below 1 there is nothing to choose: Enter returns choice 0.
///
/// Letter mode (mode 1): items[1..n-1] are listed and items[n] is the question, asked with
/// PromptKey in the row above the bottom line under a second divider. The typed key, turned to
/// capitals, is looked up in hot_keys and choice is its position there (so hot keys must be
/// capitals, "YN" answers y and Y with 1, n and N with 2); a key not in hot_keys sounds ErrorBeep
/// and asks again. With choice -1 on entry Escape cancels here too, returning choice 0.
///
/// The window is left on the screen. Items past the end of `items` show as empty texts.
TARNVEX_API void PickList(int top, int left, int style, int mode, int text_fg, int frame_fg, int bg,
                          int n, const std::vector<std::string>& items, std::string_view hot_keys,
                          int16_t& choice);

/// Shows prompt followed by " [ ]" at (row, column) in fg on bg, with an underline cursor
/// between the brackets, and waits for one printable key (codes 33 to 126): blank, Enter,
/// Escape, control, extended keys and codes above 126 sound ErrorBeep and the prompt is shown
/// again. The key, as typed, is printed between the brackets and returned in key; the cursor is
/// then hidden. Column 0 centres the whole line on column 40 and writes the column back; a
/// computed column below 1 (a prompt of 76 characters or more) becomes 1, and so does a column
/// below 1 that the caller passes; the caller's variable then holds 1.
TARNVEX_API void PromptKey(int row, int16_t& column, int fg, int bg, std::string_view prompt,
                           std::string& key);

}  // namespace tarnvex::scrnutil

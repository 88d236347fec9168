/// @file
/// The one-line field editor: insert and overwrite, word moves and deletes, ended with Enter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tarnvex/export.h>

namespace tarnvex::scrnutil {

/// Reads a line of text in a field of `length` characters on `row`, after `prompt` (shown from
/// `column`, then one blank column; "" for none) and between the glyphs code 16 and code 17,
/// all in fg on bg. Column 0 centres prompt and field on the 80-column row and writes the
/// column back. A negative length -n asks for a field of n characters that starts with `text`
/// in it (its first n characters; the caller's length becomes n); otherwise the field starts
/// empty. A field that would run past column 79 is shortened to end there, its closing glyph in
/// column 80 (written so that the screen never scrolls for it), and a field is moved right so
/// that its opening glyph stands in column 1 or later.
/// A filled start ends the console line after the text, so a field on row 25 scrolls the screen.
///
/// Keys: printable characters are typed at the cursor, in insert mode (the start; low cursor,
/// refused when the field is full) or overwrite mode (Ins switches; tall cursor). Left and
/// Right move by one (Right as far as one column past the content, onto the closing glyph when
/// the field is full, where typing and Del are refused), Home and End to the start and past the
/// end, Ctrl+Left to the start of the word before, Ctrl+Right to the start of the next word
/// (blanks part words). Backspace and Del delete a character, Ctrl+T to the end of the word and
/// its blank, Ctrl+D to the end of the field; Escape empties the field. A key that cannot be
/// obeyed sounds ErrorBeep and changes nothing.
///
/// Enter returns the content in text: blanks typed at its end are kept, the blanks that place
/// it on the row are not. While the routine runs, text holds the working text in screen-column
/// form: character k belongs to screen column k, so the content follows as many filler blanks
/// as there are columns before the field. The cursor is hidden on return; prompt, glyphs and
/// field stay on the screen.
TARNVEX_API void EditField(int row, int16_t& column, int16_t& length, int fg, int bg,
                           std::string_view prompt, std::string& text);

}  // namespace tarnvex::scrnutil

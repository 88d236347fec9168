/// @file
/// Console, keyboard, sound and clock services on the one 80x25 screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tarnvex/export.h>

namespace tarnvex::runtime {

/// All cells blank in the current colours; cursor at 1, 1.
TARNVEX_API void ClearScreen();
/// Later printing in fg (16-31: fg - 16, blinking) on bg AND 7. The border has no
/// counterpart on a terminal and is accepted and ignored.
TARNVEX_API void SetColor(int fg, int bg, int border = 0);
/// Moves the cursor (row 1-25, column 1-80) and sets its visibility (0/1) and scan lines
/// (0-7). An argument left out keeps its setting; a value out of range is a run-time error.
TARNVEX_API void MoveCursor(std::optional<int> row, std::optional<int> column = std::nullopt,
                            std::optional<int> visible = std::nullopt,
                            std::optional<int> start = std::nullopt,
                            std::optional<int> stop = std::nullopt);
/// The cursor's row, 1-25.
TARNVEX_API int CursorRow();
/// The cursor's column, 1-80.
TARNVEX_API int CursorColumn();
/// Prints at the cursor in the current colours; a text that does not fit the rest of its row
/// starts at column 1 of the next row; the screen scrolls up from row 25.
TARNVEX_API void PrintText(std::string_view text);
/// PrintText, then a line end.
TARNVEX_API void PrintLine(std::string_view text);
/// A blank or "-", the digits, one blank, and a line end.
TARNVEX_API void PrintNumber(double value);
/// Character (which 0) or attribute (which 1) of a cell.
TARNVEX_API int ScreenCell(int row, int column, int which);

/// "" when no key waits, one character, or character 0 followed by the scan code.
TARNVEX_API std::string ReadKey();
/// Sounds hertz for ticks clock ticks (18.2 a second) and returns after the tone.
TARNVEX_API void Tone(int hertz, double ticks);
/// Seconds since midnight, in single precision; 0 at midnight.
TARNVEX_API float Clock();

}  // namespace tarnvex::runtime

// The damage-tracked writer: the fewest bytes that bring the terminal up to date with video
// memory and the BIOS cursor.
#pragma once

#include <array>
#include <optional>
#include <string>

#include <tarnvex/host/palette.h>
#include <tarnvex/pc/memory.h>

#include "host/term_caps.h"

namespace tarnvex::host {

// The notice a terminal of `rows` x `columns` shows on its last row, `width` cells wide, when
// the screen needs 80 columns and `needed_rows` rows: the longest wording that fits,
// padded with blanks to `width`.
std::string SizeNotice(int needed_rows, int rows, int columns, int width);

class ScreenWriter {
 public:
  explicit ScreenWriter(TermCaps caps, int rows = pc::kScreenRows,
                        int columns = pc::kScreenColumns);

  // The terminal's size. The 80x25 screen sits at its top left; a smaller terminal shows
  // what fits, with a notice on its last row while something that does not fit is not
  // blank (so 80x24 is enough for a screen whose row 25 is empty). The notice asks for 80
  // columns and the rows the screen uses down to its last one that shows something (or
  // the cursor), in the longest of its wordings that fits the row. A change redraws
  // everything.
  void SetSize(int rows, int columns);
  // Forgets what the terminal shows (it was cleared, or someone else drew on it).
  void Invalidate();
  // Appends to `out` what changes the terminal from what it shows to `memory`: changed
  // cells only, cursor moves and colour changes only where needed. Nothing when up to date.
  void Render(const pc::Memory& memory, std::string& out);

  // Sent once when the screen is taken: alternate screen, normal cursor keys, no autowrap.
  std::string EnterBytes() const;
  // Gives the terminal back as it was found; also what a signal handler writes. The cursor's
  // shape is reset only when `shape_changed` (see shape_changed()).
  std::string LeaveBytes(bool shape_changed = false) const;
  // Whether a frame has set the cursor's shape.
  bool shape_changed() const { return shape_changed_; }

  bool small() const { return rows_ < pc::kScreenRows || columns_ < pc::kScreenColumns; }
  const TermCaps& caps() const { return caps_; }

 private:
  struct Cursor {
    int row = -1, column = -1;  // 0-based, where the program shows it
    bool visible = false;
    bool underline = true;
    friend bool operator==(const Cursor&, const Cursor&) = default;
  };
  using Text = std::array<uint8_t, pc::kTextBufferBytes>;

  // Whether anything outside the terminal would show: a cell that is not blank on black, or
  // the cursor.
  bool Overflows(const Text& text, pc::Adapter adapter, const Cursor& cursor) const;
  // Whether a cell shows on the terminal: not a blank on black.
  bool CellShows(const Text& text, pc::Adapter adapter, int row, int column) const;
  // The rows a terminal needs to show the whole screen: down to the last row that shows
  // something, or holds the cursor.
  int NeededRows(const Text& text, pc::Adapter adapter, const Cursor& cursor) const;
  int VisibleRows() const;
  int VisibleColumns() const;
  void DrawNotice(int needed_rows, std::string& out);
  void MoveTo(int row, int column, const Text& text, pc::Adapter adapter, std::string& out);
  // Clears the terminal for a full redraw. With background-colour erase it clears in the
  // colours of the most common blank cell and records the cleared screen in shown_, so that
  // only the cells that differ are written; false when every cell must be written.
  bool Clear(const Text& text, pc::Adapter adapter, std::string& out);
  void Pen(const Style& style, std::string& out);
  // Where the cursor is after a glyph written at `row`, `column`.
  void Advance(int row, int column);
  void PutCell(int row, int column, const Text& text, pc::Adapter adapter, std::string& out);
  // The bottom-right cell of a terminal that wraps as soon as the last column is written.
  void PutCorner(int row, int column, const Text& text, pc::Adapter adapter, std::string& out);
  // Writes the run of like cells that starts at `row`, `column` (at most up to `end`) the
  // cheapest way the terminal offers: erased or written; returns where it ended.
  int PutRun(int row, int column, int end, const Text& text, pc::Adapter adapter, std::string& out);
  bool Erasable(const Style& style) const;
  size_t GlyphBytes(uint8_t c) const;
  // The byte that shows `c` in the terminal's alternate character set, 0 when it is not
  // shown that way.
  char AcsFor(uint8_t c) const;
  void AppendGlyph(uint8_t c, const Style& style, std::string& out);
  void PlaceCursor(const Cursor& cursor, const Text& text, pc::Adapter adapter, std::string& out);
  // When the changed rows are the shown ones moved by one row, moves them on the terminal
  // with a scroll inside margins, and updates shown_ to match; `repaint` marks the rows whose
  // cells the terminal filled in its own way.
  void ScrollIfCheaper(const Text& text, std::array<bool, pc::kScreenRows>& repaint,
                       std::string& out);

  TermCaps caps_;
  int rows_;
  int columns_;
  bool valid_ = false;   // shown_ is what the terminal shows
  bool notice_ = false;  // the size notice is on the terminal's last row
  int notice_rows_ = 0;  // the rows it asks for
  Text shown_{};
  pc::Adapter shown_adapter_ = pc::Adapter::kColour;
  Cursor shown_cursor_;
  // The terminal's own state; unknown after a redraw request.
  std::optional<Style> pen_;
  int at_row_ = -1, at_column_ = -1;  // -1: unknown
  std::optional<bool> cursor_on_;
  std::optional<bool> cursor_underline_;
  std::optional<bool> acs_shown_;  // the alternate character set is selected
  bool shape_changed_ = false;
};

}  // namespace tarnvex::host

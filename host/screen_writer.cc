// The diff of video memory against the terminal, written as ANSI sequences.
#include "host/screen_writer.h"

#include <algorithm>
#include <cstring>

#include "host/cp437.h"

namespace host {

namespace {

// Brings the terminal in line with the PC's text memory by sending little more than the cells that
// changed. Render compares the active text with `shown_`, the copy last sent, then may scroll,
// writes the differing cells, places the cursor and stores the new copy. The pen, position and
// cursor members model the terminal's own state, with unset or -1 for unknown, so code that emits
// bytes must keep them in step. Output only goes into the caller's string, yet is recorded as
// shown: a caller that drops it must call Invalidate.
void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// Length of the `ESC [ n G` that MoveTo would send, where n is column + 1: column 8 gives "9" and
// 4 bytes, column 9 gives "10" and 5.
size_t ColumnMoveBytes(int column) { return column < 9 ? 4 : column < 99 ? 5 : 6; }

}  // namespace

ScreenWriter::ScreenWriter(TermCaps caps, int rows, int columns)
    : caps_(std::move(caps)), rows_(rows), columns_(columns) {}

void ScreenWriter::SetSize(int rows, int columns) {
  if (rows <= 0 || columns <= 0) {  // a terminal that does not say: assume it fits
    rows = pc::kScreenRows;
    columns = pc::kScreenColumns;
  }
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  Invalidate();
}

// `shown_` keeps its old contents; clearing `valid_` is what makes the next Render wipe and redraw
// everything. `shape_changed_` is left alone, since the terminal may still have our cursor shape.
void ScreenWriter::Invalidate() {
  valid_ = false;
  pen_.reset();
  at_row_ = at_column_ = -1;
  cursor_on_.reset();
  cursor_underline_.reset();
}

int ScreenWriter::VisibleRows() const {
  if (!notice_) return std::min(pc::kScreenRows, rows_);
  return std::min(pc::kScreenRows, rows_ - 1);  // the last row carries the notice
}

bool ScreenWriter::Overflows(const Text& text, pc::Adapter adapter, const Cursor& cursor) const {
  if (!small()) return false;
  // Measured without the notice row: VisibleRows depends on `notice_`, which Render sets from this
  // very answer.
  const int rows = std::min(pc::kScreenRows, rows_);
  const int columns = VisibleColumns();
  if (cursor.visible && (cursor.row >= rows || cursor.column >= columns)) return true;
  for (int r = 0; r < pc::kScreenRows; ++r) {
    // Visits only cells outside the window: the right-hand rest of a visible row, the whole of a
    // row below. On 24 rows by 80 columns that is just row 24.
    for (int c = r < rows ? columns : 0; c < pc::kScreenColumns; ++c) {
      const size_t at = static_cast<size_t>((r * pc::kScreenColumns + c) * 2);
      const uint8_t glyph = text[at];
      const Style style = StyleOf(text[at + 1], adapter, caps_.depth);
      const bool blank_glyph = glyph == 0 || glyph == ' ' || glyph == 0xFF || style.hidden;
      const bool dark = !style.reverse && !style.underline &&
                        (caps_.depth == ColourDepth::kNone || style.bg == 0);
      if (!blank_glyph || !dark) return true;
    }
  }
  return false;
}

int ScreenWriter::VisibleColumns() const { return std::min(pc::kScreenColumns, columns_); }

std::string ScreenWriter::EnterBytes() const {
  std::string out = caps_.enter_alt;
  out += "\x1b[?1l";  // cursor keys send ESC [ A, not ESC O A
  out += caps_.autowrap_off;
  out += caps_.hide_cursor;
  return out;
}

std::string ScreenWriter::LeaveBytes(bool shape_changed) const {
  // CAN first: a signal may arrive in the middle of a sequence of ours.
  std::string out = "\x18\x1b[0m";
  if (caps_.cursor_shape && shape_changed) out += "\x1b[0 q";
  out += caps_.show_cursor;
  out += caps_.autowrap_on;
  // With no alternate screen to leave, the screen is cleared instead.
  out += caps_.enter_alt.empty() ? std::string("\x1b[H\x1b[2J") : caps_.leave_alt;
  return out;
}

size_t ScreenWriter::GlyphBytes(uint8_t c) const {
  if (!caps_.utf8) return 1;
  const char32_t cp = kCp437ToUnicode[c];
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

void ScreenWriter::AppendGlyph(uint8_t c, const Style& style, std::string& out) const {
  if (style.hidden) {
    out += ' ';
  } else if (caps_.utf8) {
    AppendUtf8(out, c);
  } else {
    out += kCp437ToAscii[c];
  }
}

void ScreenWriter::MoveTo(int row, int column, const Text& text, pc::Adapter adapter,
                          std::string& out) {
  if (at_row_ == row && at_column_ == column) return;
  // Needs a known column and pen, because the cells in between are written without any SGR.
  if (at_row_ == row && at_column_ >= 0 && column > at_column_ && pen_.has_value()) {
    // A short run of unchanged cells in the current colours is cheaper to write again
    // than to jump over.
    size_t bytes = 0;
    bool same = true;
    for (int c = at_column_; c < column && same; ++c) {
      const size_t at = pc::CellOffset(row, c);
      // The comparison includes `hidden`, which AppendSgr ignores, so a hidden cell is not
      // rewritten as a visible glyph.
      same = StyleOf(text[at + 1], adapter, caps_.depth) == *pen_;
      bytes += GlyphBytes(text[at]);
    }
    // From column 10 to 13 the jump `ESC [ 14 G` costs 5 bytes, while three one-byte cells cost 3
    // and are written instead.
    if (same && bytes <= ColumnMoveBytes(column)) {
      for (int c = at_column_; c < column; ++c) {
        const size_t at = pc::CellOffset(row, c);
        AppendGlyph(text[at], *pen_, out);
      }
      at_column_ = column;
      return;
    }
  }
  if (at_row_ == row) {
    out += "\x1b[";
    AppendNumber(out, column + 1);
    out += 'G';
  } else if (at_row_ >= 0 && row == at_row_ + 1 && column == 0) {
    // The carriage return makes this work even when the column is unknown (-1).
    out += "\r\n";
  } else if (row == 0 && column == 0) {
    out += "\x1b[H";
  } else {
    out += "\x1b[";
    AppendNumber(out, row + 1);
    if (column > 0) {
      out += ';';
      AppendNumber(out, column + 1);
    }
    out += 'H';
  }
  at_row_ = row;
  at_column_ = column;
}

void ScreenWriter::PutCell(int row, int column, const Text& text, pc::Adapter adapter,
                           std::string& out) {
  const size_t at = pc::CellOffset(row, column);
  const Style style = StyleOf(text[at + 1], adapter, caps_.depth);
  // The move must precede the SGR: it may rewrite skipped cells, which relies on the terminal
  // still having the old pen.
  MoveTo(row, column, text, adapter, out);
  AppendSgr(out, pen_.has_value() ? &*pen_ : nullptr, style, caps_.depth);
  pen_ = style;
  AppendGlyph(text[at], style, out);
  // In the terminal's last column the cursor stays put or waits to wrap, depending on the
  // terminal: either way its column is no longer known.
  at_column_ = column + 1 < columns_ ? column + 1 : -1;
}

void ScreenWriter::DrawNotice(std::string& out) {
  std::string notice = " Please make the terminal at least 80x25 (it is " +
                       std::to_string(columns_) + "x" + std::to_string(rows_) + ") ";
  // Cuts or pads to exactly one row, so the notice neither runs past the edge nor leaves old cells
  // beside it.
  notice.resize(static_cast<size_t>(columns_), ' ');
  out += "\x1b[";
  AppendNumber(out, rows_);
  out += "H\x1b[0;7m";
  out += notice;
  out += "\x1b[0m";
  pen_.reset();
  at_row_ = at_column_ = -1;
}

void ScreenWriter::PlaceCursor(const Cursor& cursor, const Text& text, pc::Adapter adapter,
                               std::string& out) {
  const bool on = cursor.visible && cursor.row >= 0 && cursor.row < VisibleRows() &&
                  cursor.column >= 0 && cursor.column < VisibleColumns();
  if (!on) {
    // An unset `cursor_on_` also differs from false, so the state is sent again after Invalidate.
    if (cursor_on_ != false) out += caps_.hide_cursor;
    cursor_on_ = false;
    return;
  }
  if (caps_.cursor_shape && cursor_underline_ != cursor.underline) {
    out += cursor.underline ? "\x1b[3 q" : "\x1b[1 q";  // blinking, as the PC's cursor
    cursor_underline_ = cursor.underline;
    shape_changed_ = true;
  }
  // Moved before being shown, so a hidden cursor does not flash up at the last cell drawn.
  MoveTo(cursor.row, cursor.column, text, adapter, out);
  if (cursor_on_ != true) out += caps_.show_cursor;
  cursor_on_ = true;
}

void ScreenWriter::ScrollIfCheaper(const Text& text, std::array<bool, pc::kScreenRows>& repaint,
                                   std::string& out) {
  constexpr size_t kRowBytes = pc::kScreenColumns * 2;
  const auto row_of = [](const Text& t, int r) {
    return t.data() + static_cast<size_t>(r) * kRowBytes;
  };
  int first = -1, last = -1;
  for (int r = 0; r < pc::kScreenRows; ++r) {
    if (std::memcmp(row_of(text, r), row_of(shown_, r), kRowBytes) != 0) {
      if (first < 0) first = r;
      last = r;
    }
  }
  // Fewer than three rows in the changed span are not worth a scroll.
  if (first < 0 || last - first < 2) return;
  const auto matching = [&](int r, int shown_row) {
    int n = 0;
    for (size_t i = 0; i < kRowBytes; i += 2) {
      n += row_of(text, r)[i] == row_of(shown_, shown_row)[i] &&
           row_of(text, r)[i + 1] == row_of(shown_, shown_row)[i + 1];
    }
    return n;
  };
  // Counts the cells already right if nothing moves, or if the span shifts by one row either way.
  // Blanks match in place too, so only the gain counts: 1000 moved up against 300 in place gains
  // 700, well over the threshold.
  int in_place = 0, moved_up = 0, moved_down = 0;
  for (int r = first; r <= last; ++r) {
    in_place += matching(r, r);
    // The last row has no source inside the span: the row below it lies outside the margins and
    // will not move.
    if (r < last) moved_up += matching(r, r + 1);
    if (r > first) moved_down += matching(r, r - 1);
  }
  // A scroll costs some 25 bytes, and every cell it puts in place saves at least one.
  constexpr int kWorthIt = 40;
  const bool up = moved_up >= moved_down;
  if (std::max(moved_up, moved_down) - in_place < kWorthIt) return;

  out += "\x1b[";
  AppendNumber(out, first + 1);
  out += ';';
  AppendNumber(out, last + 1);
  out += 'r';
  // Index at the bottom margin moves the rows up; reverse index at the top moves them down.
  out += "\x1b[";
  AppendNumber(out, (up ? last : first) + 1);
  // The literal is split because D is a hex digit and would be read as part of `\x1b`.
  out += up ? "H\x1b"
              "D"
            : "H\x1b"
              "M";
  out += "\x1b[r";
  // Setting or resetting the margins moves the cursor, so its position is treated as unknown.
  at_row_ = at_column_ = -1;
  // Shifts `shown_` as the terminal shifted, so that Render's cell comparison stays true. The
  // ranges overlap, hence memmove.
  if (up) {
    std::memmove(shown_.data() + static_cast<size_t>(first) * kRowBytes, row_of(shown_, first + 1),
                 static_cast<size_t>(last - first) * kRowBytes);
  } else {
    std::memmove(shown_.data() + static_cast<size_t>(first + 1) * kRowBytes, row_of(shown_, first),
                 static_cast<size_t>(last - first) * kRowBytes);
  }
  // The terminal has emptied this row but `shown_` still holds its old cells, so comparing would
  // wrongly skip some. With rows 2 to 24 moved up, it is row 24.
  repaint[static_cast<size_t>(up ? last : first)] = true;
}

void ScreenWriter::Render(const pc::Memory& memory, std::string& out) {
  const auto text_span = memory.ActiveText();
  const pc::Adapter adapter = memory.ActiveAdapter();
  Cursor cursor;
  // Memory counts cursor positions from 1, the writer from 0.
  cursor.row = memory.CursorRow() - 1;
  cursor.column = memory.CursorColumn() - 1;
  cursor.visible = memory.CursorVisible();
  // An underline starts in the lower part of the cell (8 scan lines, 14 on monochrome).
  cursor.underline = memory.CursorStartLine() >= (adapter == pc::Adapter::kMonochrome ? 8 : 5);

  const bool same_text = std::memcmp(text_span.data(), shown_.data(), shown_.size()) == 0;
  if (valid_ && adapter == shown_adapter_ && same_text && cursor == shown_cursor_) return;

  Text text;
  std::copy(text_span.begin(), text_span.end(), text.begin());
  const bool notice = Overflows(text, adapter, cursor);
  // A notice that comes or goes changes which rows show cells, so the screen is redrawn from
  // scratch.
  const bool full = !valid_ || adapter != shown_adapter_ || notice != notice_;
  notice_ = notice;
  if (full) {
    // The reset comes before the clear, which on many terminals fills with the current background.
    out += "\x1b[0m\x1b[H\x1b[2J";
    pen_.reset();
    at_row_ = at_column_ = 0;
    if (notice_) DrawNotice(out);
  }
  std::array<bool, pc::kScreenRows> repaint{};
  // Must run before the cell loop, which compares against the shifted `shown_`. After a clear
  // there is nothing to scroll.
  if (!full && !small() && caps_.scroll_region) ScrollIfCheaper(text, repaint, out);
  const int rows = VisibleRows();
  const int columns = VisibleColumns();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const size_t at = pc::CellOffset(r, c);
      if (!full && !repaint[static_cast<size_t>(r)] && text[at] == shown_[at] &&
          text[at + 1] == shown_[at + 1]) {
        continue;
      }
      PutCell(r, c, text, adapter, out);
    }
  }
  // Comes last, because drawing cells drags the cursor along.
  PlaceCursor(cursor, text, adapter, out);
  // Cells outside the window are recorded as well; that holds because SetSize invalidates on any
  // change of size.
  shown_ = text;
  shown_adapter_ = adapter;
  shown_cursor_ = cursor;
  valid_ = true;
}

}  // namespace host

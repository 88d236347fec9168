// The diff of video memory against the terminal, written as ANSI sequences.
#include "host/screen_writer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/cp437.h"

namespace tarnvex::host {

namespace {

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

size_t ColumnMoveBytes(int column) { return column < 9 ? 4 : column < 99 ? 5 : 6; }

// Runs of blanks worth erasing rather than writing: the erase costs four or five bytes,
// and after a clear the cells are written colour by colour, so a jump follows most runs
// anyway. (Repeating a character, CSI b, is not used: xterm repeats only characters of one
// byte, several terminals that take xterm's name have no repeat at all, and on the
// programs' screens it saves next to nothing once blanks are erased.)
constexpr int kEraseRunMin = 6;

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

void ScreenWriter::Invalidate() {
  valid_ = false;
  pen_.reset();
  acs_shown_.reset();
  at_row_ = at_column_ = -1;
  cursor_on_.reset();
  cursor_underline_.reset();
}

int ScreenWriter::VisibleRows() const {
  if (!notice_) return std::min(pc::kScreenRows, rows_);
  return std::min(pc::kScreenRows, rows_ - 1);  // the last row carries the notice
}

bool ScreenWriter::CellShows(const Text& text, pc::Adapter adapter, int row, int column) const {
  const size_t at = pc::CellOffset(row, column);
  const uint8_t glyph = text[at];
  const Style style = StyleOf(text[at + 1], adapter, caps_.depth);
  const bool blank_glyph = glyph == 0 || glyph == ' ' || glyph == 0xFF || style.hidden;
  const bool dark =
      !style.reverse && !style.underline && (caps_.depth == ColourDepth::kNone || style.bg == 0);
  return !blank_glyph || !dark;
}

bool ScreenWriter::Overflows(const Text& text, pc::Adapter adapter, const Cursor& cursor) const {
  if (!small()) return false;
  const int rows = std::min(pc::kScreenRows, rows_);
  const int columns = VisibleColumns();
  if (cursor.visible && (cursor.row >= rows || cursor.column >= columns)) return true;
  for (int r = 0; r < pc::kScreenRows; ++r) {
    for (int c = r < rows ? columns : 0; c < pc::kScreenColumns; ++c) {
      if (CellShows(text, adapter, r, c)) return true;
    }
  }
  return false;
}

int ScreenWriter::NeededRows(const Text& text, pc::Adapter adapter, const Cursor& cursor) const {
  int needed = cursor.visible ? cursor.row + 1 : 0;
  for (int r = pc::kScreenRows - 1; r >= needed; --r) {
    for (int c = 0; c < pc::kScreenColumns; ++c) {
      if (CellShows(text, adapter, r, c)) return r + 1;
    }
  }
  return needed;
}

int ScreenWriter::VisibleColumns() const { return std::min(pc::kScreenColumns, columns_); }

std::string ScreenWriter::EnterBytes() const {
  std::string out = caps_.enter_alt;
  out += "\x1b[?1l";  // cursor keys send ESC [ A, not ESC O A
  out += caps_.autowrap_off;
  out += caps_.hide_cursor;
  if (!caps_.utf8) out += caps_.acs_enable;
  return out;
}

std::string ScreenWriter::LeaveBytes(bool shape_changed) const {
  // CAN first: a signal may arrive in the middle of a sequence of ours.
  std::string out = "\x18\x1b[0m";
  if (caps_.cursor_shape && shape_changed) out += "\x1b[0 q";
  if (!caps_.utf8) out += caps_.acs_off;
  out += caps_.show_cursor;
  out += caps_.autowrap_on;
  out += caps_.enter_alt.empty() ? std::string("\x1b[H\x1b[2J") : caps_.leave_alt;
  return out;
}

size_t ScreenWriter::GlyphBytes(uint8_t c) const {
  if (!caps_.utf8) return 1;
  const char32_t cp = kCp437ToUnicode[c];
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

char ScreenWriter::AcsFor(uint8_t c) const {
  if (caps_.utf8 || !caps_.has_acs()) return 0;
  const char letter = kCp437ToAcs[c];
  return letter != 0 ? caps_.acs[static_cast<unsigned char>(letter)] : '\0';
}

void ScreenWriter::AppendGlyph(uint8_t c, const Style& style, std::string& out) {
  if (caps_.utf8) {
    if (style.hidden) {
      out += ' ';
    } else {
      AppendUtf8(out, c);
    }
    return;
  }
  // Without UTF-8, line drawing goes through the terminal's alternate character set, and
  // everything else through its ASCII stand-in.
  const char acs = style.hidden ? '\0' : AcsFor(c);
  if (caps_.has_acs() && acs_shown_ != (acs != 0)) {
    out += acs != 0 ? caps_.acs_on : caps_.acs_off;
    acs_shown_ = acs != 0;
  }
  out += acs != 0 ? acs : style.hidden ? ' ' : kCp437ToAscii[c];
}

void ScreenWriter::MoveTo(int row, int column, const Text& text, pc::Adapter adapter,
                          std::string& out) {
  if (at_row_ == row && at_column_ == column) return;
  if (at_row_ == row && at_column_ >= 0 && column > at_column_ && pen_.has_value()) {
    // A short run of unchanged cells in the current colours is cheaper to write again
    // than to jump over.
    size_t bytes = 0;
    bool same = true;
    for (int c = at_column_; c < column && same; ++c) {
      const size_t at = pc::CellOffset(row, c);
      same = StyleOf(text[at + 1], adapter, caps_.depth) == *pen_ &&
             (!caps_.has_acs() || acs_shown_ == (AcsFor(text[at]) != 0));
      bytes += GlyphBytes(text[at]);
    }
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
    caps_.AppendColumnMove(out, row, column);
  } else if (at_row_ >= 0 && row == at_row_ + 1 && column == 0) {
    out += "\r\n";
  } else if (caps_.can_move_down && at_row_ >= 0 && row > at_row_ && at_column_ >= 0 &&
             (column == at_column_ || column == at_column_ - 1)) {
    // Straight down (a column of cells, a frame's side): shorter than an address.
    out += "\x1b[";
    if (row - at_row_ > 1) AppendNumber(out, row - at_row_);
    out += 'B';
    if (column < at_column_) out += '\b';
  } else {
    caps_.AppendCursorMove(out, row, column);
  }
  at_row_ = row;
  at_column_ = column;
}

void ScreenWriter::Pen(const Style& style, std::string& out) {
  AppendSgr(out, pen_.has_value() ? &*pen_ : nullptr, style, caps_.depth, caps_.exact);
  pen_ = style;
}

void ScreenWriter::Advance(int row, int column) {
  if (column + 1 < columns_) {
    at_row_ = row;
    at_column_ = column + 1;
  } else if (caps_.eager_wrap) {
    // The cursor has moved to the next row, unless TERM wrongly names a terminal that
    // waits to wrap (as tmux does): the next move goes by address either way.
    at_row_ = at_column_ = -1;
  } else {
    // The cursor stays put or waits to wrap, depending on the terminal: either way its
    // column is no longer known, and a carriage return and line feed reach the next row.
    at_row_ = row;
    at_column_ = -1;
  }
}

void ScreenWriter::PutCell(int row, int column, const Text& text, pc::Adapter adapter,
                           std::string& out) {
  const size_t at = pc::CellOffset(row, column);
  const Style style = StyleOf(text[at + 1], adapter, caps_.depth);
  MoveTo(row, column, text, adapter, out);
  Pen(style, out);
  AppendGlyph(text[at], style, out);
  Advance(row, column);
}

void ScreenWriter::PutCorner(int row, int column, const Text& text, pc::Adapter adapter,
                             std::string& out) {
  // A glyph written in the bottom-right cell of a terminal that wraps at once would scroll
  // the screen. Instead it is written one cell to the left and pushed into the corner by
  // inserting a blank before it, which the cell to its left then fills. A terminal that
  // cannot insert keeps its corner as it is.
  if (column == 0 || caps_.insert_char.empty()) return;
  const size_t at = pc::CellOffset(row, column);
  const size_t left = pc::CellOffset(row, column - 1);
  MoveTo(row, column - 1, text, adapter, out);
  const Style corner = StyleOf(text[at + 1], adapter, caps_.depth);
  Pen(corner, out);
  AppendGlyph(text[at], corner, out);
  caps_.AppendColumnMove(out, row, column - 1);
  out += caps_.insert_char;
  const Style style = StyleOf(text[left + 1], adapter, caps_.depth);
  Pen(style, out);
  AppendGlyph(text[left], style, out);
  at_row_ = row;
  at_column_ = column;
}

bool ScreenWriter::Erasable(const Style& style) const {
  // Erasing fills cells with the pen's background; other attributes are not carried over
  // alike by every terminal, so only plain colours are erased.
  return caps_.erase_in_colour && !style.bold && !style.underline && !style.blink && !style.reverse;
}

int ScreenWriter::PutRun(int row, int column, int end, const Text& text, pc::Adapter adapter,
                         std::string& out) {
  const size_t at = pc::CellOffset(row, column);
  const uint8_t glyph = text[at];
  const uint8_t attr = text[at + 1];
  int n = 1;
  while (column + n < end && text[pc::CellOffset(row, column + n)] == glyph &&
         text[pc::CellOffset(row, column + n) + 1] == attr) {
    ++n;
  }
  const Style style = StyleOf(attr, adapter, caps_.depth);
  const bool blank = glyph == 0 || glyph == ' ' || style.hidden;
  const bool last_row = row == rows_ - 1;
  if (blank && Erasable(style) && column + n == columns_) {
    // Blanks to the end of the terminal's row: erase the rest of the line (which never
    // wraps or scrolls, even in the bottom-right cell).
    MoveTo(row, column, text, adapter, out);
    Pen(style, out);
    out += "\x1b[K";
    return column + n;
  }
  if (caps_.eager_wrap && last_row && column + n == columns_) {
    if (n == 1) {
      PutCorner(row, column, text, adapter, out);
      return column + 1;
    }
    --n;  // the corner is written on its own
  }
  if (blank && Erasable(style) && caps_.can_erase_chars && n >= kEraseRunMin) {
    MoveTo(row, column, text, adapter, out);
    Pen(style, out);
    out += "\x1b[";
    AppendNumber(out, n);
    out += 'X';
    return column + n;
  }
  PutCell(row, column, text, adapter, out);
  return column + 1;
}

std::string SizeNotice(int needed_rows, int rows, int columns, int width) {
  const std::string need = std::to_string(pc::kScreenColumns) + "x" + std::to_string(needed_rows);
  const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
  // The longest wording that fits the row, so that a narrow terminal still reads whole words.
  const std::string wordings[] = {
      " Please make the terminal at least " + need + " (it is " + size + ") ",
      " Make the terminal at least " + need + " (it is " + size + ") ",
      " Needs " + need + ", is " + size + " ",
      " Needs " + need + " ",
      need,
  };
  std::string notice = wordings[std::size(wordings) - 1];
  for (const std::string& wording : wordings) {
    if (std::cmp_less_equal(wording.size(), width)) {
      notice = wording;
      break;
    }
  }
  notice.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return notice;
}

void ScreenWriter::DrawNotice(int needed_rows, std::string& out) {
  // On a terminal that wraps at once, the bottom-right cell stays unwritten.
  const std::string notice =
      SizeNotice(needed_rows, rows_, columns_, columns_ - (caps_.eager_wrap ? 1 : 0));
  caps_.AppendCursorMove(out, rows_ - 1, 0);
  out += "\x1b[0;7m";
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
    if (cursor_on_ != false) out += caps_.hide_cursor;
    cursor_on_ = false;
    return;
  }
  if (caps_.cursor_shape && cursor_underline_ != cursor.underline) {
    out += cursor.underline ? "\x1b[3 q" : "\x1b[1 q";  // blinking, as the PC's cursor
    cursor_underline_ = cursor.underline;
    shape_changed_ = true;
  }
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
  if (first < 0 || last - first < 2) return;
  const auto matching = [&](int r, int shown_row) {
    int n = 0;
    for (size_t i = 0; i < kRowBytes; i += 2) {
      n += row_of(text, r)[i] == row_of(shown_, shown_row)[i] &&
           row_of(text, r)[i + 1] == row_of(shown_, shown_row)[i + 1];
    }
    return n;
  };
  int in_place = 0, moved_up = 0, moved_down = 0;
  for (int r = first; r <= last; ++r) {
    in_place += matching(r, r);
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
  caps_.AppendCursorMove(out, up ? last : first, 0);
  out += up ? "\x1b"
              "D"
            : "\x1b"
              "M";
  out += "\x1b[r";
  at_row_ = at_column_ = -1;
  if (up) {
    std::memmove(shown_.data() + static_cast<size_t>(first) * kRowBytes, row_of(shown_, first + 1),
                 static_cast<size_t>(last - first) * kRowBytes);
  } else {
    std::memmove(shown_.data() + static_cast<size_t>(first + 1) * kRowBytes, row_of(shown_, first),
                 static_cast<size_t>(last - first) * kRowBytes);
  }
  repaint[static_cast<size_t>(up ? last : first)] = true;
}

bool ScreenWriter::Clear(const Text& text, pc::Adapter adapter, std::string& out) {
  pen_.reset();
  acs_shown_.reset();
  at_row_ = at_column_ = 0;
  // With background-colour erase the clear paints the most common blank cell, which then
  // needs no writing. A terminal larger than the screen is cleared in a colour with black
  // behind it, as the area outside the screen must be.
  std::array<int, 256> blanks{};
  if (caps_.erase_in_colour) {
    for (int r = 0; r < VisibleRows(); ++r) {
      for (int c = 0; c < VisibleColumns(); ++c) {
        const size_t at = pc::CellOffset(r, c);
        if (text[at] == ' ' || text[at] == 0) ++blanks[text[at + 1]];
      }
    }
  }
  const bool larger = rows_ > pc::kScreenRows || columns_ > pc::kScreenColumns;
  int best = -1;
  for (int attr = 0; attr < 256; ++attr) {
    const Style style = StyleOf(static_cast<uint8_t>(attr), adapter, caps_.depth);
    if (blanks[static_cast<size_t>(attr)] == 0 || !Erasable(style) || style.hidden) continue;
    if (larger && (style.bg != 0 || caps_.depth == ColourDepth::kNone)) continue;
    if (best < 0 || blanks[static_cast<size_t>(attr)] > blanks[static_cast<size_t>(best)]) {
      best = attr;
    }
  }
  if (best < 0) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    return false;
  }
  Pen(StyleOf(static_cast<uint8_t>(best), adapter, caps_.depth), out);
  out += "\x1b[H\x1b[2J";
  for (size_t i = 0; i < shown_.size(); i += 2) {
    shown_[i] = ' ';
    shown_[i + 1] = static_cast<uint8_t>(best);
  }
  return true;
}

void ScreenWriter::Render(const pc::Memory& memory, std::string& out) {
  const auto text_span = memory.ActiveText();
  const pc::Adapter adapter = memory.ActiveAdapter();
  Cursor cursor;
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
  const int needed_rows = notice ? NeededRows(text, adapter, cursor) : 0;
  const bool full =
      !valid_ || adapter != shown_adapter_ || notice != notice_ || needed_rows != notice_rows_;
  notice_ = notice;
  notice_rows_ = needed_rows;
  bool everything = false;  // every cell must be written
  bool cleared = false;     // the terminal shows the cleared screen recorded in shown_
  if (full) {
    cleared = Clear(text, adapter, out);
    everything = !cleared;
    if (notice_) DrawNotice(needed_rows, out);
  }
  std::array<bool, pc::kScreenRows> repaint{};
  if (!full && !small() && caps_.scroll_region) ScrollIfCheaper(text, repaint, out);
  const int rows = VisibleRows();
  const int columns = VisibleColumns();
  const auto differs = [&](int r, int c) {
    const size_t at = pc::CellOffset(r, c);
    // A NUL shows as a blank: the cleared screen's blanks are NULs to the terminal.
    const bool same_glyph = text[at] == shown_[at] || ((text[at] == 0 || text[at] == ' ') &&
                                                       (shown_[at] == 0 || shown_[at] == ' '));
    return everything || repaint[static_cast<size_t>(r)] || !same_glyph ||
           text[at + 1] != shown_[at + 1];
  };
  // After a clear, the cells are written colour by colour: a cursor move costs less than
  // changing colours back and forth, the more so with colours by value.
  std::vector<int> passes = {-1};  // -1: every colour at once, row by row
  if (cleared) {
    passes.clear();
    std::array<bool, 256> seen{};
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const uint8_t attr = text[pc::CellOffset(r, c) + 1];
        if (!seen[attr] && differs(r, c)) {
          seen[attr] = true;
          passes.push_back(attr);
        }
      }
    }
  }
  for (const int pass : passes) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns;) {
        if ((pass >= 0 && text[pc::CellOffset(r, c) + 1] != pass) || !differs(r, c)) {
          ++c;
          continue;
        }
        c = PutRun(r, c, columns, text, adapter, out);
      }
    }
  }
  PlaceCursor(cursor, text, adapter, out);
  shown_ = text;
  shown_adapter_ = adapter;
  shown_cursor_ = cursor;
  valid_ = true;
}

}  // namespace tarnvex::host

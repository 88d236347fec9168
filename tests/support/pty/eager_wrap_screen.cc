// The eager-wrap terminal: a small ANSI screen whose wrap happens as the last column is written.
#include "tests/support/pty/eager_wrap_screen.h"

#include <algorithm>
#include <cstdlib>

#include "host/cp437.h"

using namespace tarnvex;

namespace testing_support {

namespace {

// The DEC special graphics set from 0x60 to 0x7E, as libvterm shows it (slanted less-or-equal
// and greater-or-equal signs).
constexpr char32_t kDecGraphics[31] = {
    U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0', U'\u00B1',
    U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C', U'\u23BA',
    U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534', U'\u252C',
    U'\u2502', U'\u2A7D', U'\u2A7E', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7'};

// The result has at least one element, so Csi can read n[0] unchecked. An empty piece counts as 0:
// "" gives {0}, "5;" gives {5, 0}. On the last piece `end` is npos, and substr cuts the oversized
// length at the end of the string.
std::vector<int> Numbers(const std::string& params) {
  std::vector<int> out;
  size_t start = 0;
  for (;;) {
    const size_t end = params.find(';', start);
    out.push_back(std::atoi(params.substr(start, end - start).c_str()));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

// The range check keeps the index within the 31 entries: 'q' is 0x71, so entry 17, the horizontal
// line U+2500.
char32_t DecGraphic(char c) {
  return c >= 0x60 && c <= 0x7E ? kDecGraphics[c - 0x60] : static_cast<char32_t>(c);
}

EagerWrapScreen::EagerWrapScreen(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<size_t>(rows * columns), U' '),
      bottom_(rows - 1) {}

// Copies from the top row down, so each row is read before it is overwritten; ScrollDown goes the
// other way for the same reason. Rows outside top..bottom stay as they are.
void EagerWrapScreen::ScrollUp(int top, int bottom) {
  for (int r = top; r < bottom; ++r) {
    for (int c = 0; c < columns_; ++c) At(r, c) = At(r + 1, c);
  }
  for (int c = 0; c < columns_; ++c) At(bottom, c) = U' ';
}

void EagerWrapScreen::ScrollDown(int top, int bottom) {
  for (int r = bottom; r > top; --r) {
    for (int c = 0; c < columns_; ++c) At(r, c) = At(r - 1, c);
  }
  for (int c = 0; c < columns_; ++c) At(top, c) = U' ';
}

// Scrolls just when the cursor is on the bottom margin. Below the margins it moves down as far as
// the last row and then stays there. The column is left alone.
void EagerWrapScreen::LineFeed() {
  if (row_ == bottom_) {
    ScrollUp(top_, bottom_);
    ++scrolls_;
  } else if (row_ < rows_ - 1) {
    ++row_;
  }
}

void EagerWrapScreen::Put(char32_t glyph) {
  if (graphics_g0_ || shifted_) glyph = DecGraphic(static_cast<char>(glyph));
  At(row_, column_) = glyph;
  last_ = glyph;
  // On 80 columns, a glyph put at column_ 79 leaves the cursor at column 0 of the next row at
  // once. With autowrap off the cursor stays put, and the next glyph overwrites the last cell.
  if (column_ < columns_ - 1) {
    ++column_;
  } else if (autowrap_) {
    column_ = 0;
    LineFeed();
  }
}

void EagerWrapScreen::Csi(char final, const std::string& params, bool is_private) {
  const std::vector<int> n = Numbers(params);
  const int a = n[0];
  const int b = n.size() > 1 ? n[1] : 0;
  // A missing or zero count means 1 for moves, inserts and deletes. Erasing (J and K) looks at `a`
  // instead, where 0 is a mode of its own.
  const int count = std::max(a, 1);
  switch (final) {
    case 'H':
    case 'f':
      // Parameters are 1-based and the members 0-based: "5;10" gives row_ 4 and column_ 9, and no
      // parameters give the top left corner. Clamping keeps later cell accesses inside the screen.
      row_ = std::clamp(count - 1, 0, rows_ - 1);
      column_ = std::clamp(std::max(b, 1) - 1, 0, columns_ - 1);
      break;
    case 'G':
    case '`':
      column_ = std::clamp(count - 1, 0, columns_ - 1);
      break;
    case 'd':
      row_ = std::clamp(count - 1, 0, rows_ - 1);
      break;
    case 'A':
      row_ = std::max(row_ - count, 0);
      break;
    case 'B':
      row_ = std::min(row_ + count, rows_ - 1);
      break;
    case 'C':
      column_ = std::min(column_ + count, columns_ - 1);
      break;
    case 'D':
      column_ = std::max(column_ - count, 0);
      break;
    case 'J':
      for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < columns_; ++c) {
          // `after` includes the cursor's own cell, so mode 1, which erases up to and including
          // the cursor, has to name that cell separately.
          const bool after = r > row_ || (r == row_ && c >= column_);
          if (a == 2 || (a == 0 && after) || (a == 1 && !after) ||
              (a == 1 && r == row_ && c == column_)) {
            At(r, c) = U' ';
          }
        }
      }
      break;
    case 'K':
      for (int c = 0; c < columns_; ++c) {
        if (a == 2 || (a == 0 && c >= column_) || (a == 1 && c <= column_)) At(row_, c) = U' ';
      }
      break;
    case 'X':
      for (int c = column_; c < std::min(columns_, column_ + count); ++c) At(row_, c) = U' ';
      break;
    case '@':
      // Runs from the right so a cell is read before it is replaced. Inserting 2 at column 10
      // moves column 10 to 12 and blanks 10 and 11; what passes the last column is lost.
      for (int c = columns_ - 1; c >= column_; --c) {
        At(row_, c) = c - count >= column_ ? At(row_, c - count) : U' ';
      }
      break;
    case 'P':
      // Runs from the left, as cells here come from further right; the last `count` cells of the
      // row become blank.
      for (int c = column_; c < columns_; ++c) {
        At(row_, c) = c + count < columns_ ? At(row_, c + count) : U' ';
      }
      break;
    case 'b':
      for (int i = 0; i < count; ++i) Put(last_);
      break;
    case 'r':
      // "5;20" gives top_ 4 and bottom_ 19; a missing second number means the last row. bottom_ is
      // never set above top_, which the scrolling loops count on.
      top_ = std::clamp(count - 1, 0, rows_ - 1);
      bottom_ = std::clamp((b > 0 ? b : rows_) - 1, top_, rows_ - 1);
      row_ = column_ = 0;
      break;
    case 'h':
    case 'l':
      if (is_private) {
        for (int mode : n) {
          if (mode == 7) autowrap_ = final == 'h';
        }
      }
      break;
    default:  // colours, cursor shape and the rest do not move glyphs
      break;
  }
}

// The parser's state lives in members, so a sequence or UTF-8 character split between two calls
// carries on in the next. Bytes inside an escape sequence are used up in the switch; just kText
// falls through to the code below it.
void EagerWrapScreen::Feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kEsc:
        // Set first, so an escape not listed below, such as ESC 7, ends after its one byte and
        // draws nothing.
        state_ = State::kText;
        if (ch == '[') {
          state_ = State::kCsi;
          params_.clear();
        } else if (ch == '(') {
          state_ = State::kCharset;
          params_.clear();
        } else if (ch == ')' || ch == '*' || ch == '+') {
          state_ = State::kCharset;  // other sets are read and dropped
          params_ = "other";
        } else if (ch == ']' || ch == 'P' || ch == '_' || ch == '^') {
          state_ = State::kString;
        } else if (ch == 'D') {
          LineFeed();
        } else if (ch == 'E') {
          column_ = 0;
          LineFeed();
        } else if (ch == 'M') {
          // Reverse index: on the top margin the region moves down instead of the cursor. This
          // does not add to scrolls_.
          if (row_ == top_) {
            ScrollDown(top_, bottom_);
          } else if (row_ > 0) {
            --row_;
          }
        }
        continue;
      case State::kCsi:
        if (byte >= 0x40 && byte <= 0x7E) {
          state_ = State::kText;
          const bool is_private = !params_.empty() && (params_[0] == '?' || params_[0] == '>');
          const std::string numbers = is_private ? params_.substr(1) : params_;
          // Sequences with intermediate bytes are dropped whole, as with the space in "2 q", so
          // their final letter is not taken for another command.
          if (numbers.find_first_not_of("0123456789;") == std::string::npos) {
            Csi(ch, numbers, is_private);
          }
        } else {
          params_ += ch;
        }
        continue;
      case State::kCharset:
        if (params_ != "other") graphics_g0_ = ch == '0';
        params_.clear();
        state_ = State::kText;
        continue;
      case State::kString:
        if (ch == '\a' || ch == '\\') state_ = State::kText;
        continue;
      case State::kText:
        break;
    }
    if (utf8_left_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        utf8_ += ch;
        if (--utf8_left_ == 0) {
          // The lead byte keeps 5, 4 or 3 payload bits by length, and each further byte adds 6.
          // For E2 94 80: 0x2, then 0x94, then 0x2500.
          char32_t cp = static_cast<unsigned char>(utf8_[0]) & (utf8_.size() == 2   ? 0x1F
                                                                : utf8_.size() == 3 ? 0x0F
                                                                                    : 0x07);
          for (size_t i = 1; i < utf8_.size(); ++i) {
            cp = cp << 6 | (static_cast<unsigned char>(utf8_[i]) & 0x3F);
          }
          Put(cp);
        }
        continue;
      }
      utf8_left_ = 0;  // a broken character is dropped
    }
    if (byte >= 0xC0) {
      utf8_.assign(1, ch);
      // How many continuation bytes are still to come.
      utf8_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    } else if (byte == 0x1B) {
      state_ = State::kEsc;
    } else if (ch == '\r') {
      column_ = 0;
    } else if (ch == '\n' || ch == '\v' || ch == '\f') {
      LineFeed();
    } else if (ch == '\b') {
      column_ = std::max(column_ - 1, 0);
    } else if (byte == 0x0E) {
      shifted_ = true;
    } else if (byte == 0x0F) {
      shifted_ = false;
    } else if (byte >= 0x20 && byte != 0x7F && byte < 0x80) {
      // Other control bytes, DEL and stray continuation bytes match no branch and are skipped.
      Put(byte);
    }
  }
}

std::string EagerWrapScreen::Row(int row) const {
  std::string out;
  for (int c = 0; c < columns_; ++c) {
    host::AppendCodePoint(out, cells_[static_cast<size_t>((row - 1) * columns_ + c)]);
  }
  return out;
}

}  // namespace testing_support

// The scrolling text pager with its scroll thumb, and the region scroll under it.
#include "scrnutil/pager.h"

#include <array>
#include <cmath>

#include "biosutil/interrupt/interrupt.h"
#include "pc/keys.h"
#include "runtime/console.h"
#include "scrnutil/print.h"
#include "scrnutil/scroll_bar.h"
#include "scrnutil/window.h"

namespace scrnutil {

namespace {

// Shows an array of text lines in a boxed window, paged by keys or scrolled by itself. TextPager
// fits the window to the text and builds a Pager, whose constructor paints the frame and the first
// page, then runs Interactive or Automatic. Both work by moving first_, the line at the top of the
// window, between 1 and last_. Page moves repaint every row, while single-line moves scroll the
// region and print just the uncovered row. ScrollRegion does that scroll through the video BIOS
// and serves the list chooser too.
class Pager {
 public:
  Pager(int top, int left, int text_fg, int frame_fg, int bg, int style, int count, int visible,
        int width, const std::vector<std::string>& lines, std::string_view title)
      : top_(top),
        left_(left),
        text_fg_(text_fg),
        bg_(bg),
        count_(count),
        visible_(visible),
        width_(width),
        lines_(lines),
        bottom_(top + visible + 1),
        right_(left + width + 3),
        last_(count - visible + 1) {
    DrawBox(top_, left_, bottom_, right_, style, frame_fg, bg_, title);
    DrawDivider(top_, right_ - 2, bottom_, right_ - 2, ScrollDividerStyle(style), frame_fg, bg_);
    ShowPage();
  }

  void Interactive() {
    for (;;) {
      const std::string key = WaitKey();
      if (pc::LastKeyCode(key) == pc::ctl::kEsc) return;
      if (key.size() != 2) {
        ErrorBeep();
        continue;
      }
      switch (pc::LastKeyCode(key)) {
        case pc::scan::kDown:
          if (first_ == last_) {
            ErrorBeep();
          } else {
            LineDown();
          }
          break;
        case pc::scan::kUp:
          if (first_ < 2) {
            ErrorBeep();
          } else {
            LineUp();
          }
          break;
        case pc::scan::kHome:
          if (first_ == 1) {
            ErrorBeep();
          } else {
            first_ = 1;
            ShowPage();
          }
          break;
        case pc::scan::kEnd:
          if (first_ == last_) {
            ErrorBeep();
          } else {
            first_ = last_;
            ShowPage();
          }
          break;
        case pc::scan::kPgUp:
          first_ -= visible_;
          if (first_ < 1) {
            first_ = 1;
            ErrorBeep();
          }
          ShowPage();
          break;
        case pc::scan::kPgDn:
          first_ += visible_;
          if (first_ > last_) {
            first_ = last_;
            ErrorBeep();
          }
          ShowPage();
          break;
        default:
          ErrorBeep();
      }
    }
  }

  void Automatic(int mode) {
    std::string remembered;
    for (;;) {
      WaitSeconds(1);
      // The end is tested before the remembered key, so a space read just after the last line
      // appeared does not pause.
      if (first_ == last_) {
        ErrorBeep();
        if (mode == 2) {
          WaitSeconds(2);
        } else {
          WaitKey();
        }
        return;
      }
      if (remembered == " ") Pause();
      LineDown();
      // A key read here takes effect on the next round, after the one-second wait: a space then
      // pauses before another line moves.
      remembered = runtime::ReadKey();
    }
  }

 private:
  // Line n of the text, padded with blanks and cut to the text area's width. Lines the array
  // does not hold show as blank rows.
  std::string RowText(int n) const {
    std::string row;
    if (n >= 1 && static_cast<size_t>(n) < lines_.size()) row = lines_[static_cast<size_t>(n)];
    // A negative width would turn into a huge size_t, so it counts as 0.
    const auto width = static_cast<size_t>(width_ > 0 ? width_ : 0);
    row.resize(width, ' ');
    return row;
  }

  void ShowPage() {
    if (first_ < 1) first_ = 1;
    if (first_ > last_) first_ = last_;
    for (int i = 1; i <= visible_; ++i) {
      PrintAt(top_ + i, left_ + 1, text_fg_, bg_, RowText(first_ + i - 1));
    }
    UpdateThumb();
  }

  void LineDown() {
    // The callers have already checked that first_ is below last_; this method does not.
    ++first_;
    ScrollRegion(top_ + 1, left_ + 1, bottom_ - 1, right_ - 3, 1, 1, "");
    // The uncovered row is printed here because RowText cuts it to the window, while ScrollRegion
    // prints its text as given.
    PrintAt(bottom_ - 1, left_ + 1, text_fg_, bg_, RowText(first_ + visible_ - 1));
    UpdateThumb();
  }

  void LineUp() {
    --first_;
    ScrollRegion(top_ + 1, left_ + 1, bottom_ - 1, right_ - 3, 1, -1, "");
    PrintAt(top_ + 1, left_ + 1, text_fg_, bg_, RowText(first_));
    UpdateThumb();
  }

  // The thumb stands in row 1 whenever line 1 heads the window or the whole text fits;
  // otherwise its row follows the share of the text above the window. A window without a
  // text row gets no thumb.
  int ThumbRow() const {
    int row = 1;
    if (count_ > visible_ && first_ > 1 && visible_ > 0) {
      const float ratio = static_cast<float>(count_ - visible_) / static_cast<float>(visible_);
      row = static_cast<int>(std::floor(static_cast<float>(first_) / ratio + 0.5f));
    }
    if (row < 1) row = 1;
    if (row > visible_) row = visible_;
    return row > 0 ? row : 0;
  }

  void UpdateThumb() {
    if (thumb_row_ != 0) PrintAt(top_ + thumb_row_, right_ - 1, text_fg_, bg_, " ");
    if (first_ == 1 && count_ == 1) {
      glyph_ = 0;
    } else if (first_ == 1 && count_ > 1) {
      glyph_ = 1;
    } else if (first_ > 1 && first_ < last_) {
      glyph_ = 2;
    } else if (first_ > 1 && first_ == last_) {
      glyph_ = 3;
    }
    thumb_row_ = ThumbRow();
    DrawThumb(text_fg_);
  }

  void DrawThumb(int fg) {
    if (thumb_row_ == 0) return;
    PrintAt(top_ + thumb_row_, right_ - 1, fg, bg_, std::string(1, kThumbGlyphs[glyph_]));
  }

  // Holds the run until the space bar comes again, the thumb cycling through the colours.
  void Pause() {
    // The step runs from 1 to 15 and back to 1, leaving out 0. The text colour returns with the
    // UpdateThumb of the next LineDown.
    for (int colour = 1;; colour = colour % 15 + 1) {
      DrawThumb(colour);
      if (runtime::ReadKey() == " ") return;
    }
  }

  const int top_, left_, text_fg_, bg_, count_, visible_, width_;
  const std::vector<std::string>& lines_;
  const int bottom_, right_, last_;
  int first_ = 1;
  int thumb_row_ = 0;
  size_t glyph_ = 0;
};

}  // namespace

void TextPager(int top, int left, int text_fg, int frame_fg, int bg, int style, int count,
               int16_t& visible, int width, const std::vector<std::string>& lines,
               std::string_view title, int mode) {
  // Keeps last_ at 1 or more: 4 lines in a 10-row window shrink it to 4 rows, and last_ is 4 - 4 +
  // 1 = 1.
  if (count < visible) visible = static_cast<int16_t>(count);
  Pager pager(top, left, text_fg, frame_fg, bg, style, count, visible, width, lines, title);
  if (mode == 1 || mode == 2) {
    pager.Automatic(mode);
  } else {
    pager.Interactive();
  }
}

void ScrollRegion(int row1, int column1, int row2, int column2, int lines, int direction,
                  std::string_view text) {
  if (direction != 1 && direction != -1) return;
  // Read before the interrupt moves the cells, so the uncovered rows and the new text take the
  // colours the region had at its top left.
  const int fill = runtime::ScreenCell(row1 - 1, column1 - 1, 1);
  const auto byte = [](int value) { return static_cast<uint16_t>(value & 0xFF); };
  const auto word = [](uint16_t high, uint16_t low) {
    return static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
  };
  biosutil::RegisterSet regs;
  // Interrupt 10h scrolls up with function 06h and down with 07h, the line count in AL; up by one
  // line is 0x0601.
  regs.ax = word(direction == 1 ? 0x06 : 0x07, byte(lines));
  regs.bx = word(byte(fill), 0);
  // The BIOS counts from 0, with the row in the high byte: row 5, column 3 becomes 0x0402.
  regs.cx = word(byte(row1 - 1), byte(column1 - 1));
  regs.dx = word(byte(row2 - 1), byte(column2 - 1));
  int16_t number = 0x10;
  biosutil::CallInterrupt(number, regs, regs);
  // Scrolling up uncovers the bottom row, scrolling down the top one.
  FastPrint(text, direction == 1 ? row2 : row1, column1, fill);
}

}  // namespace scrnutil

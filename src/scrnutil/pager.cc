// The scrolling text pager with its scroll thumb, and the region scroll under it.
#include <cmath>

#include <tarnvex/biosutil/interrupt.h>
#include <tarnvex/pc/keys.h>
#include <tarnvex/runtime/console.h>
#include <tarnvex/scrnutil/pager.h>
#include <tarnvex/scrnutil/print.h>
#include <tarnvex/scrnutil/window.h>

#include "scrnutil/scroll_bar.h"

namespace tarnvex::scrnutil {

namespace {

class Pager final : public ScrollList {
 public:
  Pager(int top, int left, int text_fg, int frame_fg, int bg, int style, int count, int visible,
        int width, const std::vector<std::string>& lines, std::string_view title)
      : ScrollList(top, left, left + width + 3, style, frame_fg, bg, text_fg, count, visible,
                   title),
        text_fg_(text_fg),
        width_(width),
        lines_(lines) {
    ShowPage();
  }

  void Interactive() {
    for (;;) {
      const std::string key = WaitKey();
      if (pc::LastKeyCode(key) == pc::ctl::kEsc) return;
      Move(key);
    }
  }

  void Automatic(int mode) {
    std::string remembered;
    for (;;) {
      WaitSeconds(1);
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
      StepDown();
      remembered = runtime::ReadKey();
    }
  }

 private:
  // The view's place is its first line.
  int Position() const override { return first_; }
  int FinalPosition() const override { return last_; }

  // Line n of the text, padded with blanks and cut to the text area's width. Lines the array
  // does not hold show as blank rows.
  std::string RowText(int n) const override {
    std::string row;
    if (n >= 1 && static_cast<size_t>(n) < lines_.size()) row = lines_[static_cast<size_t>(n)];
    const auto width = static_cast<size_t>(width_ > 0 ? width_ : 0);
    row.resize(width, ' ');
    return row;
  }

  void ShowPage() {
    if (first_ < 1) first_ = 1;
    if (first_ > last_) first_ = last_;
    PrintRows(text_fg_);
    UpdateThumb();
  }

  void StepDown() override {
    ++first_;
    ScrollRows(1, "");
    auto column = static_cast<int16_t>(left_ + 1);
    PrintAt(bottom_ - 1, column, text_fg_, bg_, RowText(first_ + visible_ - 1));
    UpdateThumb();
  }

  void StepUp() override {
    --first_;
    ScrollRows(-1, "");
    auto column = static_cast<int16_t>(left_ + 1);
    PrintAt(top_ + 1, column, text_fg_, bg_, RowText(first_));
    UpdateThumb();
  }

  void Home() override {
    first_ = 1;
    ShowPage();
  }
  void End() override {
    first_ = last_;
    ShowPage();
  }
  void Paged() override { ShowPage(); }

  // The thumb stands in row 1 whenever line 1 heads the window or the whole text fits;
  // otherwise its row follows the share of the text above the window. A window without a
  // text row gets no thumb.
  int ThumbRow() const override {
    int row = 1;
    if (count_ > visible_ && first_ > 1 && visible_ > 0) {
      const float ratio = static_cast<float>(count_ - visible_) / static_cast<float>(visible_);
      row = static_cast<int>(std::floor(static_cast<float>(first_) / ratio + 0.5f));
    }
    if (row < 1) row = 1;
    if (row > visible_) row = visible_;
    return row > 0 ? row : 0;
  }

  // Holds the run until the space bar comes again, the thumb cycling through the colours.
  void Pause() {
    for (int colour = 1;; colour = colour % 15 + 1) {
      DrawThumb(colour);
      if (runtime::ReadKey() == " ") return;
    }
  }

  const int text_fg_, width_;
  const std::vector<std::string>& lines_;
};

}  // namespace

void TextPager(int top, int left, int text_fg, int frame_fg, int bg, int style, int count,
               int16_t& visible, int width, const std::vector<std::string>& lines,
               std::string_view title, int mode) {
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
  const int fill = runtime::ScreenCell(row1 - 1, column1 - 1, 1);
  biosutil::RegisterSet regs;
  regs.ax = biosutil::RegisterField(direction == 1 ? 0x06 : 0x07, lines);
  regs.bx = biosutil::RegisterField(fill, 0);
  regs.cx = biosutil::RegisterField(row1 - 1, column1 - 1);
  regs.dx = biosutil::RegisterField(row2 - 1, column2 - 1);
  int16_t number = 0x10;
  biosutil::CallInterrupt(number, regs, regs);
  FastPrint(text, direction == 1 ? row2 : row1, column1, fill);
}

}  // namespace tarnvex::scrnutil

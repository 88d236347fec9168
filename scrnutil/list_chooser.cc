// The list chooser: rows with marks, the bar, the thumb, scrolling and paging keys.
#include "scrnutil/list_chooser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pc/keys.h"
#include "runtime/console.h"
#include "runtime/screen.h"
#include "scrnutil/pager.h"
#include "scrnutil/print.h"
#include "scrnutil/scroll_bar.h"
#include "scrnutil/window.h"

namespace scrnutil {

namespace {

// Lets the user pick one item from a boxed, scrolling list and, when asked, mark items on the way.
// ListChooser settles the count, the window height and the mark string, then builds a Chooser,
// whose constructor paints the box and the first page. Choose reads keys until Enter and hands the
// two-character ones to Move. Moves leave current_ equal to first_ + bar_row_ - 1, and the
// painting methods rely on it. The mark string is the caller's own and is changed in place.
constexpr int kBar = 112;  // black on light grey

class Chooser {
 public:
  Chooser(int top, int left, int item_fg, int frame_fg, int bg, int style, int count, int visible,
          int width, const std::vector<std::string>& items, std::string_view title,
          std::string& marks)
      : top_(top),
        left_(left),
        item_fg_(item_fg),
        frame_fg_(frame_fg),
        bg_(bg),
        count_(count),
        visible_(visible),
        width_(width),
        items_(items),
        marks_(marks),
        bottom_(top + visible + 1),
        right_(left + width + 5) {
    DrawBox(top_, left_, bottom_, right_, style, frame_fg_, bg_, title);
    DrawDivider(top_, right_ - 2, bottom_, right_ - 2, ScrollDividerStyle(style), frame_fg_, bg_);
    ShowPage();
  }

  // Runs the keys until Enter and gives the current item.
  int Choose(bool marking) {
    for (;;) {
      const std::string key = WaitKey();
      const int code = pc::LastKeyCode(key);
      if (code == pc::ctl::kSpace && marking) {
        // Items count from 1 but marks from 0, so item 3 toggles marks_[2].
        char& mark = marks_[static_cast<size_t>(current_ - 1)];
        mark = mark == '1' ? '0' : '1';
        ShowPage();
        continue;
      }
      if (code == pc::ctl::kEnter) return current_;
      if (key.size() != 2) {
        ErrorBeep();
        continue;
      }
      Move(code);
    }
  }

 private:
  void Move(int scan) {
    switch (scan) {
      case pc::scan::kDown:
        if (current_ == count_) break;
        // Unmark repaints the row that current_ and bar_row_ name, so it must run before either
        // changes.
        Unmark();
        ++current_;
        if (++bar_row_ == visible_ + 1) {
          bar_row_ = visible_;
          ++first_;
          // The scroll prints the bare item without its mark columns; DrawBar then repaints the
          // whole row over it.
          ScrollRegion(top_ + 1, left_ + 1, bottom_ - 1, right_ - 3, 1, 1, Item(current_));
        }
        DrawBar();
        UpdateThumb();
        return;
      case pc::scan::kUp:
        if (current_ == 1) break;
        // The scroll below also depends on this: ScrollRegion takes its fill colour from the
        // region's top left cell, which would still have the bar's colours when the bar stands in
        // the top row.
        Unmark();
        --current_;
        if (--bar_row_ == 0) {
          bar_row_ = 1;
          --first_;
          ScrollRegion(top_ + 1, left_ + 1, bottom_ - 1, right_ - 3, 1, -1, Item(current_));
        }
        DrawBar();
        UpdateThumb();
        return;
      case pc::scan::kHome:
        if (current_ == 1) break;
        current_ = bar_row_ = first_ = 1;
        ShowPage();
        return;
      case pc::scan::kEnd:
        if (current_ == count_) break;
        current_ = count_;
        if (count_ > visible_) {
          bar_row_ = visible_;
          first_ = count_ - visible_ + 1;
        } else {
          bar_row_ = count_;
          first_ = 1;
        }
        ShowPage();
        return;
      case pc::scan::kPgUp:
        first_ -= visible_;
        if (first_ < 1) {
          first_ = 1;
          ErrorBeep();
        }
        current_ = first_ + bar_row_ - 1;
        ShowPage();
        return;
      case pc::scan::kPgDn:
        // The bar keeps its row while the page moves under it. With 25 items, 10 rows, first_ at
        // 11 and the bar in row 4, first_ goes to 21, is held at 16 with a beep, and item 19
        // becomes current.
        first_ += visible_;
        if (first_ > count_ - visible_ + 1) {
          first_ = count_ - visible_ + 1;
          ErrorBeep();
        }
        current_ = first_ + bar_row_ - 1;
        ShowPage();
        return;
      default:
        break;
    }
    // Reached by break, for an unknown key or a move with nowhere to go; the cases that moved have
    // returned.
    ErrorBeep();
  }

  // Items count from 1, so element 0 is never shown. A number the array does not hold gives empty
  // text, which lets a count larger than the array show blank rows.
  std::string_view Item(int i) const {
    if (i < 1 || static_cast<size_t>(i) >= items_.size()) return {};
    return items_[static_cast<size_t>(i)];
  }

  // Mark column, item, blanks up to the width, mark column; a long item is not cut.
  std::string RowText(int i) const {
    const bool marked = marks_[static_cast<size_t>(i - 1)] == '1';
    const std::string_view item = Item(i);
    std::string row(1, marked ? '>' : ' ');
    row += item;
    const int pad = width_ - static_cast<int>(item.size());
    if (pad > 0) row.append(static_cast<size_t>(pad), ' ');
    row += marked ? '<' : ' ';
    return row;
  }

  void ShowPage() {
    for (int i = 1; i <= visible_; ++i) {
      PrintAt(top_ + i, left_ + 1, item_fg_, bg_, RowText(first_ + i - 1));
    }
    DrawBar();
    UpdateThumb();
  }

  void DrawBar() { FastPrint(RowText(current_), top_ + bar_row_, left_ + 1, kBar); }
  void Unmark() {
    FastPrint(RowText(current_), top_ + bar_row_, left_ + 1, runtime::CellAttribute(item_fg_, bg_));
  }

  // Row 1 while the first item is current; otherwise the current item's share of the list,
  // kept inside the window.
  int ThumbRow() const {
    if (count_ == 1 || (current_ == 1 && first_ == 1)) return 1;
    // With 50 items in 10 rows, each row stands for 5 items; item 23 gives 4.6, rounded to row 5.
    const float per_row = static_cast<float>(count_) / static_cast<float>(visible_);
    const int row = static_cast<int>(std::floor(static_cast<float>(current_) / per_row + 0.5f));
    if (row < 1) return 1;
    return row > visible_ ? visible_ : row;
  }

  void UpdateThumb() {
    // Row 0 means no thumb is drawn yet; otherwise the old one is blanked before thumb_row_
    // changes.
    if (thumb_row_ != 0) PrintAt(top_ + thumb_row_, right_ - 1, frame_fg_, bg_, " ");
    size_t glyph = 0;
    if (current_ == 1) {
      glyph = count_ == 1 ? 0 : 1;
    } else {
      glyph = current_ < count_ ? 2 : 3;
    }
    thumb_row_ = ThumbRow();
    PrintAt(top_ + thumb_row_, right_ - 1, frame_fg_, bg_, std::string(1, kThumbGlyphs[glyph]));
  }

  const int top_, left_, item_fg_, frame_fg_, bg_, count_, visible_, width_;
  const std::vector<std::string>& items_;
  std::string& marks_;
  const int bottom_, right_;
  int current_ = 1, bar_row_ = 1, first_ = 1, thumb_row_ = 0;
};

}  // namespace

void ListChooser(int top, int left, int item_fg, int frame_fg, int bg, int style, int count,
                 int16_t& visible, int width, const std::vector<std::string>& items,
                 std::string_view title, int16_t& choice, std::string& marks) {
  // The string brings the request in and takes the marks out, so it is read before it is
  // overwritten.
  const bool marking = marks == "Y" || marks == "y";
  if (count <= 0) {
    marks.clear();
    choice = 0;
    return;
  }
  // The choice is a 16-bit word: items past the largest number it holds cannot be chosen.
  count = std::min(count, static_cast<int>(INT16_MAX));
  // The Chooser constructor already looks up a mark for each row it paints, so the string must be
  // filled first.
  marks.assign(static_cast<size_t>(count), '0');
  if (count < visible) visible = static_cast<int16_t>(count);
  Chooser chooser(top, left, item_fg, frame_fg, bg, style, count, visible, width, items, title,
                  marks);
  choice = static_cast<int16_t>(chooser.Choose(marking));
}

}  // namespace scrnutil

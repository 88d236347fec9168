// The list chooser: rows with marks, the bar, the thumb, scrolling and paging keys.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <tarnvex/pc/keys.h>
#include <tarnvex/scrnutil/list_chooser.h>
#include <tarnvex/scrnutil/print.h>
#include <tarnvex/scrnutil/window.h>

#include "runtime/screen.h"
#include "scrnutil/scroll_bar.h"

namespace tarnvex::scrnutil {

namespace {

constexpr int kBar = 112;  // black on light grey

class Chooser final : public ScrollList {
 public:
  Chooser(int top, int left, int item_fg, int frame_fg, int bg, int style, int count, int visible,
          int width, const std::vector<std::string>& items, std::string_view title,
          std::string& marks)
      : ScrollList(top, left, left + width + 5, style, frame_fg, bg, frame_fg, count, visible,
                   title),
        item_fg_(item_fg),
        width_(width),
        items_(items),
        marks_(marks) {
    ShowPage();
  }

  // Runs the keys until Enter and gives the current item.
  int Choose(bool marking) {
    for (;;) {
      const std::string key = WaitKey();
      const int code = pc::LastKeyCode(key);
      if (code == pc::ctl::kSpace && marking) {
        char& mark = marks_[static_cast<size_t>(current_ - 1)];
        mark = mark == '1' ? '0' : '1';
        ShowPage();
        continue;
      }
      if (code == pc::ctl::kEnter) return current_;
      Move(key);
    }
  }

 private:
  int Position() const override { return current_; }
  int FinalPosition() const override { return count_; }

  void StepDown() override {
    Unmark();
    ++current_;
    if (++bar_row_ == visible_ + 1) {
      bar_row_ = visible_;
      ++first_;
      ScrollRows(1, Item(current_));
    }
    DrawBar();
    UpdateThumb();
  }

  void StepUp() override {
    Unmark();
    --current_;
    if (--bar_row_ == 0) {
      bar_row_ = 1;
      --first_;
      ScrollRows(-1, Item(current_));
    }
    DrawBar();
    UpdateThumb();
  }

  void Home() override {
    current_ = bar_row_ = first_ = 1;
    ShowPage();
  }

  // The last page, with the bar on its last row.
  void End() override {
    current_ = count_;
    first_ = last_;
    bar_row_ = current_ - first_ + 1;
    ShowPage();
  }

  // The bar keeps its row; the item under it is the one the new page puts there.
  void Paged() override {
    current_ = first_ + bar_row_ - 1;
    ShowPage();
  }

  std::string_view Item(int i) const {
    if (i < 1 || static_cast<size_t>(i) >= items_.size()) return {};
    return items_[static_cast<size_t>(i)];
  }

  // Mark column, item, blanks up to the width, mark column; a long item is not cut.
  std::string RowText(int i) const override {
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
    PrintRows(item_fg_);
    DrawBar();
    UpdateThumb();
  }

  void DrawBar() { FastPrint(RowText(current_), top_ + bar_row_, left_ + 1, kBar); }
  void Unmark() {
    FastPrint(RowText(current_), top_ + bar_row_, left_ + 1, runtime::CellAttribute(item_fg_, bg_));
  }

  // Row 1 while the first item is current; otherwise the current item's share of the list,
  // kept inside the window.
  int ThumbRow() const override {
    if (count_ == 1 || (current_ == 1 && first_ == 1)) return 1;
    const float per_row = static_cast<float>(count_) / static_cast<float>(visible_);
    const int row = static_cast<int>(std::floor(static_cast<float>(current_) / per_row + 0.5f));
    if (row < 1) return 1;
    return row > visible_ ? visible_ : row;
  }

  const int item_fg_, width_;
  const std::vector<std::string>& items_;
  std::string& marks_;
  int current_ = 1, bar_row_ = 1;
};

}  // namespace

void ListChooser(int top, int left, int item_fg, int frame_fg, int bg, int style, int count,
                 int16_t& visible, int width, const std::vector<std::string>& items,
                 std::string_view title, int16_t& choice, std::string& marks) {
  const bool marking = marks == "Y" || marks == "y";
  if (count <= 0) {
    marks.clear();
    choice = 0;
    return;
  }
  // The choice is a 16-bit word: items past the largest number it holds cannot be chosen.
  count = std::min(count, static_cast<int>(INT16_MAX));
  marks.assign(static_cast<size_t>(count), '0');
  if (count < visible) visible = static_cast<int16_t>(count);
  // A window needs a row: fewer would put the bar and the page moves outside the list.
  if (visible < 1) visible = 1;
  Chooser chooser(top, left, item_fg, frame_fg, bg, style, count, visible, width, items, title,
                  marks);
  choice = static_cast<int16_t>(chooser.Choose(marking));
}

}  // namespace tarnvex::scrnutil

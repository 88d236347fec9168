// What the pager and the list chooser share: the window of rows with its divider and scroll
// bar, the thumb, the line scroll, and the keys that move through the list.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tarnvex::scrnutil {

// The vertical divider style whose ends join the top and bottom lines of a frame style; 0 (no
// divider) for a style without a frame set.
constexpr int ScrollDividerStyle(int frame_style) {
  switch (frame_style) {
    case 1:
    case 5:
      return 5;
    case 2:
    case 6:
      return 7;
    case 3:
    case 7:
      return 6;
    case 4:
    case 8:
      return 8;
    default:
      return 0;
  }
}

// Scroll thumb glyphs: nowhere to go (bullet); down; up and down; up.
inline constexpr std::array<char, 4> kThumbGlyphs = {8, 25, 18, 24};

// A framed window showing `visible` rows of a list of `count` entries from entry first_ on:
// rows top + 1 to top + visible from column left + 1, the divider in column right - 2, the
// scroll bar in right - 1. The list has a current place, 1 to FinalPosition(): the pager's is
// its first line shown, the chooser's the item under its bar. The thumb's glyph tells where
// that place stands; its row is each list's own.
class ScrollList {
 public:
  ScrollList(const ScrollList&) = delete;
  ScrollList& operator=(const ScrollList&) = delete;

 protected:
  // Draws the frame (with `title`) and the divider; the derived list then shows its page.
  ScrollList(int top, int left, int right, int style, int frame_fg, int bg, int thumb_fg, int count,
             int visible, std::string_view title);
  ~ScrollList() = default;

  // Acts on a key that moves through the list: Down and Up one place, Home and End to the
  // first and last, PgUp and PgDn the view by a page (cut short at either end with
  // ErrorBeep). A move that cannot be made, and any key that is not one of these extended
  // keys, sounds ErrorBeep.
  void Move(const std::string& key);

  // Prints every row of the window (RowText of first_ to first_ + visible_ - 1) in fg on bg_.
  void PrintRows(int fg) const;
  // Moves the window's rows by one line (1 up, -1 down), `text` written into the vacated one.
  void ScrollRows(int direction, std::string_view text) const;
  // Erases the thumb where it was and draws it where the current place now puts it.
  void UpdateThumb();
  // Draws the thumb where it stands, in fg; nothing while it has no row.
  void DrawThumb(int fg) const;

  const int top_, left_, bottom_, right_, bg_, thumb_fg_, count_, visible_;
  const int last_;  // the largest first_ a page reaches: count - visible + 1
  int first_ = 1;

 private:
  virtual int Position() const = 0;
  virtual int FinalPosition() const = 0;
  // The scroll-bar row (1 to visible) of the thumb for the current place; 0 for none.
  virtual int ThumbRow() const = 0;
  virtual std::string RowText(int entry) const = 0;

  // The moves Move has found possible: one place on or back, to the first or last place,
  // and the new view after a page (first_ already moved).
  virtual void StepDown() = 0;
  virtual void StepUp() = 0;
  virtual void Home() = 0;
  virtual void End() = 0;
  virtual void Paged() = 0;

  int thumb_row_ = 0;
  size_t glyph_ = 0;
};

}  // namespace tarnvex::scrnutil

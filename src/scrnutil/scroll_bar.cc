// The scrolling list under the pager and the list chooser: frame, thumb, line scroll, moves.
#include "scrnutil/scroll_bar.h"

#include <tarnvex/pc/keys.h>
#include <tarnvex/scrnutil/pager.h>
#include <tarnvex/scrnutil/print.h>
#include <tarnvex/scrnutil/window.h>

namespace tarnvex::scrnutil {

// Draws a scrolling list's window and turns keys into moves over it. Move tests the limits and
// calls the derived list's hooks, which repaint through PrintRows or ScrollRows and then
// UpdateThumb. The constructor leaves rows and thumb undrawn, since the derived hooks cannot be
// called yet.
ScrollList::ScrollList(int top, int left, int right, int style, int frame_fg, int bg, int thumb_fg,
                       int count, int visible, std::string_view title)
    : top_(top),
      left_(left),
      bottom_(top + visible + 1),
      right_(right),
      bg_(bg),
      thumb_fg_(thumb_fg),
      count_(count),
      visible_(visible),
      last_(count - visible + 1) {
  DrawBox(top_, left_, bottom_, right_, style, frame_fg, bg_, title);
  DrawDivider(top_, right_ - 2, bottom_, right_ - 2, ScrollDividerStyle(style), frame_fg, bg_);
}

void ScrollList::Move(const std::string& key) {
  // Extended keys have two bytes; without this test a typed P would count as Down.
  if (key.size() == 2) {
    switch (pc::LastKeyCode(key)) {
      case pc::scan::kDown:
        // The break leads to the beep at the end; a move made returns before it.
        if (Position() == FinalPosition()) break;
        StepDown();
        return;
      case pc::scan::kUp:
        if (Position() == 1) break;
        StepUp();
        return;
      case pc::scan::kHome:
        if (Position() == 1) break;
        Home();
        return;
      case pc::scan::kEnd:
        if (Position() == FinalPosition()) break;
        End();
        return;
      case pc::scan::kPgUp:
        first_ -= visible_;
        if (first_ < 1) {
          first_ = 1;
          ErrorBeep();
        }
        Paged();
        return;
      case pc::scan::kPgDn:
        // With count 20 and visible 5, last_ is 16: from 11 a page lands on 16 silently, from 14
        // it reaches 19 and is cut to 16 with a beep.
        first_ += visible_;
        if (first_ > last_) {
          first_ = last_;
          ErrorBeep();
        }
        Paged();
        return;
      default:
        break;
    }
  }
  ErrorBeep();
}

void ScrollList::PrintRows(int fg) const {
  for (int i = 1; i <= visible_; ++i) {
    // PrintAt may rewrite its column argument, so each row gets a fresh one.
    auto column = static_cast<int16_t>(left_ + 1);
    PrintAt(top_ + i, column, fg, bg_, RowText(first_ + i - 1));
  }
}

void ScrollList::ScrollRows(int direction, std::string_view text) const {
  // Stopping at right_ - 3 keeps the divider and scroll bar still.
  ScrollRegion(top_ + 1, left_ + 1, bottom_ - 1, right_ - 3, 1, direction, text);
}

void ScrollList::UpdateThumb() {
  // The old cell must be blanked before thumb_row_ changes; 0 means no thumb is on screen.
  if (thumb_row_ != 0) {
    auto column = static_cast<int16_t>(right_ - 1);
    PrintAt(top_ + thumb_row_, column, thumb_fg_, bg_, " ");
  }
  const int at = Position();
  if (at == 1) {
    glyph_ = count_ == 1 ? 0 : 1;
  } else {
    glyph_ = at < FinalPosition() ? 2 : 3;
  }
  thumb_row_ = ThumbRow();
  DrawThumb(thumb_fg_);
}

void ScrollList::DrawThumb(int fg) const {
  if (thumb_row_ == 0) return;
  auto column = static_cast<int16_t>(right_ - 1);
  PrintAt(top_ + thumb_row_, column, fg, bg_, std::string(1, kThumbGlyphs[glyph_]));
}

}  // namespace tarnvex::scrnutil

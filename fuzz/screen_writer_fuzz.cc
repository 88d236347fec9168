// Fuzz target: the screen writer. Changes to video memory, the cursor and its shape, moved
// rows and lost terminals, in any order; what the writer sends, replayed into libvterm, must
// show exactly what video memory holds.
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "host/cp437.h"
#include "host/screen_writer.h"

using namespace tarnvex;

namespace {

// PC colour number -> ANSI colour index.
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr int kCells = pc::kScreenRows * pc::kScreenColumns;

// libvterm as the terminal, with the cells it changed since the last check marked, so a check
// reads back only what the writer or the program touched: every other cell still matches, as
// it did at the last check.
class Terminal {
 public:
  Terminal() : vt_(vterm_new(pc::kScreenRows, pc::kScreenColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = {
        .damage = &Terminal::OnDamage,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &Terminal::OnProp,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    dirty_.fill(true);
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  // Compares the marked cells and those `memory` changed since `seen` with video memory,
  // and the cursor; then `seen` is memory's text and no cell is marked.
  void Check(const pc::Memory& memory, std::array<uint8_t, pc::kTextBufferBytes>& seen) {
    const auto text = memory.ActiveText();
    for (int i = 0; i < kCells; ++i) {
      const auto at = static_cast<size_t>(i * 2);
      if (!dirty_[static_cast<size_t>(i)] && text[at] == seen[at] && text[at + 1] == seen[at + 1]) {
        continue;
      }
      const uint8_t ch = text[at];
      const uint8_t attr = text[at + 1];
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{i / pc::kScreenColumns, i % pc::kScreenColumns},
                            &cell);
      const char32_t glyph = cell.chars[0] == 0 ? U' ' : cell.chars[0];
      const bool fg_ok =
          VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == kAnsi[attr & 15];
      const bool bg_ok =
          VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == kAnsi[(attr >> 4) & 7];
      FUZZ_CHECK(glyph == host::kCp437ToUnicode[ch] && fg_ok && bg_ok &&
                     (cell.attrs.blink != 0) == ((attr & 0x80) != 0) && cell.attrs.bold == 0 &&
                     cell.attrs.reverse == 0 && cell.attrs.underline == 0,
                 "cell " + std::to_string(i / pc::kScreenColumns) + "," +
                     std::to_string(i % pc::kScreenColumns) + " shows U+" +
                     std::to_string(static_cast<uint32_t>(cell.chars[0])) + " for " +
                     std::to_string(ch) + "/" + std::to_string(attr));
    }
    std::copy(text.begin(), text.end(), seen.begin());
    dirty_.fill(false);
    FUZZ_CHECK(cursor_visible_ == memory.CursorVisible(), "cursor visibility");
    if (memory.CursorVisible()) {
      VTermPos pos{};
      vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
      FUZZ_CHECK(pos.row == memory.CursorRow() - 1 && pos.col == memory.CursorColumn() - 1,
                 "cursor position");
    }
  }

 private:
  static int OnDamage(VTermRect rect, void* user) {
    auto* self = static_cast<Terminal*>(user);
    for (int r = std::max(rect.start_row, 0); r < std::min(rect.end_row, pc::kScreenRows); ++r) {
      for (int c = std::max(rect.start_col, 0); c < std::min(rect.end_col, pc::kScreenColumns);
           ++c) {
        self->dirty_[static_cast<size_t>(r * pc::kScreenColumns + c)] = true;
      }
    }
    return 1;
  }
  static int OnProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<Terminal*>(user)->cursor_visible_ = value->boolean != 0;
    }
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  std::array<bool, kCells> dirty_{};
  bool cursor_visible_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::TermCaps caps = host::TermCaps::Xterm(true);
  caps.depth = host::ColourDepth::k16;
  pc::Memory memory;
  host::ScreenWriter writer(caps);
  Terminal vt;
  vt.Feed(writer.EnterBytes());
  std::array<uint8_t, pc::kTextBufferBytes> seen{};
  auto text = memory.ActiveText();
  auto cell = [&](int row, int column) {
    return text.data() + static_cast<size_t>((row * pc::kScreenColumns + column) * 2);
  };
  std::string out;

  for (size_t i = 0; i + 5 <= size; i += 5) {
    const uint8_t op = data[i];
    const uint8_t a = data[i + 1], b = data[i + 2], c = data[i + 3], d = data[i + 4];
    switch (op % 8) {
      case 0:
      case 1:
      case 2:
      case 3: {  // a run of cells along a row, as programs print
        const int row = a % pc::kScreenRows;
        const int column = b % pc::kScreenColumns;
        const int length = (op >> 3) % 16 + 1;
        for (int k = 0; k < length && column + k < pc::kScreenColumns; ++k) {
          cell(row, column + k)[0] = static_cast<uint8_t>(c + k);
          cell(row, column + k)[1] = d;
        }
        break;
      }
      case 4:  // the cursor moved, or changed its shape
        if (op & 8) {
          memory.SetBiosByte(pc::kBdaCursorStart, c & 0x3F);
        } else {
          memory.SetCursor(a % pc::kScreenRows + 1, b % pc::kScreenColumns + 1);
        }
        break;
      case 5: {  // rows top..bottom moved up or down by one, as a scroll does
        const int top = std::min(a % pc::kScreenRows, b % pc::kScreenRows);
        const int bottom = std::max(a % pc::kScreenRows, b % pc::kScreenRows);
        const size_t row_bytes = pc::kScreenColumns * 2;
        if (top == bottom) break;
        if (c & 1) {
          std::memmove(cell(top, 0), cell(top + 1, 0),
                       row_bytes * static_cast<size_t>(bottom - top));
          for (int k = 0; k < pc::kScreenColumns; ++k)
            cell(bottom, k)[0] = ' ', cell(bottom, k)[1] = d;
        } else {
          std::memmove(cell(top + 1, 0), cell(top, 0),
                       row_bytes * static_cast<size_t>(bottom - top));
          for (int k = 0; k < pc::kScreenColumns; ++k) cell(top, k)[0] = ' ', cell(top, k)[1] = d;
        }
        break;
      }
      case 6:
      case 7:
        // Now and then the terminal was cleared behind the writer's back; a whole redraw
        // costs a hundred small updates, so it comes seldom.
        if (op % 8 == 7 && a % 16 == 0) {
          vt.Feed("\x1b[0m\x1b[2J");
          writer.Invalidate();
        }
        out.clear();
        writer.Render(memory, out);
        vt.Feed(out);
        vt.Check(memory, seen);
        break;
    }
  }
  out.clear();
  writer.Render(memory, out);
  vt.Feed(out);
  vt.Check(memory, seen);
  return 0;
}

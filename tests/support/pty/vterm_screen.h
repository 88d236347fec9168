// An in-process libvterm screen that a writer's output is fed into, read back cell by cell.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

namespace testing_support {

// Feeds a terminal byte stream through libvterm and lets a test ask what the screen would show.
// Feed runs the parser; At, Row and Cursor then read libvterm's own state, while the properties it
// reports by callback are mirrored into fields by OnProp. The object owns vt_, and screen_ belongs
// to that VTerm, so freeing vt_ releases both. Copies are deleted because libvterm holds `this` as
// the callback's user pointer.
class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int columns = 80) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer to this table instead of copying it.
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &VtermScreen::OnProp,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Must be on for a program's switch to the alternate screen to take effect and reach OnProp.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermScreen() { vterm_free(vt_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int rows, int columns) {
    // Row loops up to columns_, so these must stay in step with the emulator's size.
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
  }

  struct Cell {
    char32_t glyph;
    int fg, bg;  // palette index, -1 for the default colour
    bool bold, underline, blink, reverse;
  };
  // 0-based, like libvterm.
  Cell At(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    // The default flag is tested first because a default colour also carries an ordinary colour
    // value. ESC[31m gives 1, and a direct RGB colour gives -2.
    auto index = [](const VTermColor& colour, bool fg) {
      if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
      return VTERM_COLOR_IS_INDEXED(&colour) ? static_cast<int>(colour.indexed.idx) : -2;
    };
    return {c.chars[0],          index(c.fg, true),      index(c.bg, false),
            c.attrs.bold != 0,   c.attrs.underline != 0, c.attrs.blink != 0,
            c.attrs.reverse != 0};
  }
  std::string Row(int row) const {
    std::string out;
    for (int c = 0; c < columns_; ++c) {
      const char32_t g = At(row, c).glyph;
      // One byte per cell keeps string offsets equal to columns: unwritten cells become spaces,
      // non-ASCII glyphs '?'.
      out += g == 0 ? ' ' : g < 0x80 ? static_cast<char>(g) : '?';
    }
    return out;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }
  bool alt_screen() const { return alt_screen_; }

 private:
  static int OnProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
    if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = value->boolean != 0;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool alt_screen_ = false;
};

}  // namespace testing_support

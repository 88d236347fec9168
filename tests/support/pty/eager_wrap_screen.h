// A terminal with automatic margins and no delayed wrap, as terminfo's `am` without `xenl`
// describes it (the `ansi` type, many PC terminal emulators): a glyph written in the last
// column moves the cursor to the start of the next row at once, scrolling from the last row.
// libvterm always delays the wrap, so tests feed a program's output to this as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// How terminals show the DEC line-drawing set's letter `c` (0x60-0x7E; others as they are).
char32_t DecGraphic(char c);

// Glyphs only: colours and attributes are read and ignored. Understands what an ANSI
// terminal of this kind does with the sequences a full-screen program sends: cursor moves
// (CUP, HPA/CHA, VPA, CUU/CUD/CUF/CUB, CR, LF, BS, IND, RI, NEL), erasing (ED, EL, ECH),
// insert and delete (ICH, DCH), repeat (REP), scroll margins (DECSTBM), the autowrap mode
// (DECAWM) and the DEC line-drawing set (ESC ( 0, SO/SI) shown as box characters.
class EagerWrapScreen {
 public:
  EagerWrapScreen(int rows = 25, int columns = 80);

  void Feed(std::string_view bytes);

  // Row `row` (1-based) as UTF-8, every column.
  std::string Row(int row) const;
  int CursorRow() const { return row_ + 1; }
  int CursorColumn() const { return column_ + 1; }
  // How many times the screen scrolled up because a glyph or line feed left the last row.
  int Scrolls() const { return scrolls_; }

 private:
  void Put(char32_t glyph);
  void LineFeed();
  void ScrollUp(int top, int bottom);
  void ScrollDown(int top, int bottom);
  void Csi(char final, const std::string& params, bool is_private);
  char32_t& At(int row, int column) { return cells_[static_cast<size_t>(row * columns_ + column)]; }

  int rows_;
  int columns_;
  std::vector<char32_t> cells_;
  int row_ = 0, column_ = 0;
  int top_ = 0, bottom_;
  bool autowrap_ = true;
  bool graphics_g0_ = false;  // ESC ( 0
  bool shifted_ = false;      // SO: G1, taken as the graphics set
  char32_t last_ = U' ';
  int scrolls_ = 0;
  // The sequence being parsed across Feed() calls.
  enum class State { kText, kEsc, kCsi, kCharset, kString } state_ = State::kText;
  std::string params_;
  std::string utf8_;
  int utf8_left_ = 0;
};

}  // namespace testing_support

// The one-line field editor over a working text in screen-column form.
#include <algorithm>
#include <cmath>
#include <optional>

#include <tarnvex/pc/keys.h>
#include <tarnvex/pc/memory.h>
#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/numbers.h>
#include <tarnvex/scrnutil/edit_field.h>
#include <tarnvex/scrnutil/print.h>
#include <tarnvex/scrnutil/window.h>

#include "runtime/screen.h"

namespace tarnvex::scrnutil {

namespace {

constexpr char kOpeningGlyph = 16, kClosingGlyph = 17;
constexpr int kInsertShape = 6, kOverwriteShape = 1, kShapeStop = 7;
constexpr int kLastColumn = pc::kScreenColumns;

std::string Blanks(int n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : ""; }

class Field {
 public:
  Field(int row, int first, int length, std::string& work)
      : row_(row), f_(first), e_(first + length - 1), length_(length), work_(work) {}

  void Start(bool filled, std::string_view prompt, int column) {
    runtime::MoveCursor(row_, column);
    runtime::PrintText(prompt);
    runtime::MoveCursor(row_, f_ - 1);
    runtime::PrintText(std::string(1, kOpeningGlyph) + Blanks(length_));
    // A closing glyph in the last column goes straight into the cell: printed there, it
    // would end the console line, and on the last row scroll the whole screen.
    const std::string closing(1, kClosingGlyph);
    if (e_ + 1 == kLastColumn) {
      FastPrint(closing, row_, kLastColumn, runtime::TextAttribute());
    } else {
      runtime::PrintText(closing);
    }
    if (!filled) {
      work_.clear();
      return;
    }
    // A text longer than the field would run over the closing glyph: only what fits is taken.
    const std::string start = work_.substr(0, static_cast<size_t>(length_));
    runtime::MoveCursor(row_, f_);
    runtime::PrintLine(start);
    c_ = f_ + static_cast<int>(start.size());
    work_ = Blanks(f_ - 1) + start;
  }

  // Edits until Enter; the content is then left in the working text's place.
  void Run() {
    for (;;) {
      runtime::MoveCursor(row_, c_, 1, shape_, kShapeStop);
      const std::string key = WaitKey();
      runtime::MoveCursor(std::nullopt, std::nullopt, 0, kInsertShape, kShapeStop);
      if (key.size() == 1 && static_cast<unsigned char>(key[0]) > 31) {
        Type(key[0]);
        continue;
      }
      const auto code = static_cast<unsigned char>(key.back());
      const bool done = key.size() == 2 ? Extended(code) : Control(code);
      if (done) return;
    }
  }

 private:
  int L() const { return static_cast<int>(work_.size()); }
  void Advance() { c_ = std::min(c_ + 1, kLastColumn); }
  // The field's content: the working text without its filler.
  std::string Content() const {
    return L() > f_ - 1 ? work_.substr(static_cast<size_t>(f_ - 1)) : std::string();
  }

  void Type(char k) {
    const bool inside = L() >= c_;  // the cursor stands on the text, not after it
    // Outside the field, or inserting into a full one, there is no room.
    if (c_ < f_ || c_ > e_ || (inside && insert_ && L() >= e_)) {
      ErrorBeep();
      return;
    }
    if (!inside) {
      work_ += Blanks(c_ - L() - 1);  // the filler of an empty field
      work_ += k;
      runtime::PrintText(std::string(1, k));
    } else if (!insert_) {
      work_[static_cast<size_t>(c_ - 1)] = k;
      runtime::PrintText(std::string(1, k));
    } else {
      work_.insert(static_cast<size_t>(c_ - 1), 1, k);
    }
    Advance();
    if (inside && insert_) Redraw();
  }

  void Escape() {
    work_.clear();
    c_ = f_;
    runtime::MoveCursor(row_, f_);
    runtime::PrintText(Blanks(length_));
  }

  void Redraw() {
    if (work_.empty()) {
      Escape();
      return;
    }
    runtime::MoveCursor(row_, f_);
    runtime::PrintText(Content());
    runtime::PrintText(Blanks(e_ - L()));
  }

  // The column after the first blank in the content from position `from` (1-based) to the one
  // before its last character, or nothing.
  std::optional<int> NextWord(int from) const {
    const std::string t = Content();
    for (int i = std::max(from, 1); i <= static_cast<int>(t.size()) - 1; ++i) {
      if (t[static_cast<size_t>(i - 1)] == ' ') return f_ + i;
    }
    return std::nullopt;
  }

  bool Control(int code) {
    switch (code) {
      case pc::ctl::kEsc:
        Escape();
        return false;
      case pc::ctl::kBackspace:
        if (c_ <= f_) break;
        if (c_ - 2 < L()) work_.erase(static_cast<size_t>(c_ - 2), 1);
        --c_;
        Redraw();
        return false;
      case pc::ctl::kEnter:
        work_ = Content();
        return true;
      case pc::ctl::kCtrlD:
        CutFromCursor();
        return false;
      case pc::ctl::kCtrlT:
        if (work_.empty() || L() < c_) break;
        if (const std::optional<int> next = NextWord(c_ - f_ + 1)) {
          work_ = work_.substr(0, static_cast<size_t>(c_ - 1)) +
                  work_.substr(static_cast<size_t>(*next - 1));
          Redraw();
        } else {
          CutFromCursor();
        }
        return false;
      default:
        break;
    }
    ErrorBeep();
    return false;
  }

  void CutFromCursor() {
    if (L() > c_ - 1) work_.resize(static_cast<size_t>(c_ - 1));
    Redraw();
  }

  bool Extended(int scan) {
    switch (scan) {
      case pc::scan::kLeft:
        if (c_ <= f_) break;
        --c_;
        return false;
      case pc::scan::kRight:
        if (L() < c_) break;
        Advance();
        return false;
      case pc::scan::kIns:
        insert_ = !insert_;
        shape_ = insert_ ? kInsertShape : kOverwriteShape;
        return false;
      case pc::scan::kDel:
        if (c_ < f_ || L() < c_) break;
        work_.erase(static_cast<size_t>(c_ - 1), 1);
        Redraw();
        return false;
      case pc::scan::kHome:
        if (work_.empty()) break;
        c_ = f_;
        return false;
      case pc::scan::kEnd:
        if (work_.empty()) break;
        c_ = std::min(L() + 1, kLastColumn);
        return false;
      case pc::scan::kCtrlLeft: {
        if (work_.empty() || c_ - f_ < 2) break;
        // From two columns left of the cursor towards the start, for the blank before a word.
        const std::string t = Content();
        int target = f_;
        for (int i = std::min(c_ - f_ - 1, static_cast<int>(t.size())); i >= 1; --i) {
          if (t[static_cast<size_t>(i - 1)] == ' ') {
            target = f_ + i;
            break;
          }
        }
        c_ = target;
        Redraw();
        return false;
      }
      case pc::scan::kCtrlRight:
        if (work_.empty() || L() < c_) break;
        c_ = NextWord(c_ - f_ + 1).value_or(f_ + static_cast<int>(Content().size()));
        Redraw();
        return false;
      default:
        break;
    }
    ErrorBeep();
    return false;
  }

  const int row_, f_, e_, length_;
  std::string& work_;
  int c_ = f_;
  bool insert_ = true;
  int shape_ = kInsertShape;
};

}  // namespace

void EditField(int row, int16_t& column, int16_t& length, int fg, int bg, std::string_view prompt,
               std::string& text) {
  runtime::SetColor(fg, bg);
  const bool filled = length < 0;
  if (filled) length = static_cast<int16_t>(static_cast<uint16_t>(-length));
  const int p = prompt.empty() ? 0 : static_cast<int>(prompt.size()) + 2;
  if (column == 0) {
    const float half = std::floor(static_cast<float>(length + p) / 2.0f);
    column = runtime::RoundToInteger(40.0 - double{half});
  }
  // Every glyph stays on the row: the opening one in column 1 or later, the closing one in
  // column 80 at the latest.
  const int shown_column = std::max<int>(column, 1);
  const int f = std::clamp(shown_column + p, 2, kLastColumn);
  const int n = std::clamp<int>(length, 0, kLastColumn - f);
  Field field(row, f, n, text);
  field.Start(filled, prompt, shown_column);
  field.Run();
}

}  // namespace tarnvex::scrnutil

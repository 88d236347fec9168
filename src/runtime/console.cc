// Console services: printing with the line-end, wrap and scroll rules, cursor, keys, sound.
#include <algorithm>
#include <string>

#include <tarnvex/pc/interrupts.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/numbers.h>
#include <tarnvex/runtime/session.h>

namespace tarnvex::runtime {

namespace {

constexpr int kRows = pc::kScreenRows;
constexpr int kColumns = pc::kScreenColumns;
constexpr int kLastScanLine = 7;  // a character cell is 8 scan lines high

pc::Memory& Mem() { return Machine().memory; }

// Takes 1-based positions and does not check them; callers pass the cursor's position or values
// that went through RequireRange.
uint8_t* CellAt(int row, int column) {
  return &Mem().ActiveText()[pc::CellOffset(row - 1, column - 1)];
}

void RequireRange(int value, int low, int high, const char* what) {
  if (value < low || value > high) {
    RaiseError(ErrorCode::kIllegalFunctionCall,
               std::string("illegal function call: ") + what + " " + std::to_string(value) +
                   " is outside " + std::to_string(low) + " to " + std::to_string(high));
  }
}

// Moves to column 1 of the next row; from row 25 the screen scrolls up one row first and the
// freed row is blank in the current colours.
void LineEnd() {
  Session& s = Session::Current();
  pc::Memory& mem = Mem();
  int row = mem.CursorRow();
  if (row >= kRows) {
    pc::ScrollWindow(mem, true, 1, s.attribute(), 0, 0, kRows - 1, kColumns - 1);
    row = kRows;
  } else {
    ++row;
  }
  // The wrapped flag is left alone here: PrintText sets it just before calling, and PrintLine
  // still has to see it afterwards.
  mem.SetCursor(row, 1);
}

}  // namespace

void ClearScreen() {
  Session& s = Session::Current();
  auto text = Mem().ActiveText();
  for (size_t i = 0; i < text.size(); i += 2) {
    text[i] = ' ';
    text[i + 1] = s.attribute();
  }
  Mem().SetCursor(1, 1);
  // Without this, a PrintLine of empty text after the clear could take an earlier wrap for its own
  // and skip its line end.
  s.set_wrapped(false);
}

void SetColor(int fg, int bg, int border) {
  RequireRange(fg, 0, 31, "foreground");
  RequireRange(bg, 0, 15, "background");
  RequireRange(border, 0, 15, "border");
  const int blink = fg >= 16 ? 0x80 : 0;
  // Bit 7 is blink, bits 4 to 6 the background, bits 0 to 3 the foreground. Foreground 30 on
  // background 1 gives 0x80, 0x10 and 14, so 0x9E. Only three background bits fit, so background 9
  // counts as 1.
  Session::Current().set_attribute(static_cast<uint8_t>(blink | (bg & 7) << 4 | (fg & 15)));
}

void MoveCursor(std::optional<int> row, std::optional<int> column, std::optional<int> visible,
                std::optional<int> start, std::optional<int> stop) {
  pc::Memory& mem = Mem();
  // Every given argument is checked before anything is written.
  if (row) RequireRange(*row, 1, kRows, "row");
  if (column) RequireRange(*column, 1, kColumns, "column");
  if (visible) RequireRange(*visible, 0, 1, "cursor visibility");
  if (start) RequireRange(*start, 0, kLastScanLine, "cursor start line");
  if (stop) RequireRange(*stop, 0, kLastScanLine, "cursor stop line");
  if (row || column) {
    mem.SetCursor(row.value_or(mem.CursorRow()), column.value_or(mem.CursorColumn()));
    Session::Current().set_wrapped(false);
  }
  // The start line and the hidden bit share one byte, so each is changed with the other kept: a
  // new start line alone does not reveal a hidden cursor.
  uint8_t start_byte = mem.BiosByte(pc::kBdaCursorStart);
  if (start) start_byte = static_cast<uint8_t>((start_byte & pc::kCursorHiddenBit) | *start);
  if (visible) {
    start_byte = static_cast<uint8_t>(*visible != 0 ? start_byte & ~pc::kCursorHiddenBit
                                                    : start_byte | pc::kCursorHiddenBit);
  }
  mem.SetBiosByte(pc::kBdaCursorStart, start_byte);
  if (stop) mem.SetBiosByte(pc::kBdaCursorEnd, static_cast<uint8_t>(*stop));
}

int CursorRow() { return Mem().CursorRow(); }
int CursorColumn() { return Mem().CursorColumn(); }

void PrintText(std::string_view text) {
  // Empty text leaves the wrapped flag as it was, so an empty PrintLine after text that filled
  // column 80 only clears the flag and adds no blank row.
  if (text.empty()) return;
  Session& s = Session::Current();
  pc::Memory& mem = Mem();
  // A text that does not fit the rest of its row starts on the next one.
  if (mem.CursorColumn() > 1 &&
      text.size() > static_cast<size_t>(kColumns - mem.CursorColumn() + 1)) {
    // From column 75 six cells are left: six characters stay on the row, seven start on the next.
    // Text longer than a whole row is still split at column 80.
    LineEnd();
  }
  for (char c : text) {
    const int row = mem.CursorRow();
    const int column = mem.CursorColumn();
    uint8_t* cell = CellAt(row, column);
    cell[0] = static_cast<uint8_t>(c);
    cell[1] = s.attribute();
    // Set anew for each character, so after the loop it tells whether the last one landed in
    // column 80.
    s.set_wrapped(column == kColumns);
    if (s.wrapped()) {
      LineEnd();
    } else {
      mem.SetCursor(row, column + 1);
    }
  }
}

void PrintLine(std::string_view text) {
  PrintText(text);
  Session& s = Session::Current();
  // The text ended in column 80 and already moved to the next row: no second line end.
  if (s.wrapped()) {
    s.set_wrapped(false);
    return;
  }
  LineEnd();
}

// The trailing space is part of the text, so it counts when PrintText decides whether the number
// fits the row.
void PrintNumber(double value) { PrintLine(NumberText(value) + " "); }

int ScreenCell(int row, int column, int which) {
  RequireRange(row, 1, kRows, "row");
  RequireRange(column, 1, kColumns, "column");
  RequireRange(which, 0, 1, "cell part");
  // Part 0 is the character, part 1 the attribute.
  return CellAt(row, column)[which];
}

std::string ReadKey() {
  pc::Machine& machine = Machine();
  // The machine idles only when no key is buffered, so queued keys are returned without a pause.
  // Idling may still bring none, and then the result is empty.
  if (machine.keyboard.Empty()) machine.Idle();
  const auto key = machine.keyboard.Pop();
  if (!key) return {};
  // An extended key gives two characters, a zero byte and the scan code; other keys give one.
  if (key->extended()) return std::string{'\0', static_cast<char>(key->scan)};
  return std::string(1, static_cast<char>(key->ascii));
}

void Tone(int hertz, double ticks) {
  RequireRange(hertz, 37, 32767, "tone frequency");
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(ticks >= 0 && ticks <= 65535)) {
    RaiseError(ErrorCode::kIllegalFunctionCall, "illegal function call: tone length");
  }
  // Ticks run at 18.2 a second, so 9.1 ticks last half a second.
  Machine().Tone(hertz, ticks / 18.2);
}

float Clock() {
  pc::Machine& machine = Machine();
  // Idling first keeps the screen and keys going in a loop that only watches the clock, and the
  // time is read after any sleep in the poll.
  machine.Idle();
  return static_cast<float>(machine.SecondsSinceMidnight());
}

}  // namespace tarnvex::runtime

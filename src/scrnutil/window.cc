// Direct video writer, window box and divider over the text video memory.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include <tarnvex/scrnutil/window.h>

#include "runtime/screen.h"

namespace tarnvex::scrnutil {

namespace {

// A run of n copies of c; a negative count gives an empty run.
std::string Run(int n, char c) { return n > 0 ? std::string(static_cast<size_t>(n), c) : ""; }

std::string Glyph(int code) { return std::string(1, static_cast<char>(code)); }

struct FrameSet {
  int top_left, top_right, bottom_left, bottom_right, vertical, horizontal;
};

constexpr std::array<FrameSet, 4> kFrames = {{
    {201, 187, 200, 188, 186, 205},
    {213, 184, 212, 190, 179, 205},
    {214, 183, 211, 189, 186, 196},
    {218, 191, 192, 217, 179, 196},
}};

struct DividerSet {
  int line, first_end, second_end;
};

// Styles 1-4 horizontal (left end, right end), 5-8 vertical (top end, bottom end).
constexpr std::array<DividerSet, 8> kDividers = {{
    {205, 204, 185},
    {205, 198, 181},
    {196, 199, 182},
    {196, 195, 180},
    {186, 203, 202},
    {186, 210, 208},
    {179, 209, 207},
    {179, 194, 193},
}};

}  // namespace

void FastPrint(std::string_view text, int row, int column, int attribute) {
  if (text.empty()) return;
  const std::span<uint8_t> cells = runtime::ScreenCells();
  const uint16_t width = runtime::ScreenWidth();
  // The offset is a 16-bit quantity, as in the segment it addresses.
  const uint32_t cell =
      uint32_t{static_cast<uint16_t>(row - 1)} * width + static_cast<uint16_t>(column - 1);
  auto offset = static_cast<uint16_t>(cell * 2);
  const auto attr = static_cast<uint8_t>(attribute & 0xFF);
  // No snow to avoid on this display, so the colour adapter gets no retrace wait; the bytes
  // still go in the same order, character then attribute, cell by cell.
  for (const char c : text) {
    if (offset < cells.size()) {
      cells[offset] = static_cast<uint8_t>(c);
      cells[offset + 1u] = attr;
    }
    offset = static_cast<uint16_t>(offset + 2);
  }
}

void DrawBox(int top, int left, int bottom, int right, int style, int fg, int bg,
             std::string_view title) {
  if (style < 0 || style > 8) return;
  const int attribute = runtime::CellAttribute(fg, bg);
  if (style == 0) {
    const std::string blanks = Run(right - left + 1, ' ');
    for (int row = top; row <= bottom; ++row) FastPrint(blanks, row, left, attribute);
    return;
  }
  if (style > 4) {
    // The shadow goes first so that the frame, drawn next, wins where they would meet.
    for (int row = top + 1; row <= bottom; ++row) FastPrint(" ", row, left - 1, 0);
    FastPrint(Run(right - left, ' '), bottom + 1, left - 1, 0);
    style -= 4;
  }
  const FrameSet& f = kFrames[static_cast<size_t>(style - 1)];
  const int inner = right - left - 1;
  const std::string top_line =
      Glyph(f.top_left) + Run(inner, static_cast<char>(f.horizontal)) + Glyph(f.top_right);
  const std::string middle_line = Glyph(f.vertical) + Run(inner, ' ') + Glyph(f.vertical);
  const std::string bottom_line =
      Glyph(f.bottom_left) + Run(inner, static_cast<char>(f.horizontal)) + Glyph(f.bottom_right);
  FastPrint(top_line, top, left, attribute);
  for (int row = top + 1; row <= bottom - 1; ++row) FastPrint(middle_line, row, left, attribute);
  FastPrint(bottom_line, bottom, left, attribute);
  if (!title.empty()) FastPrint(title, top, left + 3, attribute);
}

void DrawDivider(int row1, int column1, int row2, int column2, int style, int fg, int bg) {
  if (style < 1 || style > 8) return;
  const int attribute = runtime::CellAttribute(fg, bg);
  const DividerSet& d = kDividers[static_cast<size_t>(style - 1)];
  if (style >= 5) {
    const std::string line = Glyph(d.line);
    for (int row = row1 + 1; row <= row2 - 1; ++row) FastPrint(line, row, column1, attribute);
    FastPrint(Glyph(d.first_end), row1, column1, attribute);
    FastPrint(Glyph(d.second_end), row2, column2, attribute);
  } else {
    FastPrint(Run(column2 - column1, static_cast<char>(d.line)), row1, column1, attribute);
    FastPrint(Glyph(d.first_end), row1, column1, attribute);
    FastPrint(Glyph(d.second_end), row2, column2, attribute);
  }
}

}  // namespace tarnvex::scrnutil

// Video memory as text and colour maps for test assertions.
#include <cstdio>

#include <tarnvex/host/screen_picture.h>

#include "host/cp437.h"

namespace tarnvex::host {

namespace {
// Reads cells of the active text page as strings or numbers that a test can compare. Rows and
// columns count from 1 and ranges include both ends; Offset makes them zero-based and gives the
// index of the character byte, with the attribute byte right after it.
size_t Offset(int row, int column) { return pc::CellOffset(row - 1, column - 1); }
}  // namespace

std::string Cp437ToUtf8(unsigned char c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

std::string ScreenText(const pc::Memory& memory, int top, int left, int bottom, int right) {
  const auto text = memory.ActiveText();
  std::string out;
  for (int row = top; row <= bottom; ++row) {
    if (row != top) out += '\n';
    for (int column = left; column <= right; ++column) {
      AppendUtf8(out, text[Offset(row, column)]);
    }
  }
  return out;
}

std::string ScreenColours(const pc::Memory& memory, int top, int left, int bottom, int right,
                          bool with_background) {
  const auto text = memory.ActiveText();
  std::string out;
  for (int row = top; row <= bottom; ++row) {
    if (row != top) out += '\n';
    for (int column = left; column <= right; ++column) {
      const unsigned attr = text[Offset(row, column) + 1];
      char buf[16];
      // The whole high nibble is shown, blink bit included: 0x1E gives "14/1" and 0x9E gives
      // "14/9".
      if (with_background) {
        std::snprintf(buf, sizeof buf, "%s%u/%u", column == left ? "" : " ", attr & 0x0Fu,
                      (attr >> 4) & 0x0Fu);
      } else {
        // One hex digit a cell keeps the columns in step with ScreenText.
        std::snprintf(buf, sizeof buf, "%X", attr & 0x0Fu);
      }
      out += buf;
    }
  }
  return out;
}

int CellChar(const pc::Memory& memory, int row, int column) {
  return memory.ActiveText()[Offset(row, column)];
}

int CellAttr(const pc::Memory& memory, int row, int column) {
  return memory.ActiveText()[Offset(row, column) + 1];
}

// Bytes stay in the PC's character set, one for each column, with no UTF-8 conversion.
std::string RowBytes(const pc::Memory& memory, int row, int left, int right) {
  std::string out;
  for (int column = left; column <= right; ++column) {
    out += static_cast<char>(memory.ActiveText()[Offset(row, column)]);
  }
  return out;
}

}  // namespace tarnvex::host

// The start-up's information text, the banner and the title window every screen returns to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvex::lexforge {

inline constexpr int16_t kInfoLineCount = 29;
inline constexpr size_t kInfoLineWidth = 63;

// The one-line credit under the version, white on cyan from row 8, column 18.
inline constexpr std::string_view kCreditLine = "   Written by the TARN-VEX Utilities Team   ";
static_assert(kCreditLine.size() == 44);

// Slots 0 to kInfoLineCount as the start-up fills them: slot 0 empty, slot 1 a single blank,
// every later slot exactly kInfoLineWidth characters.
std::vector<std::string> MakeInfoLines();

// The TARN-VEX pattern over the whole screen; the current colours are 7 on 0 afterwards.
void DrawBanner(int16_t fg, int16_t bg);
// The title window with its shadow, title, version and credit.
void DrawTitleScreen();
// The banner and the title window again, over whatever a screen left behind.
void RestoreTitleScreen();

}  // namespace tarnvex::lexforge

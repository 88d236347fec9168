// Start-up text, banner and title window of LEXFORGE.
#include "lexforge/title_screen.h"

#include <array>

#include <tarnvex/runtime/console.h>
#include <tarnvex/scrnutil/window.h>

namespace tarnvex::lexforge {

namespace {

// The help text as written; each line is padded to kInfoLineWidth when it is put in place.
constexpr std::array<std::string_view, kInfoLineCount + 1> kInfoText = {
    "",
    " ",
    "   This is a pretty self explanatory program.  I don't think it",
    "requires a whole lot of instructions.  Basically all you have",
    "to do is answer the prompts when you come to them.  You will be",
    "asked the name of the category, how many words for each cate-",
    "gory and the number of the category.  Thats all there is to it",
    "basically.  You may onle specify up to 24 characters for a cat-",
    "egory title.  Each word can be up to 26 characters long.  You",
    "may have as many words as you want in each category.  I do not",
    "recommend more than 500.  You may also use the following symbol",
    "in your words  :",
    "",
    "       - and '",
    "   ie.  Hyper-Text",
    "        Sam's",
    "",
    "",
    "",
    "",
    "",
    "",
    "For future releases or Support :",
    "",
    "CONTACT :  TARN-VEX Utilities Team",
    "           The Vexed Lexicon BBS",
    "           Port Ashgrove",
    "           (555) 014-2231  300/1200/2400 baud",
    "           FidoNet 1:555/42",
    "",
};

constexpr bool FitsInfoWidth() {
  for (size_t slot = 2; slot < kInfoText.size(); ++slot) {
    if (kInfoText[slot].size() > kInfoLineWidth) return false;
  }
  return true;
}
static_assert(FitsInfoWidth(), "an information line is wider than the pager's text");

// The two pattern lines alternate so that the words of neighbouring rows interleave.
constexpr std::string_view kBannerLineA =
    "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX   ";
constexpr std::string_view kBannerLineB =
    "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX           ";
static_assert(kBannerLineA.size() == 78 && kBannerLineB.size() == 78);

}  // namespace

std::vector<std::string> MakeInfoLines() {
  std::vector<std::string> lines(kInfoText.begin(), kInfoText.end());
  for (size_t slot = 2; slot < lines.size(); ++slot) lines[slot].resize(kInfoLineWidth, ' ');
  return lines;
}

void DrawBanner(int16_t fg, int16_t bg) {
  runtime::MoveCursor(1, 2);
  runtime::SetColor(fg, bg, 0);
  for (int pair = 0; pair < 12; ++pair) {
    runtime::PrintLine(kBannerLineA);
    runtime::PrintLine(kBannerLineB);
  }
  runtime::PrintText(kBannerLineA);
  // These two blanks end in column 80 of the last row: the console scrolls the pattern up
  // one row and leaves the bottom row blank.
  runtime::SetColor(7, 0, 0);
  runtime::PrintLine("  ");
  runtime::SetColor(7, 0, 0);
}

void DrawTitleScreen() {
  runtime::SetColor(7, 0, 0);
  scrnutil::DrawBox(6, 14, 10, 64, 0, 0, 0, "");
  scrnutil::DrawBox(5, 15, 9, 65, 1, 8, 3, "");
  runtime::MoveCursor(6, 23);
  runtime::SetColor(0, 3, 0);
  runtime::PrintLine("TARN-VEX CATEGORY MAKER UTILITY");
  runtime::MoveCursor(7, 35);
  runtime::SetColor(5, 3, 0);
  runtime::PrintLine("Version 1.0");
  runtime::MoveCursor(8, 18);
  runtime::SetColor(15, 3, 0);
  runtime::PrintLine(kCreditLine);
}

void RestoreTitleScreen() {
  runtime::SetColor(7, 0, 0);
  DrawBanner(1, 7);
  DrawTitleScreen();
}

}  // namespace tarnvex::lexforge

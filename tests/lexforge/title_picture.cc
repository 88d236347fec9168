// The expected title screen of LEXFORGE.
#include "tests/lexforge/title_picture.h"

#include <gtest/gtest.h>

namespace lexforge_test {

std::string Picture(const std::vector<std::string_view>& rows) {
  std::string out;
  for (std::string_view row : rows) {
    if (!out.empty()) out += '\n';
    EXPECT_EQ(row.back(), '|');
    out += row.substr(0, row.size() - 1);
  }
  return out;
}

const std::map<int, char> kLegend = {
    {0x07, '.'},  // light grey on black: the console's own colours
    {0x00, 'k'},  // black: shadows
    {0x71, 'b'},  // the banner, blue on light grey
    {0x38, 'f'},  // title window frame, dark grey on cyan
    {0x30, 't'},  // title, black on cyan
    {0x35, 'v'},  // version, magenta on cyan
    {0x3F, 'c'},  // credit, white on cyan
    {0x6A, 'm'},  // menu frame and prompt, light green on brown
    {0x61, 'e'},  // menu entries, blue on brown
    {0x70, 'h'},  // highlight, black on light grey
    {0x15, 'u'},  // the editor's blue heading bar
    {0x3E, 'y'},  // " Category Maker " and the editor frame, yellow on cyan
    {0x31, 'p'},  // editor prompts, blue on cyan
    {0x5F, 'w'},  // entry fields, white on magenta
    {0x34, 'r'},  // accepted values and the words-left count, red on cyan
    {0x14, 'R'},  // the word field, red on blue
    {0x1F, 'i'},  // information text, white on blue
    {0x1A, 'g'},  // information frame, light green on blue
};

const std::vector<std::string_view> kTitleScreen = {
    "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
    "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
    "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
    "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
    "           TAR╔═════════════════════════════════════════════════╗EX             |",
    "   TARN-VEX   ║       TARN-VEX CATEGORY MAKER UTILITY           ║  TARN-VEX     |",
    "           TA ║                   Version 1.0                   ║EX             |",
    "   TARN-VEX   ║     Written by the TARN-VEX Utilities Team      ║  TARN-VEX     |",
    "           TA ╚═════════════════════════════════════════════════╝EX             |",
    "   TARN-VEX                                                        TARN-VEX     |",
    "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
    "   TARN-VEX        TARN-╔═Use your Arrow Keys═════════╗-VEX        TARN-VEX     |",
    "           TARN-VEX     ║  Help    Lex-Forge    Exit  ║    TARN-VEX             |",
    "   TARN-VEX        TARN ╚═════════════════════════════╝-VEX        TARN-VEX     |",
    "           TARN-VEX                                        TARN-VEX             |",
    "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
    "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
    "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
    "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
    "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
    "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
    "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
    "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
    "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
    "                                                                                |",
};

const std::vector<std::string_view> kTitleColours = {
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbfffffffffffffffffffffffffffffffffffffffffffffffffffbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbkfffffffftttttttttttttttttttttttttttttttffffffffffffbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbkffffffffffffffffffffvvvvvvvvvvvffffffffffffffffffffbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbkfffccccccccccccccccccccccccccccccccccccccccccccffffbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbkfffffffffffffffffffffffffffffffffffffffffffffffffffbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbkmmhhhhhheeeeeeeeeeeeeeeeeeeeemmbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbkmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
    "................................................................................|",
};

}  // namespace lexforge_test

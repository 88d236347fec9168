// The bulletin texts and the writing of the plain and the ANSI bulletin.
#include "skeldrin/bulletin.h"

#include <algorithm>

#include <tarnvex/runtime/files.h>
#include <tarnvex/runtime/numbers.h>

#include "skeldrin/game_files.h"
#include "skeldrin/rank_table.h"

namespace tarnvex::skeldrin {

namespace {

// Writes the score bulletin in two forms side by side, plain to file 1 and with colour sequences
// to file 2. WriteBulletins sends each line through WriteBoth and builds the player rows from a
// RankTable by way of IsListed, BulletinName, RankText and ScoreText. It neither opens nor closes
// the files, so both must be open for output before the call.
constexpr char kEsc[] = "\x1b";
constexpr int kPlain = 1;
constexpr int kAnsi = 2;

// The last `n` characters of `text`, or all of it when shorter.
std::string Right(const std::string& text, size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

std::string Sgr(std::string_view parameters) {
  return std::string(kEsc) + "[" + std::string(parameters) + "m";
}

void WriteBoth(const std::string& plain, const std::string& ansi) {
  runtime::WriteLine(kPlain, plain);
  runtime::WriteLine(kAnsi, ansi);
}

}  // namespace

void CenterTitle(std::string& title) {
  const size_t first = title.find_first_not_of(' ');
  const std::string trimmed = first == std::string::npos
                                  ? std::string()
                                  : title.substr(first, title.find_last_not_of(' ') - first + 1);
  // An odd blank goes to the right: a text 5 short of the line gets 2 in front. A longer text gets
  // none and is cut at its end.
  const size_t lead = trimmed.size() < kLineWidth ? (kLineWidth - trimmed.size()) / 2 : 0;
  title = (std::string(lead, ' ') + trimmed + std::string(kLineWidth, ' ')).substr(0, kLineWidth);
}

std::string CreditLine() {
  const std::string left = "TARN-VEX Utilities Team";
  const std::string right = "2026";
  // The subtraction is unsigned, so the two texts, 27 characters together, must fit in kLineWidth.
  return left + std::string(kLineWidth - left.size() - right.size(), ' ') + right;
}

bool IsListed(std::string_view name) {
  // The comparison covers all 30 characters, so a name must arrive with its padding to match.
  static const std::string kDeleted = "DELETED" + std::string(23, ' ');
  return name != kDeleted && name != std::string_view(kBlankName.data(), kBlankName.size());
}

std::string BulletinName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    // The cast keeps bytes from 0x80 up out of the control range where char is signed. Each blank
    // replaces one character, so the columns hold.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return shown;
}

std::string RankText(int rank) { return Right(runtime::NumberText(rank), 2); }

std::string ScoreText(float score) {
  // The ten blanks in front make the result exactly 10 wide: a 6-character number gets 4 of them,
  // and one longer than 10 loses its front.
  return Right(std::string(10, ' ') + runtime::NumberText(score), 10);
}

void WriteBulletins(const RankTable& table, const std::string& title_line) {
  const std::string indent(10, ' ');
  WriteBoth(std::string(kEsc) + "[2J", std::string(kEsc) + "[2J");
  WriteBoth(std::string(kEsc) + "[H", std::string(kEsc) + "[H");
  WriteBoth(title_line, Sgr("0;33;47") + title_line + Sgr("0;37;40"));
  WriteBoth("", "");
  WriteBoth("", "");
  // The heading is 4 + 6 + 29 + 5 = 44 wide, the same as a row with a two-character rank, 2
  // blanks, a 30-character name and 10 for the score.
  WriteBoth(indent + "    Player" + std::string(29, ' ') + "Score",
            indent + Sgr("0;36") + "    Player" + Sgr("1;37") + std::string(29, ' ') + "Score");
  WriteBoth(indent + std::string(44, '-'), indent + Sgr("1;33") + std::string(53, '-'));

  // A position that holds no player is skipped, not refilled from further down: the
  // bulletin shows the players among the first ten positions, ranked without gaps.
  int rank = 0;
  const size_t last = std::min(kListedPositions, table.size());
  for (size_t position = 1; position <= last; ++position) {
    const std::string_view name = table.Name(position);
    if (!IsListed(name)) continue;
    ++rank;
    const std::string rank_text = RankText(rank);
    const std::string score_text = ScoreText(table.Score(position));
    const std::string shown = BulletinName(name);
    WriteBoth(
        indent + rank_text + "  " + shown + score_text,
        indent + Sgr("1;34") + rank_text + "  " + Sgr("0;36") + shown + Sgr("1;37") + score_text);
  }
}

}  // namespace tarnvex::skeldrin

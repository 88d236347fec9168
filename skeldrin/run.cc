// The bulletin run from the banner to the last bulletin line.
#include <memory>
#include <string>

#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/files.h>

#include "skeldrin/bulletin.h"
#include "skeldrin/game_files.h"
#include "skeldrin/rank_table.h"
#include "skeldrin/skeldrin.h"

namespace tarnvex::skeldrin {

namespace {

enum class Phase { kBanner, kConfiguration, kPlayers, kBulletins };

ExitStatus StatusOf(Phase phase) {
  switch (phase) {
    case Phase::kBanner:
      return kRunFailed;
    case Phase::kConfiguration:
      return kConfigurationError;
    case Phase::kPlayers:
      return kPlayerFileError;
    case Phase::kBulletins:
      return kBulletinError;
  }
  return kRunFailed;
}

// The banner is printed from row 4, column 22; being 80 wide it cannot fit there and lands
// on row 5, and everything below follows from the console's line ends.
void ShowBanner(std::string& title_line) {
  runtime::ClearScreen();
  runtime::MoveCursor(4, 22);
  runtime::SetColor(3, 12);
  title_line = "  T A R N - V E X   B u l l e t i n   M a k e r  ";
  CenterTitle(title_line);
  runtime::PrintLine(title_line);
  runtime::PrintLine("");
  runtime::SetColor(6, 0);
  runtime::PrintLine(CreditLine());
  title_line = "S O R T I N G   P L A Y E R S";
  CenterTitle(title_line);
  runtime::PrintLine("");
  runtime::SetColor(15, 1);
  runtime::PrintLine(title_line);
  runtime::SetColor(7, 0);
}

}  // namespace

void Run() {
  // The trap runs after this frame has unwound, so the phase lives where the trap owns it.
  const auto phase = std::make_shared<Phase>(Phase::kBanner);
  runtime::SetErrorTrap([phase](const runtime::RuntimeError& error) {
    runtime::EndProgram(
        error.code() == runtime::ErrorCode::kFileLocked ? kBulletinsLocked : StatusOf(*phase),
        error.what());
  });

  std::string title_line;
  ShowBanner(title_line);

  *phase = Phase::kConfiguration;
  const Configuration config = ReadConfiguration(kConfigurationFile);

  // Once the bulletins' directories are known, a replace of the pair that an earlier run
  // left unfinished (killed, or cut off by a power failure) is finished or undone there,
  // whatever becomes of this run.
  *phase = Phase::kBulletins;
  runtime::RecoverOutput(config.plain_bulletin());
  runtime::RecoverOutput(config.ansi_bulletin());

  *phase = Phase::kPlayers;
  const RankTable table = RankPlayers(kPlayerFile);

  runtime::MoveCursor(13, 1);
  runtime::SetColor(15, 0);
  runtime::PrintLine("Now Writing " + config.plain_bulletin());
  runtime::PrintLine("Now Writing " + config.ansi_bulletin());
  runtime::SetColor(7, 0);

  // Output files replace their targets only when closed under a regular end, so a failure
  // from here on leaves the bulletins of the last good run as they were.
  *phase = Phase::kBulletins;
  runtime::OpenFile(config.plain_bulletin(), 1, runtime::FileMode::kOutput);
  runtime::OpenFile(config.ansi_bulletin(), 2, runtime::FileMode::kOutput);
  title_line = "T A R N V E X   T O P   1 0";
  CenterTitle(title_line);
  WriteBulletins(table, title_line);
  // The two replace their files as a pair or not at all: a full disk, a failed rename or a
  // signal never leaves a new plain bulletin beside the last run's ANSI one, and a run
  // overlapping this one in the same directories waits for the pair to be in place.
  runtime::CloseFiles({1, 2});
  runtime::SetColor(7, 0);
  runtime::EndProgram(kSuccess);
}

}  // namespace tarnvex::skeldrin

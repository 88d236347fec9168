// SKELDRIN's entry point: arguments, the emulated PC, the batch presenter, the exit status.
#include <cstdio>
#include <cstring>
#include <new>

#include "host/batch.h"
#include "pc/machine.h"
#include "runtime/errors.h"
#include "runtime/session.h"
#include "skeldrin/skeldrin.h"

namespace {

constexpr char kUsageLine[] = "usage: skeldrin [--help | --version]\n";

void PrintHelp() {
  std::fputs(kUsageLine, stdout);
  std::fputs(
      "Ranks the players of player.dat by score and writes the top-ten bulletin twice, as\n"
      "plain text and with ANSI colours, under the names in items 10 and 9 of tarnvex.cnf.\n"
      "Both game files are read from the current directory. Exit status: 0 done, 2 usage,\n"
      "3 configuration file, 4 player file, 5 bulletin not written, 6 bulletins held by\n"
      "another run.\n",
      stdout);
}

}  // namespace

static int RunMain(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintHelp();
    return skeldrin::kSuccess;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("skeldrin %s\n", TV_VERSION);
    return skeldrin::kSuccess;
  }
  if (argc > 1) {
    std::fputs(kUsageLine, stderr);
    return skeldrin::kUsage;
  }

  pc::Machine machine;
  machine.drives = pc::Drives::FromEnvironment();
  machine.SetPrinter(pc::Printer::FromEnvironment());
  host::Batch batch;
  batch.PlugInto(machine);
  runtime::ProgramResult result;
  std::string failure;
  {
    runtime::Session session(machine);
    result = runtime::RunProgram([&failure] { skeldrin::Run(failure); });
  }
  // The screen first, then why the run failed, so a log reads in order.
  batch.Finish(machine.memory);
  if (!failure.empty()) std::fprintf(stderr, "skeldrin: %s\n", failure.c_str());
  if (!result.message.empty()) std::fprintf(stderr, "skeldrin: %s\n", result.message.c_str());
  return result.status;
}

int main(int argc, char** argv) {
  try {
    return RunMain(argc, argv);
  } catch (const std::bad_alloc&) {
    // The run itself ends cleanly on running out of memory; this is the rest of the program.
    std::fputs("skeldrin: out of memory\n", stderr);
    return skeldrin::kRunFailed;
  }
}

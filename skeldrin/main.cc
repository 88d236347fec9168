// SKELDRIN's entry point: arguments, the emulated PC, the batch presenter, the exit status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <tarnvex/host/batch.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/quote.h>
#include <tarnvex/runtime/session.h>

#include "skeldrin/skeldrin.h"

using namespace tarnvex;

namespace {

constexpr char kUsageLine[] = "usage: skeldrin [--help | --version]\n";

void PrintHelp() {
  std::fputs(kUsageLine, stdout);
  std::fputs(
      "Ranks the players of player.dat by score and writes the top-ten bulletin twice,\n"
      "as plain text and with ANSI colours, under the names in items 10 and 9 of\n"
      "tarnvex.cnf. Both game files are read from the current directory.\n"
      "\n"
      "  --help     show this text and exit\n"
      "  --version  show the version and exit\n"
      "\n"
      "Exit status: 0 done, 2 usage, 3 configuration file, 4 player file, 5 bulletin\n"
      "not written, 6 bulletins held by another run, 7 standard output not written.\n",
      stdout);
}

// A write error on standard output is the run's failure, after whatever else it had; a reader
// that went away (EPIPE) is none: the run ends quietly, as a pipeline's tools do.
int WithOutputError(int status, int error) {
  if (error == 0 || error == EPIPE) return status;
  std::fprintf(stderr, "skeldrin: standard output: %s\n", std::strerror(error));
  return status == skeldrin::kSuccess ? skeldrin::kOutputError : status;
}

}  // namespace

static int RunMain(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintHelp();
    return WithOutputError(skeldrin::kSuccess, host::FlushStandardOutput());
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("skeldrin %s\n", TV_VERSION);
    return WithOutputError(skeldrin::kSuccess, host::FlushStandardOutput());
  }
  if (argc > 1) {
    // The first argument that is not taken is named, escaped as every name in a message is.
    const std::string_view arg =
        argc == 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "--version") != 0)
            ? argv[1]
            : argv[2];
    const bool option = arg.size() > 1 && arg[0] == '-' && arg != "--help" && arg != "--version";
    std::fprintf(stderr, "skeldrin: %s %s\n", option ? "unknown option" : "unexpected argument",
                 runtime::QuoteName(arg).c_str());
    std::fputs(kUsageLine, stderr);
    return skeldrin::kUsage;
  }

  pc::Machine machine;
  machine.drives = pc::Drives::FromEnvironment();
  machine.SetPrinter(pc::Printer::FromEnvironment());
  host::Batch batch;
  batch.PlugInto(machine);
  runtime::ProgramResult result;
  {
    runtime::Session session(machine);
    result = runtime::RunProgram(skeldrin::Run);
  }
  // The screen first, then why the run failed, so a log reads in order. The bulletins are
  // committed or discarded by now, so a closed pipe here cannot touch them.
  const int output_error = batch.Finish(machine.memory);
  for (const std::string& warning : result.warnings) {
    std::fprintf(stderr, "skeldrin: %s\n", warning.c_str());
  }
  if (!result.message.empty()) std::fprintf(stderr, "skeldrin: %s\n", result.message.c_str());
  return WithOutputError(result.status, output_error);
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

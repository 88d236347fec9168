// lexforge: the category maker's command line; the program itself lives in lexforge_lib.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "host/batch.h"
#include "host/terminal.h"
#include "lexforge/lexforge.h"
#include "pc/machine.h"
#include "runtime/errors.h"
#include "runtime/session.h"

namespace {

constexpr const char* kUsage = "usage: lexforge [--help | --version]\n";

constexpr const char* kHelp =
    "usage: lexforge [--help | --version]\n"
    "\n"
    "Full-screen category maker for the TARN-VEX word game. Choose Lex-Forge from the\n"
    "menu, type a category number, a title, the number of words and the words; the\n"
    "category is written to CATnn.DAT in the current directory.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

static int RunMain(int argc, char** argv) {
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (argc == 2) {
    const bool help = std::strcmp(argv[1], "--help") == 0;
    if (help || std::strcmp(argv[1], "--version") == 0) {
      std::fputs(help ? kHelp : "lexforge " TV_VERSION "\n", stdout);
      // A full disk under the text is an error; a reader that went away is none.
      const int error = host::FlushStandardOutput();
      if (error == 0 || error == EPIPE) return 0;
      std::fprintf(stderr, "lexforge: standard output: %s\n", std::strerror(error));
      return 1;
    }
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::unique_ptr<host::Terminal> term;
  try {
    term = host::Terminal::Open();
  } catch (const host::NoTerminal& e) {
    std::fprintf(stderr, "lexforge: %s\n", e.what());
    return 1;
  }

  pc::Machine machine(term->adapter());
  machine.drives = pc::Drives::FromEnvironment();
  machine.SetPrinter(pc::Printer::FromEnvironment());
  term->PlugInto(machine);
  runtime::ProgramResult result;
  try {
    runtime::Session session(machine);
    result = runtime::RunProgram([] { lexforge::Run(); });
  } catch (const std::exception& e) {
    // Unwinding has discarded any unfinished category file; the terminal comes back next.
    result = {1, e.what(), {}};
  }
  term.reset();
  for (const std::string& warning : result.warnings) {
    std::fprintf(stderr, "lexforge: %s\n", warning.c_str());
  }
  if (!result.message.empty()) std::fprintf(stderr, "lexforge: %s\n", result.message.c_str());
  return result.status;
}

int main(int argc, char** argv) {
  try {
    return RunMain(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("lexforge: out of memory\n", stderr);
    return 1;
  }
}

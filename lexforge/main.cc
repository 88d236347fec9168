// lexforge: the category maker's command line; the program itself lives in lexforge_lib.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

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
    if (std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
      std::fputs("lexforge " TV_VERSION "\n", stdout);
      return 0;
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
    result = {1, e.what()};
  }
  term.reset();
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

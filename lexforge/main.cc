// lexforge: the category maker's entry point; the full-screen program lives in lexforge_lib,
// the forms that run without a terminal in lexforge_cli.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/terminal.h"
#include "lexforge/command_line.h"
#include "lexforge/lexforge.h"
#include "pc/machine.h"
#include "runtime/errors.h"
#include "runtime/session.h"

static int RunFullScreen() {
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

static int RunMain(int argc, char** argv) {
  const lexforge::CommandLine command =
      lexforge::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (command.form == lexforge::Form::kFullScreen) return RunFullScreen();
  lexforge::Streams streams;
  streams.out_terminal = isatty(STDOUT_FILENO) != 0;
  streams.in_terminal = isatty(STDIN_FILENO) != 0;
  return lexforge::RunForm(command, streams);
}

int main(int argc, char** argv) {
  try {
    return RunMain(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("lexforge: out of memory\n", stderr);
    return 1;
  }
}

// lexforge: the category maker's entry point; the full-screen program lives in lexforge_lib,
// the forms that run without a terminal in lexforge_cli.
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <tarnvex/host/terminal.h>

#include "lexforge/command_line.h"
#include "lexforge/lexforge.h"

using namespace tarnvex;

static int RunMain(int argc, char** argv) {
  const lexforge::CommandLine command =
      lexforge::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (command.form == lexforge::Form::kFullScreen) {
    return host::RunFullScreen("lexforge", [] { lexforge::Run(); });
  }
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

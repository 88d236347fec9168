// LEXFORGE's command line: the full-screen program, or one of the forms that run without a
// terminal (--make, --list, --check), --help and --version.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lexforge/make_category.h"

namespace tarnvex::lexforge {

// Exit statuses of the command-line forms; the full-screen program ends with 0 or 1 (or by
// a signal).
enum CommandStatus : int {
  kDone = 0,
  kFailed = 1,               // a file not written or read; --check: a file that is not clean
  kUsage = 2,                // a command line that is none of the forms
  kRefusedInput = kRefused,  // --make: the number, the title or the word list refused
};

enum class Form { kFullScreen, kHelp, kVersion, kMake, kList, kCheck, kUsageError };

struct CommandLine {
  Form form = Form::kFullScreen;
  std::vector<std::string> operands;  // --make: NUMBER TITLE [FILE]; --list: [DIR]; --check
  bool long_list = false;             // --list --long
  std::string error;                  // kUsageError: what was wrong, for the message
};

// The arguments after the program's name. "--" ends the options of a form, so a directory
// or file whose name starts with '-' can be given; "-" as --make's FILE is standard input.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage lines and the whole --help text; every line within 79 columns.
extern const char kUsageText[];
extern const char kHelpText[];

// Where a form reads and writes. `out_terminal` picks --list's layout; `in_terminal` has
// --make say that it is reading the words from the terminal.
struct Streams {
  int in = 0;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool out_terminal = false;
  bool in_terminal = false;
};

// Runs every form but the full-screen program and returns its exit status. None of them
// needs a terminal or changes a terminal's modes.
int RunForm(const CommandLine& command, const Streams& streams);

// A file name as the forms show it: as it is when it can be, or quoted with its unsafe
// bytes escaped (as messages quote names) when it holds any, or blanks at its ends.
std::string ShownName(const std::string& name);

}  // namespace tarnvex::lexforge

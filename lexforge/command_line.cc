// The command-line forms of LEXFORGE: parsing, --make on a batch machine, --list, --check.
#include "lexforge/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <tarnvex/host/batch.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/quote.h>
#include <tarnvex/runtime/session.h>

#include "host/posix_disk.h"
#include "lexforge/category_check.h"
#include "lexforge/category_rules.h"

namespace tarnvex::lexforge {

// Turns the program's arguments into a CommandLine and runs the form it names. ParseCommandLine
// reads and writes no files: it sets the form, operands and options, or an error text. RunForm
// then prints a text or calls Make, List or Check. Make runs MakeCategory in a runtime session on
// a batch machine, while List and Check go through the system disk and CheckCategoryFile. Results
// go to streams.out and complaints to streams.err, and Finish turns a failed write of the results
// into a failing status.
const char kUsageText[] =
    "usage: lexforge\n"
    "       lexforge --make NUMBER TITLE [FILE]\n"
    "       lexforge --list [--long] [DIR]\n"
    "       lexforge --check [FILE...]\n"
    "       lexforge --help | --version\n";

// The usage lines are written out again at the top, so a change to a form has to be made in both
// texts.
const char kHelpText[] =
    "usage: lexforge\n"
    "       lexforge --make NUMBER TITLE [FILE]\n"
    "       lexforge --list [--long] [DIR]\n"
    "       lexforge --check [FILE...]\n"
    "       lexforge --help | --version\n"
    "\n"
    "Category maker for the TARN-VEX word game. Without arguments, the full-screen\n"
    "editor: choose Lex-Forge from the menu and type a category number, a title, the\n"
    "number of words and the words; the category is written to CATnn.DAT in the\n"
    "current directory. The other forms need no terminal:\n"
    "\n"
    "  --make NUMBER TITLE [FILE]\n"
    "      write category NUMBER (-32768 to 32767) with TITLE and the words of FILE\n"
    "      (standard input without FILE or for -), one a line; blank lines and\n"
    "      lines starting with # are passed over. The same file, by the same rules,\n"
    "      as the editor writes; lines refused are named, and nothing is written.\n"
    "  --list [--long] [DIR]\n"
    "      one line per category file of DIR (the current directory) in category\n"
    "      order: number, file, words, check, title; --long adds the words.\n"
    "      Tab-separated, without a heading, when not written to a terminal.\n"
    "  --check [FILE...]\n"
    "      report as FILE:LINE: reason all that would make the game read a\n"
    "      category file wrongly (without FILE, every CAT*.DAT here); changes\n"
    "      nothing.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, every file checked clean; 1 a file not written or read,\n"
    "or a file not clean; 2 usage; 3 --make refused its number, title or words.\n";

namespace {

// A lone "-" is no option, as --make takes it for standard input. "-5" and "--" do count as
// options, so ParseCommandLine has to deal with negative numbers and "--" before it asks here.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// Serves the wording of errors alone: an option missing from this list is reported as unknown
// where it is merely misplaced.
bool KnownOption(const std::string& arg) {
  return arg == "--make" || arg == "--list" || arg == "--check" || arg == "--long" ||
         arg == "--help" || arg == "--version";
}

CommandLine UsageError(std::string error) {
  CommandLine command;
  command.form = Form::kUsageError;
  command.error = std::move(error);
  return command;
}

// An option where the form does not take it.
CommandLine Misplaced(const std::string& arg, const std::string& form) {
  if (!IsOption(arg)) return UsageError("unexpected argument " + runtime::QuoteName(arg));
  if (!KnownOption(arg)) return UsageError("unknown option " + runtime::QuoteName(arg));
  if (arg == "--long") return UsageError("--long goes only with --list");
  return UsageError(arg + " cannot be given with " + form);
}

// Texts of the forms' output: the bytes the editor writes as they are, any other as \xHH,
// so a file copied from elsewhere cannot send control sequences to a terminal or break the
// columns of the tab-separated form.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The unsigned value is needed for the shifts below: a plain char may be negative for bytes
    // from 128 up and would index before kHex. A tab, byte 9, comes out as \x09.
    const auto byte = static_cast<unsigned char>(c);
    if (EditorByte(byte)) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// Ends a form: a failed write of its output is its failure; a reader that went away is
// none, as with the other tools of a pipeline.
int Finish(const Streams& streams, int status) {
  // ferror may report a write that failed earlier while this flush succeeds. errno would then be
  // left from some other call, so it is cleared first and a 0 is shown as EIO.
  errno = 0;
  if (std::fflush(streams.out) == 0 && std::ferror(streams.out) == 0) return status;
  const int error = errno != 0 ? errno : EIO;
  if (error == EPIPE) return status;
  std::fprintf(streams.err, "lexforge: standard output: %s\n", std::strerror(error));
  return kFailed;
}

int Make(const CommandLine& command, const Streams& streams) {
  // ParseCommandLine refuses --make with fewer than two operands, so both of these exist.
  const std::string& number = command.operands[0];
  const std::string& title = command.operands[1];
  const bool from_input = command.operands.size() < 3 || command.operands[2] == "-";
  const std::string path = from_input ? std::string() : command.operands[2];
  const std::string list_name = from_input ? std::string("standard input") : ShownName(path);

  pc::Machine machine;
  machine.drives = pc::Drives::FromEnvironment();
  // The batch host: no screen, no keys, and signals discard the unfinished category file.
  host::Batch batch(streams.err);
  batch.PlugInto(machine);
  // Words from a pipe or a redirected file get no prompt.
  if (from_input && streams.in_terminal) {
    std::fputs("lexforge: reading the words from the terminal, one a line; Ctrl+D ends them\n",
               streams.err);
    std::fflush(streams.err);
  }
  std::vector<std::string> messages;
  runtime::ProgramResult result;
  {
    // The inner block ends the session before anything is printed below; messages and result are
    // declared outside it to outlive it.
    runtime::Session session(machine);
    result = runtime::RunProgram([&] { MakeCategory(number, title, path, list_name, messages); });
  }
  for (const std::string& message : messages) {
    std::fprintf(streams.err, "lexforge: %s\n", message.c_str());
  }
  if (!result.message.empty()) std::fprintf(streams.err, "lexforge: %s\n", result.message.c_str());
  // Nothing was written to streams.out here, so there is no output for Finish to check.
  return result.status;
}

// This is the number on the file's count line, not the number of words found, and it is empty when
// that line holds no number.
std::string WordsText(const CategoryScan& scan) {
  return scan.count ? std::to_string(*scan.count) : std::string();
}

std::string FaultsText(const CategoryScan& scan) {
  const size_t faults = scan.findings.size();
  if (faults == 0) return "clean";
  return std::to_string(faults) + (faults == 1 ? " fault" : " faults");
}

// A text wider than its column is returned whole, so the row shifts but loses nothing; the test
// also keeps the unsigned subtraction from wrapping.
std::string Padded(std::string text, size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string blanks(width - text.size(), ' ');
  return right ? blanks + text : text + blanks;
}

// The words of a category laid out in columns under its line, within 79 columns.
void PrintWordColumns(std::FILE* out, const std::vector<std::string>& words) {
  constexpr size_t kIndent = 6;
  constexpr size_t kGap = 2;
  constexpr size_t kLineWidth = 79;
  // Starts at 1 so that empty words still get a column.
  size_t width = 1;
  for (const std::string& word : words) width = std::max(width, word.size());
  // The last column needs no gap after it, so one gap is added to the room before dividing. Words
  // 25 wide give (79 - 6 + 2) / 27 = 2 columns. A word wider than the room would give 0, and the
  // max keeps the next division from dividing by it.
  const size_t columns = std::max<size_t>(1, (kLineWidth - kIndent + kGap) / (width + kGap));
  const size_t rows = (words.size() + columns - 1) / columns;
  for (size_t row = 0; row < rows; ++row) {
    std::string line(kIndent, ' ');
    for (size_t column = 0; column < columns; ++column) {
      // Words run down the columns: five words in two columns take three rows, showing words 0 and
      // 3, then 1 and 4, then 2 alone, where index 5 ends the row.
      const size_t at = column * rows + row;
      if (at >= words.size()) break;
      if (column > 0) line += std::string(kGap, ' ');
      line += Padded(words[at], width, false);
    }
    // For a line of blanks the search gives npos, and adding 1 wraps it to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    std::fprintf(out, "%s\n", line.c_str());
  }
}

int List(const CommandLine& command, const Streams& streams) {
  const std::string dir = command.operands.empty() ? std::string(".") : command.operands[0];
  pc::Disk& disk = host::SystemDisk();
  std::string error;
  const std::vector<std::string> names = CategoryFileNames(disk, dir, error);
  // A failed listing also returns no names, so it has to be told apart before the test for an
  // empty list.
  if (!error.empty()) {
    std::fprintf(streams.err, "lexforge: %s: cannot list: %s\n", runtime::QuoteName(dir).c_str(),
                 error.c_str());
    return kFailed;
  }
  if (names.empty()) {
    std::fprintf(streams.err, "lexforge: no category files (CAT*.DAT) in %s\n",
                 runtime::QuoteName(dir).c_str());
    return Finish(streams, kDone);
  }
  if (streams.out_terminal) std::fputs("  No.  File        Words  Check      Title\n", streams.out);
  // One buffer serves all files. Each scan is used up within its round, before the next call
  // refills the buffer under its views.
  std::string bytes;
  for (const std::string& name : names) {
    const CategoryScan scan = CheckCategoryFile(disk, dir + "/" + name, bytes);
    const std::optional<int> number = NameNumber(name);
    const std::string number_text = number ? std::to_string(*number) : std::string();
    std::vector<std::string> words;
    if (command.long_list) {
      // Words are escaped before they are laid out, so the column widths are those of the text as
      // shown.
      for (const std::string_view word : scan.words) words.push_back(Printable(word));
    }
    if (streams.out_terminal) {
      // The widths 5, 10, 5 and 9, with two blanks between, match the heading above and must
      // change with it.
      std::string line = Padded(number ? number_text : "?", 5, true) + "  " +
                         Padded(ShownName(name), 10, false) + "  " +
                         Padded(scan.count ? WordsText(scan) : "?", 5, true) + "  " +
                         Padded(FaultsText(scan), 9, false) + "  " + Printable(scan.title);
      line.erase(line.find_last_not_of(' ') + 1);
      std::fprintf(streams.out, "%s\n", line.c_str());
      if (command.long_list) PrintWordColumns(streams.out, words);
    } else {
      // A missing number or count leaves its field empty, so later fields keep their places; the
      // words come last because their number varies.
      std::string line = number_text + '\t' + Printable(name) + '\t' + WordsText(scan) + '\t' +
                         (scan.clean() ? "clean" : "faulty") + '\t' + Printable(scan.title);
      for (const std::string& word : words) line += '\t' + word;
      std::fprintf(streams.out, "%s\n", line.c_str());
    }
  }
  // Faulty files do not change the status here; Check is the form that fails on them.
  return Finish(streams, kDone);
}

int Check(const CommandLine& command, const Streams& streams) {
  pc::Disk& disk = host::SystemDisk();
  std::vector<std::string> paths = command.operands;
  if (paths.empty()) {
    std::string error;
    // The names are used as paths without a directory in front, which works because the directory
    // listed is the current one.
    paths = CategoryFileNames(disk, ".", error);
    if (!error.empty()) {
      std::fprintf(streams.err, "lexforge: the current directory: cannot list: %s\n",
                   error.c_str());
      return kFailed;
    }
    if (paths.empty()) {
      std::fputs("lexforge: no category files (CAT*.DAT) in the current directory\n", streams.err);
      return Finish(streams, kDone);
    }
  }
  int status = kDone;
  std::string bytes;
  std::string out;
  for (const std::string& path : paths) {
    const CategoryScan scan = CheckCategoryFile(disk, path, bytes);
    if (scan.clean()) continue;
    // Once set, the failure stays, whatever the files after it are like.
    status = kFailed;
    const std::string shown = ShownName(path);
    for (const Finding& finding : scan.findings) {
      out += shown;
      if (finding.line > 0) out += ':' + std::to_string(finding.line);
      out += ": ";
      out += finding.reason;
      out += '\n';
    }
    // The result is not tested here because the stream keeps its error mark, which Finish looks
    // at.
    std::fwrite(out.data(), 1, out.size(), streams.out);
    out.clear();
  }
  return Finish(streams, status);
}

}  // namespace

std::string ShownName(const std::string& name) {
  const std::string quoted = runtime::QuoteName(name);
  // Two characters more is what the quotes alone add; a longer result means that something in the
  // name was changed as well. The test for an empty name comes first because front and back need a
  // character.
  const bool plain = !name.empty() && name.front() != ' ' && name.back() != ' ' &&
                     quoted.size() == name.size() + 2;
  return plain ? name : quoted;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine command;
  // Without arguments the command keeps the defaults of CommandLine.
  if (args.empty()) return command;
  const std::string& first = args[0];
  if (first == "--help" || first == "--version") {
    if (args.size() > 1) return Misplaced(args[1], first);
    command.form = first == "--help" ? Form::kHelp : Form::kVersion;
    return command;
  }
  if (first == "--make" || first == "--list" || first == "--check") {
    command.form = first == "--make" ? Form::kMake : first == "--list" ? Form::kList : Form::kCheck;
    bool options = true;
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string& arg = args[i];
      // --make's number may well be negative: its operands are taken as they come.
      if (command.form == Form::kMake && command.operands.size() < 2 && arg != "--") {
        // "--make -5 --list" therefore takes "--list" as the title. A third operand goes through
        // the option tests below, so a file name starting with "-" needs "--" before it.
        command.operands.push_back(arg);
        continue;
      }
      if (options && arg == "--") {
        // The first "--" is dropped; a later one is an operand like any other.
        options = false;
      } else if (options && command.form == Form::kList && arg == "--long") {
        command.long_list = true;
      } else if (options && IsOption(arg)) {
        return Misplaced(arg, first);
      } else {
        command.operands.push_back(arg);
      }
    }
    if (command.form == Form::kMake && command.operands.size() < 2) {
      return UsageError("--make needs a category number and a title");
    }
    const size_t most = command.form == Form::kMake   ? 3
                        : command.form == Form::kList ? 1
                                                      : SIZE_MAX;
    if (command.operands.size() > most) {
      // Operands count from 0, so operands[most] is the first one too many: with "--list A B" it
      // is B.
      return UsageError("unexpected argument " + runtime::QuoteName(command.operands[most]));
    }
    return command;
  }
  // The form name can stay empty: the other known options were handled above, and --long has a
  // message that does not use it.
  if (IsOption(first)) return Misplaced(first, "");
  return UsageError("unexpected argument " + runtime::QuoteName(first));
}

int RunForm(const CommandLine& command, const Streams& streams) {
  switch (command.form) {
    case Form::kHelp:
      std::fputs(kHelpText, streams.out);
      return Finish(streams, kDone);
    case Form::kVersion:
      // TV_VERSION must be a string literal, as it is joined to its neighbours at compile time.
      std::fputs("lexforge " TV_VERSION "\n", streams.out);
      return Finish(streams, kDone);
    case Form::kMake:
      return Make(command, streams);
    case Form::kList:
      return List(command, streams);
    case Form::kCheck:
      return Check(command, streams);
    case Form::kUsageError:
    case Form::kFullScreen:
      break;
  }
  // A usage error explains itself before the usage lines; a command without an error text gets
  // those lines alone.
  if (!command.error.empty()) std::fprintf(streams.err, "lexforge: %s\n", command.error.c_str());
  std::fputs(kUsageText, streams.err);
  return kUsage;
}

}  // namespace tarnvex::lexforge

// LEXFORGE's command-line forms in-process: parsing, --make on a machine whose disk fails or
// is interrupted at every call, --list and --check on real directories.
#include "lexforge/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <tarnvex/host/headless.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/session.h>

#include "host/faulty_disk.h"
#include "host/posix_disk.h"
#include "host/signal_guard.h"
#include "lexforge/make_category.h"
#include "tests/support/case_name.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disks.h"

using namespace tarnvex;

namespace {

using lexforge::CommandLine;
using lexforge::Form;

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// --- Parsing -------------------------------------------------------------------------------

struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  Form form;
  std::vector<std::string> operands;
  // The exact message of a usage error. Cases that parse well leave it empty, and the test then
  // checks that no error was set.
  std::string error = "";
  bool long_list = false;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// All four results are compared in every case, so a usage error must also come back without
// operands, and --long must not be set where it was not given.
TEST_P(ParseTest, TellsTheFormAndItsOperands) {
  const CommandLine command = lexforge::ParseCommandLine(GetParam().args);
  EXPECT_EQ(command.form, GetParam().form);
  EXPECT_EQ(command.operands, GetParam().operands);
  EXPECT_EQ(command.error, GetParam().error);
  EXPECT_EQ(command.long_list, GetParam().long_list);
}

// A negative number after --make is an operand, while -x after --check is an unknown option. After
// "--" everything is an operand, so "--list -- --long" lists a directory named --long. Options may
// also follow operands, as in "--list dir --long". An escape byte in an unknown option is shown as
// the text \x1b, so the message cannot send control sequences to the terminal.
INSTANTIATE_TEST_SUITE_P(
    LexforgeCommandLineTest, ParseTest,
    ::testing::Values(
        ParseCase{"None", {}, Form::kFullScreen, {}},
        ParseCase{"Help", {"--help"}, Form::kHelp, {}},
        ParseCase{"Version", {"--version"}, Form::kVersion, {}},
        ParseCase{"MakeFromInput", {"--make", "5", "animals"}, Form::kMake, {"5", "animals"}},
        ParseCase{"MakeNegativeFromFile",
                  {"--make", "-4", "T", "w.txt"},
                  Form::kMake,
                  {"-4", "T", "w.txt"}},
        ParseCase{
            "MakeAfterDashDash", {"--make", "--", "-4", "T", "-"}, Form::kMake, {"-4", "T", "-"}},
        ParseCase{"MakeWithoutTitle",
                  {"--make", "5"},
                  Form::kUsageError,
                  {},
                  "--make needs a category number and a title"},
        ParseCase{"MakeExtra",
                  {"--make", "5", "T", "a", "b"},
                  Form::kUsageError,
                  {},
                  "unexpected argument 'b'"},
        ParseCase{"List", {"--list"}, Form::kList, {}},
        ParseCase{"ListLongDir", {"--list", "dir", "--long"}, Form::kList, {"dir"}, "", true},
        ParseCase{"ListDashDir", {"--list", "--", "--long"}, Form::kList, {"--long"}},
        ParseCase{
            "ListTwoDirs", {"--list", "a", "b"}, Form::kUsageError, {}, "unexpected argument 'b'"},
        ParseCase{"CheckFiles", {"--check", "A", "B"}, Form::kCheck, {"A", "B"}},
        ParseCase{"CheckLong",
                  {"--check", "--long"},
                  Form::kUsageError,
                  {},
                  "--long goes only with --list"},
        ParseCase{"CheckList",
                  {"--check", "--list"},
                  Form::kUsageError,
                  {},
                  "--list cannot be given with --check"},
        ParseCase{"Unknown", {"--frob"}, Form::kUsageError, {}, "unknown option '--frob'"},
        ParseCase{
            "UnknownInAForm", {"--check", "-x"}, Form::kUsageError, {}, "unknown option '-x'"},
        ParseCase{
            "UnknownEscaped", {"--\x1b[2J"}, Form::kUsageError, {}, "unknown option '--\\x1b[2J'"},
        ParseCase{
            "Operand", {"CAT05.DAT"}, Form::kUsageError, {}, "unexpected argument 'CAT05.DAT'"},
        ParseCase{"HelpAndMore",
                  {"--help", "--version"},
                  Form::kUsageError,
                  {},
                  "--version cannot be given with --help"}),
    testing_support::CaseName());

// --- Running a form ------------------------------------------------------------------------

std::string Contents(std::FILE* f) {
  // The stream was last written to, and C requires a flush or a repositioning before it may be
  // read.
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buffer[4096];
  // Appends exactly the n bytes read, so zero bytes in the output are kept; the loop ends when
  // fread returns 0.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
  return out;
}

// What one command left behind. The status starts at -1 so that a run that never set it cannot
// pass for success.
struct FormRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Parses and runs a command in this process with its output caught in temporary files. The
// terminal flag stands in for a real terminal and selects the layout of the listing. Both files
// must be read before fclose, which deletes them.
FormRun RunLexforge(const std::vector<std::string>& args, bool terminal = false) {
  lexforge::Streams streams;
  streams.out = std::tmpfile();
  streams.err = std::tmpfile();
  streams.out_terminal = terminal;
  FormRun run;
  run.status = lexforge::RunForm(lexforge::ParseCommandLine(args), streams);
  run.out = Contents(streams.out);
  run.err = Contents(streams.err);
  std::fclose(streams.out);
  std::fclose(streams.err);
  return run;
}

// Lengths are counted in bytes without the newline; 79 leaves the last column of an 80-column
// screen free.
TEST(LexforgeCommandLineTest, HelpAndUsageKeepWithin79Columns) {
  for (const char* text : {lexforge::kHelpText, lexforge::kUsageText}) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  }
}

// The numbers -9 to 90 make one hundred files, written from 90 down so that the order on disk
// cannot give the expected result by itself. CATAB.DAT adds a line without a number at the end,
// and notes.txt must not appear, hence 101 lines.
TEST(LexforgeCommandLineTest, ListShowsAHundredCategoriesInCategoryOrder) {
  const testing_support::TempDir dir(false);
  std::vector<int> numbers;
  for (int n = -9; n <= 90; ++n) numbers.push_back(n);
  // Written in another order than the listing's.
  for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
    const int n = *it;
    // Numbers from 0 to 9 get a leading zero and negative ones a minus sign, so 5 is CAT05.DAT and
    // -4 is CAT-4.DAT, always nine characters here.
    const std::string name =
        n < 0 ? "CAT-" + std::to_string(-n) + ".DAT"
              : "CAT" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".DAT";
    // Every multiple of seven, such as -7, 0 and 14, is written with a lower-case "cat", so the
    // listing must find names without regard to case.
    dir.Write(n % 7 == 0 ? "cat" + name.substr(3) : name,
              Lines({"TITLE " + std::to_string(n), "1", "W" + std::to_string(n)}));
  }
  dir.Write("CATAB.DAT", Lines({"ODD", "0"}));
  dir.Write("notes.txt", "not a category");
  const FormRun run = RunLexforge({"--list", dir.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 101u);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    // Takes the nine characters after the first tab as the name, since its case differs from file
    // to file. The title repeats the number, which ties each line to the file it came from.
    const std::string name = got[i].substr(got[i].find('\t') + 1, 9);
    EXPECT_EQ(got[i], std::to_string(n) + "\t" + name + "\t1\tclean\tTITLE " + std::to_string(n));
  }
  // A name without a number leaves the first column empty, but the tab stays, so the columns keep
  // their places for scripts.
  EXPECT_EQ(got[100], "\tCATAB.DAT\t0\tfaulty\tODD");
}

// The same two files are listed in both layouts. A terminal gets headings, aligned columns, a
// count of faults and the words on a line of their own; otherwise each category is one line of
// tab-separated fields with its words at the end. The tab inside the bad title is shown as \x09,
// so it cannot be taken for a field separator.
TEST(LexforgeCommandLineTest, ListLaysOutForTheTerminalAndForScripts) {
  const testing_support::TempDir dir(false);
  dir.Write("CAT05.DAT", Lines({"ANIMALS", "3", "CAT", "DOG", "EMU"}));
  dir.Write("CAT-4.DAT", "bad\x1b[2J\tTITLE\n7\n");
  const FormRun terminal = RunLexforge({"--list", "--long", dir.path()}, true);
  EXPECT_EQ(terminal.status, 0);
  EXPECT_EQ(terminal.out,
            "  No.  File        Words  Check      Title\n"
            "   -4  CAT-4.DAT       7  4 faults   bad\\x1b[2J\\x09TITLE\n"
            "    5  CAT05.DAT       3  clean      ANIMALS\n"
            "      CAT  DOG  EMU\n");
  const FormRun script = RunLexforge({"--list", "--long", dir.path()});
  EXPECT_EQ(script.out,
            "-4\tCAT-4.DAT\t7\tfaulty\tbad\\x1b[2J\\x09TITLE\n"
            "5\tCAT05.DAT\t3\tclean\tANIMALS\tCAT\tDOG\tEMU\n");
}

// An empty directory is no failure: the status is 0, and the note goes to the error stream so that
// the output stays empty for a script. A directory that cannot be listed gives status 1.
TEST(LexforgeCommandLineTest, ListOfAMissingOrEmptyDirectory) {
  const testing_support::TempDir dir(false);
  const FormRun empty = RunLexforge({"--list", dir.path()});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "lexforge: no category files (CAT*.DAT) in '" + dir.path() + "'\n");
  const FormRun missing = RunLexforge({"--list", dir.File("none")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "lexforge: '" + dir.File("none") + "': cannot list: No such file or directory\n");
}

// The directory holds one clean file and one for each kind of fault. The clean file gets no line,
// and the others are reported in name order. A fault inside a file carries its line number, while
// a fault of the file itself does not. One fault anywhere makes the status 1, but the remaining
// files are still checked.
TEST(LexforgeCommandLineTest, CheckReportsEveryFileAndChangesNone) {
  testing_support::TempDir dir;  // --check without files looks in the current directory
  const std::string clean = Lines({"ANIMALS", "3", "CAT", "DOG", "EMU"});
  dir.Write("CAT05.DAT", clean);
  dir.Write("CAT06.DAT", "fruit\r\n1\r\nAPPLE\r\n");
  dir.Write("CAT123.DAT", Lines({"T", "0"}));
  std::filesystem::create_directory(dir.File("CAT07.DAT"));
  ASSERT_EQ(mkfifo(dir.File("CAT08.DAT").c_str(), 0600), 0);  // never waited on
  const std::string fault_lines =
      "CAT06.DAT:1: lower-case letter at column 1: the editor writes capitals\n"
      "CAT07.DAT: is a directory\n"
      "CAT08.DAT: not a regular file\n"
      "CAT123.DAT: name not of the form CATnn.DAT (nn: 00 to 99, or -1 to -9)\n";
  const FormRun all = RunLexforge({"--check"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.out, fault_lines);
  EXPECT_EQ(all.err, "");

  const FormRun one = RunLexforge({"--check", "CAT05.DAT"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, "");
  const FormRun missing = RunLexforge({"--check", "CAT05.DAT", "CAT09.DAT"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "CAT09.DAT: cannot open: No such file or directory\n");

  // A file over the largest category is refused without being read whole.
  const int big = open(dir.File("CAT10.DAT").c_str(), O_WRONLY | O_CREAT, 0600);
  // Sets the size without writing any data. The shift is done in 64 bits because 2 << 30 is
  // 2147483648, one more than a 32-bit int holds.
  ASSERT_EQ(ftruncate(big, int64_t{2} << 30), 0);
  close(big);
  const FormRun huge = RunLexforge({"--check", "CAT10.DAT"});
  EXPECT_EQ(huge.status, 1);
  // The limit equals a 24-character title, the count 32767 and 32767 words of 25 characters, each
  // line with CR LF: 26 + 7 + 32767 * 27 = 884742.
  EXPECT_EQ(huge.out, "CAT10.DAT: 2147483648 bytes, more than any category file holds (884742)\n");

  EXPECT_EQ(dir.Read("CAT05.DAT"), clean);
  EXPECT_EQ(dir.Read("CAT06.DAT"), "fruit\r\n1\r\nAPPLE\r\n");
  EXPECT_EQ(dir.Listing(), "CAT05.DAT CAT06.DAT CAT07.DAT CAT08.DAT CAT10.DAT CAT123.DAT");
}

// --- --make on a machine -------------------------------------------------------------------

class MakeCategoryTest : public ::testing::Test, public testing_support::HeadlessPc<> {
 protected:
  // Every disk call of the machine goes through disk_, so a test can make a chosen one fail.
  MakeCategoryTest() { machine.PlugDisk(&disk_); }

  // A whole --make on the machine; the status it ends with.
  int Make(const std::string& number, const std::string& title, const std::string& words) {
    // Written through the directory helper and not through disk_, so a fault injected beforehand
    // meets only the program's own calls.
    dir_.Write("words.txt", words);
    // Each run starts with no messages, so an expectation covers the latest Make alone.
    messages_.clear();
    runtime::Session session(machine);
    const runtime::ProgramResult result = runtime::RunProgram([&] {
      lexforge::MakeCategory(number, title, dir_.File("words.txt"), "words.txt", messages_);
    });
    // The message of an error stop comes back in the result and not through messages_; appending
    // it lets the tests look for both in one place.
    if (!result.message.empty()) messages_.push_back(result.message);
    return result.status;
  }

  testing_support::TempDir dir_;
  // Wraps the real disk and passes calls on until a test injects a fault.
  host::FaultyDisk disk_{host::SystemDisk()};
  std::vector<std::string> messages_;
};

// The existing file is replaced under its own lower-case name and keeps its mode 0640, rather than
// a second CAT05.DAT appearing beside it. Texts are treated as in the editor: " big cats " becomes
// " BIG CATS", with the trailing blank cut and the leading one kept. Number 123 again gives
// CAT23.DAT.
TEST_F(MakeCategoryTest, WritesAndReplacesAsTheEditorDoes) {
  const std::string old = Lines({"OLD", "1", "WORD"});
  dir_.Write("cat05.dat", old);  // found without regard to case, as DOS names are
  chmod(dir_.File("cat05.dat").c_str(), 0640);
  EXPECT_EQ(Make("5", " big cats ", "lion\n Snow leopard  \n"), 0);
  EXPECT_EQ(messages_, std::vector<std::string>{});
  EXPECT_EQ(dir_.Read("cat05.dat"), Lines({" BIG CATS", "2", "LION", " SNOW LEOPARD"}));
  struct stat st {};
  ASSERT_EQ(stat(dir_.File("cat05.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir_.Listing(), "cat05.dat words.txt");

  EXPECT_EQ(Make("123", "T", "x\n"), 0);
  EXPECT_EQ(Make("-4", "T", "x\n"), 0);
  EXPECT_EQ(dir_.Listing(), "CAT-4.DAT CAT23.DAT cat05.dat words.txt");
}

TEST_F(MakeCategoryTest, RefusedOrFailedLeavesTheOldFileAlone) {
  const std::string old = Lines({"OLD", "1", "WORD"});
  dir_.Write("CAT05.DAT", old);
  EXPECT_EQ(Make("5", "T", "ok\nx\ty\n" + std::string(30, 'z') + "\n"), lexforge::kRefused);
  EXPECT_EQ(messages_,
            (std::vector<std::string>{
                "words.txt:2: tab at column 2 (the editor takes blanks, not tabs)",
                "words.txt:3: word of 30 characters, over 25", "CAT05.DAT not written"}));
  EXPECT_EQ(dir_.Read("CAT05.DAT"), old);

  EXPECT_EQ(Make("5", std::string(25, 't'), "ok\n"), lexforge::kRefused);
  EXPECT_EQ(messages_, std::vector<std::string>{"title of 25 characters, over 24"});

  // A full disk at a write: the old file must survive, and the listing shows that no partly
  // written file stays behind.
  disk_.Inject({host::DiskOp::kWrite, ENOSPC});
  EXPECT_EQ(Make("5", "T", "ok\n"), 1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("'CAT05.DAT'"), std::string::npos) << messages_[0];
  EXPECT_EQ(dir_.Read("CAT05.DAT"), old);
  EXPECT_EQ(dir_.Listing(), "CAT05.DAT words.txt");
  // Removes the write fault, so that the next run meets only the read fault injected below.
  disk_.Clear();

  // The fault names words.txt, so it strikes the reading of the words. Unreadable input counts as
  // refused, not as an error stop, and the message says that the category was not written.
  disk_.Inject({host::DiskOp::kRead, EIO, 1, "words.txt"});
  EXPECT_EQ(Make("5", "T", "ok\n"), lexforge::kRefused);
  EXPECT_EQ(messages_, std::vector<std::string>{
                           "words.txt: cannot read: Input/output error (CAT05.DAT not written)"});
  EXPECT_EQ(dir_.Read("CAT05.DAT"), old);
}

struct FileSystemCase {
  const char* name;
  // What the simulated file system cannot do, so that the test also covers the way of writing used
  // when a feature is absent.
  testing_support::LimitedDisk::Lacks lacks;
};
void PrintTo(const FileSystemCase& c, std::ostream* os) { *os << c.name; }

class MakeInterruptedTest : public ::testing::TestWithParam<FileSystemCase> {};

// SIGTERM at any disk call of a --make: the category is the old one or the whole new one,
// and nothing else is left in the directory.
TEST_P(MakeInterruptedTest, ASignalAtAnyDiskCallLeavesTheOldOrTheNewFile) {
  const testing_support::TempDir dir;
  testing_support::LimitedDisk base(GetParam().lacks);
  const std::string old = Lines({"OLD", "1", "WORD"});
  const std::string made = Lines({"NEW", "3", "ONE", "TWO", "THREE"});
  dir.Write("words.txt", "one\ntwo\nthree\n");
  // Builds a fresh machine and session for every run, so the runs share nothing but the disk and
  // the directory. The result is the exit status of the program.
  auto make = [&](pc::Disk& disk) {
    testing_support::HeadlessPc<> pc;
    pc.machine.PlugDisk(&disk);
    std::vector<std::string> messages;
    runtime::Session session(pc.machine);
    return runtime::RunProgram(
               [&] { lexforge::MakeCategory("5", "new", "words.txt", "words.txt", messages); })
        .status;
  };
  // A first run without a signal counts the disk calls, which sets how many places the loop has to
  // try. It must also succeed, or the count would describe a failed run.
  int calls = 0;
  testing_support::HookDisk count_all(base, [&](const char*) { ++calls; });
  dir.Write("CAT05.DAT", old);
  ASSERT_EQ(make(count_all), 0);
  ASSERT_EQ(dir.Read("CAT05.DAT"), made);
  // Tallies both outcomes. If the signal always fell on one side of the replacement, the loop
  // would prove only half of the promise.
  int olds = 0;
  int news = 0;
  for (int at = 1; at <= calls; ++at) {
    SCOPED_TRACE("SIGTERM at disk call " + std::to_string(at));
    // Restores the old file each time, so every run starts as the counted one did and makes the
    // same calls up to the signal.
    dir.Write("CAT05.DAT", old);
    // The signal ends the process it strikes, so each attempt runs in a child and the test itself
    // goes on.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const host::SignalGuard guard;
      int seen = 0;
      testing_support::HookDisk hook(base, [&](const char*) {
        // The hook counts the calls and raises the signal only at the chosen one. With at = 3 the
        // first two calls pass untouched.
        if (++seen == at) raise(SIGTERM);
      });
      // Reached only if the signal did not end the child, which the parent then reports as a
      // failure. _exit skips the destructors, so the child cannot remove the directory that the
      // parent still uses.
      _exit(make(hook));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must die of SIGTERM itself, not exit with an ordinary status, so that whoever
    // started the program can tell it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    const std::string now = dir.Read("CAT05.DAT");
    EXPECT_TRUE(now == old || now == made) << now;
    (now == old ? olds : news)++;
    // A temporary file abandoned at any of the calls would show up here as a third name.
    EXPECT_EQ(dir.Listing(), "CAT05.DAT words.txt");
  }
  // At least one signal must come before the new file takes its place and at least one after it.
  EXPECT_GT(olds, 0);
  EXPECT_GT(news, 0);
}

INSTANTIATE_TEST_SUITE_P(LexforgeCommandLineTest, MakeInterruptedTest,
                         ::testing::Values(FileSystemCase{"ModernFileSystem", {}},
                                           FileSystemCase{"NoUnnamedFiles", {true, false}}),
                         testing_support::CaseName());

}  // namespace

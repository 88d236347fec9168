// The scheduler examples: the systemd units pass systemd's own check, the crontab line runs
// SKELDRIN in the game's directory and reports a failed run's status to the system log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/pty/pty_term.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kExamples = TV_EXAMPLES_DIR;
const std::string kSkeldrin = std::string(TV_BIN_DIR) + "/skeldrin";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "/usr/bin:/bin" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

TEST(SchedulingExamplesTest, SystemdUnitsPassVerify) {
  const std::string analyze = OnPath("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "no systemd-analyze here";
  // The units as shipped, but for the program's place: verify wants ExecStart to exist.
  const testing_support::TempDir dir(false);
  std::string service = ReadFile(kExamples + "/scheduling/tarnvex-bulletin.service");
  ASSERT_NE(service.find("ExecStart=/usr/local/bin/skeldrin\n"), std::string::npos);
  Replace(service, "ExecStart=/usr/local/bin/skeldrin", "ExecStart=" + kSkeldrin);
  dir.Write("tarnvex-bulletin.service", service);
  dir.Write("tarnvex-bulletin.timer", ReadFile(kExamples + "/scheduling/tarnvex-bulletin.timer"));
  // --man=no: the manual page need not be installed where the test runs.
  const auto run = testing_support::RunWithoutTerminal(
      analyze,
      {"verify", "--man=no", dir.File("tarnvex-bulletin.service"),
       dir.File("tarnvex-bulletin.timer")},
      "", {}, std::chrono::seconds(60));
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
      << testing_support::DescribeStatus(run.status) << "\n"
      << run.err;
  EXPECT_EQ(run.out + run.err, "");  // not even a warning of an unknown key
}

struct CronCase {
  const char* name;
  bool with_configuration;
  const char* logged;  // what the line gives the system log; "" for nothing
};

void PrintTo(const CronCase& c, std::ostream* os) { *os << c.name; }

class CronLineTest : public ::testing::TestWithParam<CronCase> {};

TEST_P(CronLineTest, RunsInTheGameDirectoryAndLogsAFailure) {
  const testing_support::TempDir game(false);
  const testing_support::TempDir tools(false);
  if (GetParam().with_configuration) {
    game.Write("tarnvex.cnf", ReadFile(kExamples + "/tarnvex.cnf"));
    game.Write("player.dat", ReadFile(kExamples + "/player.dat"));
  }
  // A logger that writes down what it was asked to log.
  tools.Write("logger", "#!/bin/sh\nprintf '%s|' \"$@\" >>\"" + tools.File("logged") + "\"\n");
  chmod(tools.File("logger").c_str(), 0755);

  std::string line;
  std::istringstream cron(ReadFile(kExamples + "/scheduling/tarnvex-bulletin.cron"));
  for (std::string l; std::getline(cron, l);) {
    if (!l.empty() && l[0] != '#') line = l;
  }
  const std::string fields = "15 4 * * *  ";
  ASSERT_EQ(line.rfind(fields, 0), 0u) << line;
  line.erase(0, fields.size());
  Replace(line, "/srv/bbs/tarnvex", game.path());
  Replace(line, "/usr/local/bin/skeldrin", kSkeldrin);
  Replace(line, "/var/log/tarnvex/bulletin.log", tools.File("bulletin.log"));

  const auto run = testing_support::RunWithoutTerminal("/bin/sh", {"-c", line}, "",
                                                       {{"PATH", tools.path() + ":/usr/bin:/bin"}});
  ASSERT_TRUE(WIFEXITED(run.status)) << testing_support::DescribeStatus(run.status);
  std::string logged = GetParam().logged;
  Replace(logged, "DIR", game.path());
  EXPECT_EQ(tools.Read("logged"), logged);
  EXPECT_EQ(game.Exists("TVBULL.TXT"), GetParam().with_configuration) << game.Listing();
  // The run's own lines and reasons are in the log either way.
  EXPECT_NE(tools.Read("bulletin.log"), "");
}

INSTANTIATE_TEST_SUITE_P(
    SchedulingExamplesTest, CronLineTest,
    ::testing::Values(CronCase{"GoodRunLogsNothing", true, ""},
                      CronCase{"FailedRunLogsItsStatus", false,
                               "-p|user.err|-t|skeldrin|bulletins not made in DIR: status 3|"}),
    testing_support::CaseName());

}  // namespace

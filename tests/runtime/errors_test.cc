// The program's top level: error stop, error trap and the end of the run.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/files.h>
#include <tarnvex/runtime/session.h>

#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

// A service without a session is the calling program's fault, in every build type.
TEST(SessionTest, ServiceOutsideASessionIsAClearError) {
  EXPECT_THROW(runtime::Session::Current(), std::logic_error);
  try {
    runtime::ClearScreen();
    ADD_FAILURE() << "ClearScreen ran without a session";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("outside a session"), std::string::npos) << e.what();
  }
}

class RunProgramTest : public testing_support::MachineTest {
 protected:
  testing_support::TempDir dir;
};

TEST_F(RunProgramTest, RegularEndCommitsOpenFiles) {
  const auto result = runtime::RunProgram([] {
    runtime::OpenFile("OUT.TXT", 1, runtime::FileMode::kOutput);
    runtime::WriteLine(1, "kept");
    runtime::EndProgram();
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.Read("OUT.TXT"), "kept\r\n");
}

TEST_F(RunProgramTest, ErrorStopReportsTheMessageAndDiscardsOutput) {
  dir.Write("OUT.TXT", "old\r\n");
  const auto result = runtime::RunProgram([] {
    runtime::OpenFile("OUT.TXT", 1, runtime::FileMode::kOutput);
    runtime::WriteLine(1, "new");
    runtime::OpenFile("MISSING.CNF", 2, runtime::FileMode::kInput);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.message, "'MISSING.CNF': file not found");
  EXPECT_EQ(dir.Read("OUT.TXT"), "old\r\n");
  EXPECT_EQ(dir.Listing(), "OUT.TXT");
}

TEST_F(RunProgramTest, TrapRunsAndDecidesTheStatus) {
  runtime::ErrorCode seen{};
  const auto result = runtime::RunProgram([&] {
    runtime::SetErrorTrap([&](const runtime::RuntimeError& e) {
      seen = e.code();
      runtime::EndProgram(4);
    });
    runtime::RaiseError(runtime::ErrorCode::kOverflow, "overflow");
  });
  EXPECT_EQ(seen, runtime::ErrorCode::kOverflow);
  EXPECT_EQ(result.status, 4);
  EXPECT_TRUE(result.message.empty());
}

// A trap that decides the status hands the error's message on with it, so the caller has
// one place to learn why the run failed; a regular end carries none, whatever it is given.
TEST_F(RunProgramTest, TrapPassesTheErrorsMessageOnWithTheStatus) {
  dir.Write("OUT.TXT", "old\r\n");
  const auto failed = runtime::RunProgram([] {
    runtime::SetErrorTrap([](const runtime::RuntimeError& e) { runtime::EndProgram(4, e.what()); });
    runtime::OpenFile("OUT.TXT", 1, runtime::FileMode::kOutput);
    runtime::WriteLine(1, "new");
    runtime::RaiseError(runtime::ErrorCode::kOverflow, "'player.dat': record 2: overflow");
  });
  EXPECT_EQ(failed.status, 4);
  EXPECT_EQ(failed.message, "'player.dat': record 2: overflow");
  EXPECT_EQ(dir.Read("OUT.TXT"), "old\r\n");
  const auto done = runtime::RunProgram([] { runtime::EndProgram(0, "not a failure"); });
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.message, "");
}

TEST_F(RunProgramTest, TrapThatReturnsLeavesTheErrorStanding) {
  const auto result = runtime::RunProgram([] {
    runtime::SetErrorTrap([](const runtime::RuntimeError&) {});
    runtime::RaiseError(runtime::ErrorCode::kIllegalFunctionCall, "bad call");
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.message, "bad call");
}

// Running out of memory anywhere in a program is a clean end with a message: the trap sees
// it as a run-time error, and unfinished output is thrown away.
TEST_F(RunProgramTest, OutOfMemoryIsARunTimeError) {
  dir.Write("OUT.TXT", "old\r\n");
  const auto untrapped = runtime::RunProgram([] {
    runtime::OpenFile("OUT.TXT", 1, runtime::FileMode::kOutput);
    runtime::WriteLine(1, "new");
    throw std::bad_alloc();
  });
  EXPECT_EQ(untrapped.status, 1);
  EXPECT_EQ(untrapped.message, "out of memory");
  runtime::ErrorCode seen{};
  const auto trapped = runtime::RunProgram([&] {
    runtime::SetErrorTrap([&](const runtime::RuntimeError& e) {
      seen = e.code();
      runtime::EndProgram(9);
    });
    throw std::bad_alloc();
  });
  EXPECT_EQ(seen, runtime::ErrorCode::kOutOfMemory);
  EXPECT_EQ(trapped.status, 9);
  const auto in_the_trap = runtime::RunProgram([] {
    runtime::SetErrorTrap([](const runtime::RuntimeError&) { throw std::bad_alloc(); });
    runtime::RaiseError(runtime::ErrorCode::kOverflow, "overflow");
  });
  EXPECT_EQ(in_the_trap.status, 1);
  EXPECT_EQ(in_the_trap.message, "out of memory");
  EXPECT_EQ(dir.Read("OUT.TXT"), "old\r\n");
  EXPECT_EQ(dir.Listing(), "OUT.TXT");
}

}  // namespace

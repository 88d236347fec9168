// A headless machine that runs LEXFORGE from a key script, and the expected title screen.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tarnvex/host/headless.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/session.h>

#include "tests/lexforge/title_picture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace lexforge_test {

// One run of the program per test, in a fresh working directory.
class LexForgeTest : public ::testing::Test, public testing_support::HeadlessPc<> {
 protected:
  explicit LexForgeTest(pc::Adapter adapter = pc::Adapter::kColour);

  // Queues keys: ordinary characters, "\r" for Enter, and named keys in braces: {Left},
  // {Right}, {Up}, {Down}, {Home}, {End}, {PgUp}, {PgDn}, {Ins}, {Del}, {F1}, {F10}, {Esc},
  // {BS}, {Tab}.
  void Keys(std::string_view script);
  // Each field typed and ended with Enter.
  void Fields(const std::vector<std::string>& fields);
  // The menu's Lex-Forge entry, and its Exit entry.
  void OpenEditor() { Keys("{Right}\r"); }
  void ExitProgram() { Keys("{Left}\r"); }

  // Runs the program until it ends, or until it waits for a key the script lacks (so a test
  // can look at the screen in the middle of a dialogue).
  void Run();
  // Ends the run-time session, as the end of the process would.
  void EndSession() { session_.reset(); }

  std::string Screen() const;
  // The colours of every cell as letters of `kLegend`, one row per line.
  std::string Colours() const;
  int Beeps() const;

  testing_support::TempDir dir_;
  std::optional<runtime::Session> session_;
  runtime::ProgramResult result_;
  bool finished_ = false;  // the program ended rather than running out of keys
  bool ran_ = false;
};

// A table-driven LexForgeTest. The parameter interface comes first: the fixture holds a
// whole PC's memory, and a base that lies that far into the object fails the sanitizer's
// type check on every GetParam().
template <class Case>
class LexForgeParamTest : public ::testing::WithParamInterface<Case>, public LexForgeTest {};

}  // namespace lexforge_test

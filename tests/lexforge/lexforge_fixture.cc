// The key-script fixture of the LEXFORGE tests and the title screen they compare with.
#include "tests/lexforge/lexforge_fixture.h"

#include <optional>

#include "lexforge/lexforge.h"
#include "tests/support/keys.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace lexforge_test {

LexForgeTest::LexForgeTest(pc::Adapter adapter) : HeadlessPc(adapter) {
  // Every key comes from the script, so a few empty polls mean the program waits for more.
  headless.SetIdleAllowance(20);
  session_.emplace(machine);
}

void LexForgeTest::Keys(std::string_view script) {
  while (!script.empty()) {
    if (script.front() == '{') {
      const size_t close = script.find('}');
      ASSERT_NE(close, std::string_view::npos) << "unclosed key name in " << script;
      const std::string_view name = script.substr(1, close - 1);
      const std::optional<pc::Key> key = testing_support::KeyNamed(name);
      ASSERT_TRUE(key.has_value()) << "unknown key {" << name << "}";
      headless.Press(*key);
      script.remove_prefix(close + 1);
    } else {
      headless.Type(script.substr(0, 1));
      script.remove_prefix(1);
    }
  }
}

void LexForgeTest::Fields(const std::vector<std::string>& fields) {
  for (const std::string& field : fields) Keys(field + "\r");
}

void LexForgeTest::Run() {
  // A run ends the program; a second one would start it afresh, not carry on.
  ASSERT_FALSE(ran_) << "one run per test";
  ran_ = true;
  try {
    result_ = runtime::RunProgram([] { lexforge::Run(); });
    finished_ = true;
  } catch (const host::ScriptExhausted&) {
    finished_ = false;
  }
}

std::string LexForgeTest::Screen() const { return testing_support::ScreenText(machine.memory); }

std::string LexForgeTest::Colours() const {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    if (row > 1) out += '\n';
    for (int column = 1; column <= 80; ++column) {
      const auto found = kLegend.find(testing_support::CellAttr(machine.memory, row, column));
      out += found == kLegend.end() ? '?' : found->second;
    }
  }
  return out;
}

int LexForgeTest::Beeps() const {
  const auto& tones = headless.tones();
  EXPECT_EQ(tones.size() % 3, 0u) << "a sound that is not the refusal sound";
  for (size_t i = 0; i + 2 < tones.size(); i += 3) {
    EXPECT_EQ(tones[i].hertz, 1000);
    EXPECT_EQ(tones[i + 1].hertz, 1500);
    EXPECT_EQ(tones[i + 2].hertz, 600);
  }
  return static_cast<int>(tones.size() / 3);
}

}  // namespace lexforge_test

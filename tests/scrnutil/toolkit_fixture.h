// A headless machine for the toolkit tests, with a hook that sees every presented screen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <tarnvex/host/headless.h>
#include <tarnvex/pc/machine.h>

#include "tests/support/keys.h"
#include "tests/support/machine_fixture.h"

using namespace tarnvex;

namespace scrnutil_test {

// The headless host, plus a look at the screen each time the program presents it (at every
// idle point), so a test can follow what happens while a routine is still running.
class WatchedHeadless : public host::Headless {
 public:
  void Present(const pc::Memory& memory) override {
    Headless::Present(memory);
    if (on_present) on_present(memory);
  }
  std::function<void(const pc::Memory&)> on_present;
};

class ToolkitTest : public testing_support::SessionTest<WatchedHeadless> {
 protected:
  // Every cell of the active buffer: character c in attribute a.
  void FillScreen(char c, uint8_t a) {
    auto text = machine.memory.ActiveText();
    for (size_t i = 0; i < text.size(); i += 2) {
      text[i] = static_cast<uint8_t>(c);
      text[i + 1] = a;
    }
  }
  std::vector<uint8_t> Snapshot() {
    const auto all = machine.memory.All();
    return {all.begin(), all.end()};
  }
  // Presses a key script: characters as they stand, named keys in braces ("ab{Home}X\r").
  void Keys(std::string_view script) {
    while (!script.empty()) {
      const size_t close = script.find('}');
      if (script.front() == '{' && close != std::string_view::npos) {
        const auto key = testing_support::KeyNamed(script.substr(1, close - 1));
        if (!key) ADD_FAILURE() << "no key named " << script.substr(0, close + 1);
        if (key) headless.Press(*key);
        script.remove_prefix(close + 1);
      } else {
        headless.Press(pc::Key::Char(static_cast<uint8_t>(script.front())));
        script.remove_prefix(1);
      }
    }
  }
  // Number of ErrorBeep sounds so far (three tones each).
  size_t Beeps() const { return headless.tones().size() / 3; }
};

// A CP437 byte string from codes.
inline std::string Codes(std::initializer_list<int> codes) {
  std::string out;
  for (int c : codes) out += static_cast<char>(c);
  return out;
}

inline std::string Repeat(int n, int code) {
  return std::string(static_cast<size_t>(n), static_cast<char>(code));
}

}  // namespace scrnutil_test

// LEXFORGE under a long run of random keys in a pseudo-terminal, beside the same program fed
// the same keys on a headless machine: no crash, memory flat, the two screens alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <tarnvex/host/headless.h>
#include <tarnvex/host/screen_picture.h>
#include <tarnvex/pc/keys.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/session.h>

#include "lexforge/lexforge.h"
#include "tests/support/pty/pty_term.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

using std::chrono::seconds;
using testing_support::PtyTerm;

// One key as the terminal sends it and as the headless keyboard delivers it.
struct SoakKey {
  std::string_view bytes;
  pc::Key key;
};

constexpr SoakKey kEsc = {"\x1b", pc::Key::Char(pc::ctl::kEsc)};
constexpr SoakKey kNamedKeys[] = {
    {"\r", pc::Key::Char(pc::ctl::kEnter)},
    {"\x7f", pc::Key::Char(pc::ctl::kBackspace)},
    {"\t", pc::Key::Char(9)},
    {"\x1b[A", pc::Key::Extended(pc::scan::kUp)},
    {"\x1b[B", pc::Key::Extended(pc::scan::kDown)},
    {"\x1b[C", pc::Key::Extended(pc::scan::kRight)},
    {"\x1b[D", pc::Key::Extended(pc::scan::kLeft)},
    {"\x1b[H", pc::Key::Extended(pc::scan::kHome)},
    {"\x1b[F", pc::Key::Extended(pc::scan::kEnd)},
    {"\x1b[5~", pc::Key::Extended(pc::scan::kPgUp)},
    {"\x1b[6~", pc::Key::Extended(pc::scan::kPgDn)},
    {"\x1b[2~", pc::Key::Extended(pc::scan::kIns)},
    {"\x1b[3~", pc::Key::Extended(pc::scan::kDel)},
    {"\x1bOP", pc::Key::Extended(pc::scan::kF1)},
};

// Random keys, most of them text, some of them the keys that move between screens. Enter is
// never pressed on the menu's highlighted "Exit", which would end the run, and only now and
// then on "Help", since each stay on the information page ends with a lone ESC, which the
// terminal takes only after its ESC delay. No typed number is large enough to be a run-time
// error (at most two digits in a row, no exponent after them), so a count or a category
// number always converts.
class KeyGenerator {
 public:
  explicit KeyGenerator(uint32_t seed) : random_(seed) {}

  // The next key for a program that shows `memory`. `text` keeps the byte of a printable key.
  SoakKey Next(const pc::Memory& memory, char& text) {
    const auto roll = random_() % 100;
    // ESC only to leave the information page, where it always shows; the run waits for that
    // before it sends another key, as a lone ESC is taken only after the decoder's delay.
    if (PagerShown(memory) && roll < 10) return kEsc;
    if (roll < 40) {
      const SoakKey& named = kNamedKeys[random_() % std::size(kNamedKeys)];
      if (named.key == pc::Key::Char(pc::ctl::kEnter)) {
        // Both ways lead to "Lex-Forge", between the two.
        if (Highlighted(memory, "Exit")) return kNamedKeys[6];  // Left
        // The page is visited now and then, not on every Enter that lands on "Help".
        if (Highlighted(memory, "Help") && random_() % 8 != 0) return kNamedKeys[5];  // Right
      }
      if (named.key == pc::Key::Char(pc::ctl::kEnter) ||
          named.key == pc::Key::Char(pc::ctl::kBackspace)) {
        digits_ = 0;
      }
      return named;
    }
    char c = static_cast<char>(' ' + random_() % 95);
    const bool digit = c >= '0' && c <= '9';
    if ((digit && digits_ >= 2) ||
        (digits_ > 0 && (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == '.'))) {
      c = 'x';
    }
    digits_ = c >= '0' && c <= '9' ? digits_ + 1 : 0;
    text = c;
    return {std::string_view(&text, 1), pc::Key::Char(static_cast<uint8_t>(c))};
  }

 private:
  static bool PagerShown(const pc::Memory& memory) {
    return host::RowBytes(memory, 12).find("PgUp, PgDn or ESC to Exit") != std::string::npos;
  }
  // The main menu's bar is on row 13; its highlighted entry is black on light grey.
  static bool Highlighted(const pc::Memory& memory, const char* entry) {
    const std::string row = host::RowBytes(memory, 13);
    const size_t at = row.find(entry);
    return at != std::string::npos && host::CellAttr(memory, 13, static_cast<int>(at) + 1) == 0x70;
  }

  std::minstd_rand random_;
  int digits_ = 0;
};

// A headless host that asks for each key only when the program waits for one, so the keys
// can depend on what it shows.
class SoakHost : public host::Headless {
 public:
  explicit SoakHost(std::function<void()> on_wait) : on_wait_(std::move(on_wait)) {
    SetIdleAllowance(1L << 40);
  }
  void Poll(pc::KeyboardBuffer& keyboard, bool idle) override {
    if (idle && keyboard.Empty() && pending_keys() == 0) on_wait_();
    Headless::Poll(keyboard, idle);
  }

 private:
  std::function<void()> on_wait_;
};

struct Memory {
  long rss_kb = 0;
  long hwm_kb = 0;
};

Memory MemoryOf(pid_t pid) {
  Memory m;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rss_kb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) m.hwm_kb = std::atol(line.c_str() + 6);
  }
  return m;
}

// The terminal's colour index for a PC colour: red and blue trade places.
int Ansi(int pc) { return (pc & 0b1010) | (pc & 1) << 2 | (pc & 4) >> 2; }

// Whether the terminal shows what video memory holds: every glyph and colour.
bool SameScreen(const PtyTerm& term, const pc::Memory& memory) {
  std::string shown;
  for (int row = 1; row <= 25; ++row) {
    if (row > 1) shown += '\n';
    shown += term.Row(row);
  }
  if (shown != host::ScreenText(memory)) return false;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const int attr = host::CellAttr(memory, row, column);
      const testing_support::PtyCell cell = term.Cell(row, column);
      if (cell.fg != Ansi(attr & 15) || cell.bg != Ansi(attr >> 4 & 7)) return false;
    }
  }
  return true;
}

long SoakKeys() {
  // 100,000 keys take seconds; TV_SOAK_KEYS asks for another number.
  const char* keys = std::getenv("TV_SOAK_KEYS");
  return keys != nullptr && *keys != '\0' ? std::atol(keys) : 100000;
}

// Every category file in `dir`, by name, with its contents.
std::map<std::string, std::string> CategoryFiles(const testing_support::TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = dir.Read(name);
  }
  return files;
}

TEST(LexforgeSoakTest, RandomKeysKeepTheScreenInStepWithAHeadlessRunAndMemoryFlat) {
  const long total = SoakKeys();
  constexpr long kCheckpoint = 500;  // keys between comparisons  // keys between comparisons
  const testing_support::TempDir term_dir(false);
  const testing_support::TempDir headless_dir;  // entered: the headless run's category files
  testing_support::PtyOptions options;
  options.dir = term_dir.path();
  // A lone ESC waits this long to be taken; a sequence that a busy machine delivers in two
  // reads is still one key as long as the second comes within it.
  options.env = {{"ESCDELAY", "300"}};
  PtyTerm term(std::string(TV_BIN_DIR) + "/lexforge", options);

  KeyGenerator generator(20261221);
  pc::Machine machine;
  long sent = 0;
  std::string batch;
  std::vector<Memory> samples;
  bool in_step = true;
  std::string why;  // what the terminal showed when it fell out of step
  std::string last_batch;
  long escapes = 0;  // stays on the information page
  // Sends the keys so far; the terminal must come to show what the headless program shows
  // now. False (with `why` told) when it does not within the limit.
  const auto in_step_now = [&] {
    term.SendKeys(batch);
    last_batch = batch;
    batch.clear();
    const ::testing::AssertionResult same =
        term.WaitFor([&] { return SameScreen(term, machine.memory); }, seconds(20),
                     "the headless screen after " + std::to_string(sent) + " keys");
    if (!same) {
      why = "last keys: " + ::testing::PrintToString(last_batch) + "\n" +
            std::string(same.message()) + "\nheadless:\n" + host::ScreenText(machine.memory) +
            "\n" + host::ScreenColours(machine.memory, 1, 1, 25, 80);
      return false;
    }
    samples.push_back(MemoryOf(term.pid()));
    return true;
  };
  // Called whenever the headless program waits for a key: every so often the terminal gets
  // the keys so far and must come to show the same screen; then the next key is chosen. A
  // lone ESC goes by itself, after the screen before it is seen: only a change of screen can
  // tell that the terminal has taken it, and keys sent sooner would join it as Alt keys.
  SoakHost host([&] {
    const bool checkpoint = sent == total || (sent > 0 && sent % kCheckpoint == 0) ||
                            (!batch.empty() && batch.back() == '\x1b');
    if (checkpoint && !batch.empty() && !(in_step = in_step_now())) throw host::ScriptExhausted{};
    if (sent == total) throw host::ScriptExhausted{};
    char text = 0;
    const SoakKey key = generator.Next(machine.memory, text);
    if (key.key == kEsc.key) {
      ++escapes;
      if (!batch.empty() && !(in_step = in_step_now())) throw host::ScriptExhausted{};
    }
    batch += key.bytes;
    ++sent;
    host.Press(key.key);  // delivered by this very poll
  });
  host.PlugInto(machine);
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains("Use your Arrow Keys"); }, seconds(10),
                           "the main menu"));
  {
    runtime::Session session(machine);
    try {
      const runtime::ProgramResult result = runtime::RunProgram([] { lexforge::Run(); });
      ADD_FAILURE() << "the headless program ended (status " << result.status << ": "
                    << result.message << ") after " << sent << " keys";
    } catch (const host::ScriptExhausted&) {
    }
  }
  ASSERT_TRUE(in_step) << "after " << sent << " keys: " << why;
  EXPECT_EQ(sent, total);
  EXPECT_FALSE(term.WaitExit(std::chrono::milliseconds(0)).has_value())
      << "the program in the terminal ended";

  // Both wrote the same category files, so the editor was reached and behaved alike. The
  // last screen may look as it did before the last keys were taken (the menu again), so the
  // terminal's files are waited for as well.
  const auto expected = CategoryFiles(headless_dir);
  EXPECT_TRUE(term.WaitFor([&] { return CategoryFiles(term_dir) == expected; }, seconds(20),
                           "the headless run's category files"));
  const auto written = CategoryFiles(term_dir);
  EXPECT_FALSE(written.empty()) << "no category was written";
  EXPECT_EQ(written, expected);
  RecordProperty("category_files", std::to_string(written.size()));

  // Memory: after the first tenth of the run, the peak does not grow by more than a little.
  // Under AddressSanitizer freed memory is held back on purpose, so only the plain build can
  // tell.
  ASSERT_GE(samples.size(), 4u);
  const Memory early = samples[samples.size() / 10];
  const Memory last = samples.back();
  RecordProperty("keys", std::to_string(sent));
  RecordProperty("information_page_visits", std::to_string(escapes));
  EXPECT_GT(escapes, 0) << "the information page was never visited";
  RecordProperty("rss_kb_early", std::to_string(early.rss_kb));
  RecordProperty("hwm_kb_last", std::to_string(last.hwm_kb));
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LE(last.hwm_kb, early.hwm_kb + 1024)
      << "peak memory grew from " << early.hwm_kb << " kB to " << last.hwm_kb << " kB";
  EXPECT_LE(last.rss_kb, early.rss_kb + 1024);
#endif
}

}  // namespace

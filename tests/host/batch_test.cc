// Batch output: the used rows of the screen, plain into files and pipes, coloured on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include <tarnvex/host/batch.h>
#include <tarnvex/pc/machine.h>

#include "tests/support/pty/vterm_screen.h"

using namespace tarnvex;

namespace tarnvex::host {
namespace {

using testing_support::VtermScreen;

// Sets an environment variable for the life of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_.has_value()) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void Print(pc::Memory& memory, int row, int column, const std::string& text, uint8_t attr) {
  auto cells = memory.ActiveText();
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = pc::CellOffset(row - 1, column - 1) + 2 * i;
    cells[at] = static_cast<uint8_t>(text[i]);
    cells[at + 1] = attr;
  }
}

// A screen like the bulletin maker's at its end: a banner, a box, progress lines.
pc::Memory BulletinScreen() {
  pc::Memory memory;
  Print(memory, 4, 22, "TOP TEN", 0xC3);  // cyan on red, blinking bit off (bg 12 -> 4)
  Print(memory, 5, 22, "\xC9\xCD\xBB   ", 0x07);
  Print(memory, 13, 1, "Now Writing bull.txt", 0x0F);
  memory.SetCursor(15, 1);
  return memory;
}

std::string ReadFile(std::FILE* f) {
  std::rewind(f);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  return out;
}

TEST(BatchTest, PlainOutputHasTheUsedRowsTrimmed) {
  ScopedEnv locale("LC_ALL", "C.UTF-8");
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    Batch batch(f);
    batch.Finish(BulletinScreen());
  }
  const std::string out = ReadFile(f);
  std::fclose(f);
  // Rows 1 to 14: the cursor stands at the start of row 15, where what follows goes on.
  EXPECT_EQ(out, std::string(3, '\n') + std::string(21, ' ') + "TOP TEN\n" + std::string(21, ' ') +
                     "\u2554\u2550\u2557\n" + std::string(7, '\n') + "Now Writing bull.txt\n\n");
}

TEST(BatchTest, PlainOutputWithoutUtf8UsesAsciiStandIns) {
  ScopedEnv locale("LC_ALL", "C");
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    Batch batch(f);
    pc::Memory memory;
    Print(memory, 1, 1, "\xC9\xCD\xBB \x82t\xE9", 0x1F);
    memory.SetCursor(1, 1);
    batch.Finish(memory);
  }
  EXPECT_EQ(ReadFile(f), "+-+ et?\n");
  std::fclose(f);
}

TEST(BatchTest, EmptyScreenWritesNothing) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    Batch batch(f);
    batch.Finish(pc::Memory());
  }
  EXPECT_EQ(ReadFile(f), "");
  std::fclose(f);
}

TEST(BatchTest, OnATerminalTheRowsKeepTheirColours) {
  ScopedEnv locale("LC_ALL", "C.UTF-8");
  ScopedEnv term("TERM", "xterm-256color");
  ScopedEnv no_color("NO_COLOR", "");  // empty: colour is not refused
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::FILE* f = fdopen(slave, "w");
  ASSERT_NE(f, nullptr);
  {
    Batch batch(f);
    batch.Finish(BulletinScreen());
  }
  std::fclose(f);
  std::string out;
  char buffer[8192];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  EXPECT_NE(out.find("\x1b["), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 8), "\x1b[0m\r\n\r\n");  // row 14 is empty

  VtermScreen vt;
  vt.Feed(out);
  EXPECT_EQ(vt.Row(3).substr(21, 7), "TOP TEN");
  const VtermScreen::Cell t = vt.At(3, 21);
  EXPECT_EQ(t.fg, 6);  // cyan
  EXPECT_EQ(t.bg, 1);  // red
  const VtermScreen::Cell n = vt.At(12, 0);
  EXPECT_EQ(n.glyph, U'N');
  EXPECT_EQ(n.fg, 15);
  EXPECT_EQ(n.bg, 0);  // explicit black
  EXPECT_EQ(vt.At(4, 22).glyph, U'\u2550');
  EXPECT_EQ(vt.Cursor().row, 14);
  EXPECT_EQ(vt.Cursor().col, 0);
}

TEST(BatchTest, ToneIsSilentAndTakesNoTime) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  Batch batch(f);
  pc::Machine machine;
  batch.PlugInto(machine);
  const double before = machine.SecondsSinceMidnight();
  machine.Tone(440, 30.0);  // half a minute, were it played
  const double after = machine.SecondsSinceMidnight();
  EXPECT_LT(after - before, 1.0);
  EXPECT_GE(before, 0.0);
  EXPECT_LT(before, 86400.0);
  batch.Finish(machine.memory);
  EXPECT_EQ(ReadFile(f), "");
  std::fclose(f);
}

}  // namespace
}  // namespace tarnvex::host

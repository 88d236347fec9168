// tv_host_demo: a small full-screen program on the host layer, driven by the pty tests.
//   keys   shows the DOS codes of the keys typed (Ctrl+L clears the list, Ctrl+Q ends,
//          'b' sounds three short tones, 'B' two such bursts apart, 'x' crashes)
//   tone-first  the same, after a tone of a minute that no poll has come before
//   grid   every glyph and every attribute on one screen
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <tarnvex/host/terminal.h>
#include <tarnvex/pc/keys.h>
#include <tarnvex/pc/machine.h>

using namespace tarnvex;

namespace {

void Put(pc::Memory& memory, int row, int column, const std::string& text, uint8_t attr) {
  auto cells = memory.ActiveText();
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= pc::kScreenColumns; ++i) {
    const size_t at = pc::CellOffset(row - 1, column - 1) + 2 * i;
    cells[at] = static_cast<uint8_t>(text[i]);
    cells[at + 1] = attr;
  }
}

void ClearRow(pc::Memory& memory, int row) {
  Put(memory, row, 1, std::string(pc::kScreenColumns, ' '), 0x07);
}

std::string Code(pc::Key key) {
  return key.extended() ? "0," + std::to_string(key.scan) : std::to_string(key.ascii);
}

// A real fault, raised by the processor, not a signal sent (and not a null pointer, which
// the undefined-behaviour sanitizer would report first).
void Crash() {
  volatile uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}

// Glyphs 0-255 from row 1 (80 to a row), attributes 0-255 with glyph 'A' from row 5.
void DrawGrid(pc::Memory& memory) {
  auto cells = memory.ActiveText();
  for (int i = 0; i < 256; ++i) {
    cells[pc::CellOffset(0, i)] = static_cast<uint8_t>(i);
    cells[pc::CellOffset(0, i) + 1] = 0x07;
    const size_t at = pc::CellOffset(4, i);
    cells[at] = 'A';
    cells[at + 1] = static_cast<uint8_t>(i);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "keys";
  std::unique_ptr<host::Terminal> term;
  try {
    term = host::Terminal::Open();
  } catch (const host::NoTerminal& e) {
    std::fprintf(stderr, "tv_host_demo: %s\n", e.what());
    return 1;
  }
  pc::Machine machine(term->adapter());
  term->PlugInto(machine);
  pc::Memory& memory = machine.memory;

  if (mode == "grid") {
    DrawGrid(memory);
  } else {
    const bool mono = memory.ActiveAdapter() == pc::Adapter::kMonochrome;
    Put(memory, 1, 1, mono ? "keys (monochrome)" : "keys (colour)", 0x1E);
    Put(memory, 25, 80, "+", 0x07);  // the far corner, so that a smaller terminal misses it
    memory.SetBiosByte(pc::kBdaCursorStart, 6);  // a visible underline
    memory.SetCursor(2, 1);
  }
  // Only a key typed meanwhile can cut it short.
  if (mode == "tone-first") machine.Tone(800, 60.0);
  std::string typed;
  for (;;) {
    machine.Idle();
    const auto key = machine.keyboard.Pop();
    if (!key) continue;
    if (*key == pc::Key::Char(pc::ctl::Ctrl('q'))) break;
    if (mode == "grid") continue;
    if (*key == pc::Key::Char(pc::ctl::Ctrl('l'))) {
      typed.clear();
    } else if (*key == pc::Key::Char('x')) {
      Crash();
    } else {
      if (*key == pc::Key::Char('b') || *key == pc::Key::Char('B')) {
        for (int i = 0; i < 3; ++i) machine.Tone(800, 0.03);
      }
      if (*key == pc::Key::Char('B')) {
        // A pause as the programs make one, polling the clock, then a second burst.
        const double until = machine.SecondsSinceMidnight() + 0.2;
        while (machine.SecondsSinceMidnight() < until) machine.Idle();
        for (int i = 0; i < 3; ++i) machine.Tone(800, 0.03);
      }
      typed += (typed.empty() ? "" : " ") + Code(*key);
    }
    ClearRow(memory, 2);
    Put(memory, 2, 1, typed, 0x07);
    memory.SetCursor(2, static_cast<int>(typed.size()) + 1);
  }
  term.reset();
  return 0;
}

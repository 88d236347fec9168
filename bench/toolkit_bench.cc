// Speed of the toolkit's drawing paths (direct writes, window boxes, single-line scrolls) and
// what its interactive routines cost on the wire: a list chooser's bar move and scroll, as the
// bytes the terminal writer sends for it, and an edit field's keystroke in the tour.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <tarnvex/host/headless.h>
#include <tarnvex/pc/keys.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/session.h>
#include <tarnvex/scrnutil/edit_field.h>
#include <tarnvex/scrnutil/list_chooser.h>
#include <tarnvex/scrnutil/pager.h>
#include <tarnvex/scrnutil/window.h>

#include "host/screen_writer.h"
#include "host/term_caps.h"
#include "tests/support/pty/pty_term.h"

using namespace tarnvex;

namespace {

struct Bench {
  Bench() { headless.PlugInto(machine); }
  pc::Machine machine;
  host::Headless headless;
  runtime::Session session{machine};
};

void BM_FastPrintRow(benchmark::State& state) {
  Bench bench;
  const std::string row(80, 'x');
  for (auto _ : state) {
    scrnutil::FastPrint(row, 12, 1, 0x1F);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_FastPrintRow);

void BM_DrawBoxFullScreenWithShadow(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    scrnutil::DrawBox(1, 2, 24, 80, 5, 15, 1, " Title ");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawBoxFullScreenWithShadow);

// One line step of the information page's text area through the BIOS scroll.
void BM_ScrollRegionLineStep(benchmark::State& state) {
  Bench bench;
  scrnutil::DrawBox(12, 5, 21, 74, 1, 10, 1, "");
  for (auto _ : state) {
    scrnutil::ScrollRegion(13, 6, 20, 71, 1, 1, "next line");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScrollRegionLineStep);

// A headless machine whose every presented screen goes through the terminal writer, as on an
// xterm: bytes[i] is what the i-th present sent.
struct WireBench {
  struct Wire : host::Headless {
    void Present(const pc::Memory& memory) override {
      Headless::Present(memory);
      frame.clear();
      writer.Render(memory, frame);
      bytes.push_back(frame.size());
    }
    host::ScreenWriter writer{host::TermCaps::Xterm(/*utf8=*/true)};
    std::string frame;
    std::vector<size_t> bytes;
  };
  WireBench() { wire.PlugInto(machine); }
  pc::Machine machine;
  Wire wire;
  runtime::Session session{machine};
};

// A list chooser of 20 items, 5 rows, 40 columns wide: four Downs move the bar inside the window,
// the fifth scrolls the list by one line, and End then redraws the whole page (the baseline the
// two are measured against). Each key's cost is the present after it (the routine presents at
// every key poll).
void BM_ListChooserWireBytes(benchmark::State& state) {
  std::vector<std::string> items = {""};
  // Every item its own mix of letters, so a new page changes nearly every cell of its rows and
  // no run of one letter can be sent as a repeat.
  for (int i = 1; i <= 20; ++i) {
    std::string item;
    for (int k = 0; k < 30; ++k) item += static_cast<char>('a' + (i * 7 + k * 11) % 26);
    items.push_back(item);
  }
  double move_bytes = 0, scroll_bytes = 0, page_bytes = 0;
  for (auto _ : state) {
    WireBench bench;
    for (int i = 0; i < 5; ++i) bench.wire.PressExtended(pc::scan::kDown);
    bench.wire.PressExtended(pc::scan::kEnd);
    bench.wire.Type("\r");
    int16_t visible = 5, choice = 0;
    std::string marks = "Y";
    scrnutil::ListChooser(5, 10, 15, 14, 1, 1, 20, visible, 40, items, " Files ", choice, marks);
    // Present 0 is the first frame, taken before the first key; present k follows key k.
    const std::vector<size_t>& bytes = bench.wire.bytes;
    if (bytes.size() < 7) {
      state.SkipWithError("fewer presents than keys");
      return;
    }
    move_bytes = static_cast<double>(bytes[1] + bytes[2] + bytes[3] + bytes[4]) / 4;
    scroll_bytes = static_cast<double>(bytes[5]);
    page_bytes = static_cast<double>(bytes[6]);
  }
  state.counters["bar_move_bytes"] = move_bytes;  // goal: under 120
  state.counters["scroll_bytes"] = scroll_bytes;  // goal: under 400
  state.counters["page_redraw_bytes"] = page_bytes;
}
BENCHMARK(BM_ListChooserWireBytes)->Unit(benchmark::kMicrosecond);

// The information page's pager (29 lines, 8 rows, 66 columns): Down through the whole text,
// one line step each, then Home redraws the first page (the baseline the steps are measured
// against).
void BM_TextPagerWireBytes(benchmark::State& state) {
  std::vector<std::string> lines = {""};
  for (int i = 1; i <= 29; ++i) {
    std::string line;
    for (int k = 0; k < 63; ++k) line += static_cast<char>('a' + (i * 5 + k * 13) % 26);
    lines.push_back(line);
  }
  constexpr int kSteps = 21;
  double step_bytes = 0, page_bytes = 0;
  for (auto _ : state) {
    WireBench bench;
    for (int i = 0; i < kSteps; ++i) bench.wire.PressExtended(pc::scan::kDown);
    bench.wire.PressExtended(pc::scan::kHome);
    bench.wire.Type("\x1b");
    int16_t visible = 8;
    scrnutil::TextPager(12, 5, 15, 10, 1, 1, 29, visible, 66, lines, "", 0);
    const std::vector<size_t>& bytes = bench.wire.bytes;
    if (bytes.size() < kSteps + 2) {
      state.SkipWithError("fewer presents than keys");
      return;
    }
    size_t total = 0;
    for (size_t i = 1; i <= kSteps; ++i) total += bytes[i];
    step_bytes = static_cast<double>(total) / kSteps;
    page_bytes = static_cast<double>(bytes[kSteps + 1]);
  }
  state.counters["line_step_bytes"] = step_bytes;
  state.counters["page_redraw_bytes"] = page_bytes;
}
BENCHMARK(BM_TextPagerWireBytes)->Unit(benchmark::kMicrosecond);

// Every cell of a pseudo-terminal's screen, to tell which a key changed.
std::vector<testing_support::PtyCell> Cells(const testing_support::PtyTerm& term) {
  std::vector<testing_support::PtyCell> cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) cells.push_back(term.Cell(row, column));
  }
  return cells;
}

size_t Changed(const std::vector<testing_support::PtyCell>& a,
               const std::vector<testing_support::PtyCell>& b) {
  size_t changed = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    changed += a[i].glyph != b[i].glyph || a[i].fg != b[i].fg || a[i].bg != b[i].bg ? 1u : 0u;
  }
  return changed;
}

// The edit field of the tour (section 2, entry 2, a field holding "Edit this text") in a
// pseudo-terminal on xterm-256color: the bytes each of ten typed letters sends, the first on
// its own, beside the cells each changes (the least any writer sends: a byte a cell). Goal:
// under 20 bytes a keystroke.
void BM_EditFieldKeystrokeWireBytes(benchmark::State& state) {
  const std::string tour = std::string(TV_BIN_DIR) + "/tour";
  double first_bytes = 0, keystroke_bytes = 0, changed_cells = 0;
  for (auto _ : state) {
    testing_support::PtyOptions options;
    options.dir = "/tmp";
    testing_support::PtyTerm term(tour, options);
    const auto shows = [&](std::string_view text) {
      return term.WaitFor([&] { return term.Contains(text); }, std::chrono::seconds(5)) &&
             term.WaitQuiet(std::chrono::milliseconds(100));
    };
    if (!shows("Choose a part")) {
      state.SkipWithError("no tour menu");
      return;
    }
    term.SendKeys("\x1b[B\r");
    term.WaitQuiet(std::chrono::milliseconds(100));
    term.SendKeys("\x1b[B\r");
    if (!shows("Edit this text")) {
      state.SkipWithError("no edit field");
      return;
    }
    size_t total = 0, cells = 0;
    for (int i = 0; i < 10; ++i) {
      const size_t before = term.OutputBytes();
      const auto screen = Cells(term);
      term.SendKeys(std::string(1, static_cast<char>('a' + i)));
      term.WaitQuiet(std::chrono::milliseconds(50));
      const size_t bytes = term.OutputBytes() - before;
      if (i == 0) first_bytes = static_cast<double>(bytes);
      total += bytes;
      cells += Changed(screen, Cells(term));
    }
    keystroke_bytes = static_cast<double>(total) / 10;
    changed_cells = static_cast<double>(cells) / 10;
  }
  state.counters["first_keystroke_bytes"] = first_bytes;
  state.counters["keystroke_bytes"] = keystroke_bytes;
  state.counters["changed_cells"] = changed_cells;
}
BENCHMARK(BM_EditFieldKeystrokeWireBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

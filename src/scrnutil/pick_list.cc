// The vertical pop-up menu and the one-key prompt.
#include <algorithm>
#include <optional>

#include <tarnvex/pc/keys.h>
#include <tarnvex/pc/memory.h>
#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/numbers.h>
#include <tarnvex/scrnutil/pick_list.h>
#include <tarnvex/scrnutil/print.h>
#include <tarnvex/scrnutil/window.h>

#include "dos/dos_charset.h"
#include "runtime/screen.h"

namespace tarnvex::scrnutil {

namespace {

constexpr int kHighlight = 112;  // black on light grey
constexpr int kLowestPrintable = 33, kHighestPrintable = 126;

// Half columns go to the even neighbour, as the run-time's rounding does.
int Nearest(double x) { return runtime::RoundToInteger(x); }

// Double dividers whose ends join the frame's sides: double sides (styles 1 and 3) or single
// sides (2 and 4). No divider for a style without a frame set.
int DividerStyle(int style) {
  switch (style > 4 ? style - 4 : style) {
    case 1:
    case 3:
      return 1;
    case 2:
    case 4:
      return 2;
    default:
      return 0;
  }
}

// The cursor cell a FastPrint from (row, column) reaches `ahead` cells later, running on into
// the next rows as FastPrint does, and kept on the screen.
void CursorAhead(int row, int column, int ahead) {
  const int last = pc::kScreenRows * pc::kScreenColumns - 1;
  const int cell = std::clamp((row - 1) * pc::kScreenColumns + column - 1 + ahead, 0, last);
  runtime::MoveCursor(cell / pc::kScreenColumns + 1, cell % pc::kScreenColumns + 1, 1, 7, 7);
}

// PromptKey, with Escape as a way out when the caller allows one: then it returns nullopt.
std::optional<std::string> AskKey(int row, int16_t& column, int fg, int bg, std::string_view prompt,
                                  bool escape_leaves) {
  const std::string shown = std::string(prompt) + " [ ]";
  const int m = static_cast<int>(shown.size());
  runtime::SetColor(fg, bg);
  if (column == 0) column = static_cast<int16_t>(Nearest(40.0 - m / 2.0));
  if (column < 1) column = 1;
  for (;;) {
    FastPrint(shown, row, column, runtime::CellAttribute(fg, bg));
    CursorAhead(row, column, m - 2);
    const std::string key = WaitKey();
    const auto first = static_cast<unsigned char>(key.front());
    if (escape_leaves && key.size() == 1 && first == pc::ctl::kEsc) {
      runtime::MoveCursor(std::nullopt, std::nullopt, 0);
      return std::nullopt;
    }
    if (first < kLowestPrintable || first > kHighestPrintable) {
      ErrorBeep();
      continue;
    }
    runtime::PrintText(key);
    runtime::MoveCursor(std::nullopt, std::nullopt, 0);
    return key;
  }
}

}  // namespace

void PromptKey(int row, int16_t& column, int fg, int bg, std::string_view prompt,
               std::string& key) {
  key = *AskKey(row, column, fg, bg, prompt, false);
}

void PickList(int top, int left, int style, int mode, int text_fg, int frame_fg, int bg, int n,
              const std::vector<std::string>& items, std::string_view hot_keys, int16_t& choice) {
  const bool cancel_allowed = choice == -1;
  const bool letters = mode == 1;
  const auto item = [&items](int i) -> std::string_view {
    if (i < 0 || static_cast<size_t>(i) >= items.size()) return {};
    return items[static_cast<size_t>(i)];
  };
  const auto length = [&item](int i) { return static_cast<int>(item(i).size()); };

  const bool titled = !item(0).empty();
  const int base = titled ? top + 2 : top;
  const int bottom = top + n + (letters ? (titled ? 4 : 2) : (titled ? 3 : 1));
  int w = 0;
  for (int i = 0; i <= std::max(n, 0); ++i) {
    w = std::max(w, length(i) + 3 + (letters && i == n ? 4 : 0));
  }
  const int right = left + w + 2;
  const int centre = Nearest((left + right) / 2.0);
  const int attribute = runtime::CellAttribute(text_fg, bg);
  const int divider = DividerStyle(style);

  DrawBox(top, left, bottom, right, style, frame_fg, bg, "");
  if (titled) {
    DrawDivider(top + 2, left, top + 2, right, divider, frame_fg, bg);
    FastPrint(item(0), top + 1, Nearest(centre - length(0) / 2.0), attribute);
  }

  if (letters) {
    DrawDivider(bottom - 2, left, bottom - 2, right, divider, frame_fg, bg);
    for (int i = 1; i < n; ++i) FastPrint(item(i), base + i, left + 3, attribute);
    const std::string_view question = n >= 1 ? item(n) : std::string_view();
    for (;;) {
      auto column = static_cast<int16_t>(
          std::max(1, Nearest(centre - (static_cast<double>(question.size()) + 4) / 2.0)));
      const std::optional<std::string> key =
          AskKey(bottom - 1, column, text_fg, bg, question, cancel_allowed);
      if (!key) {
        choice = 0;
        return;
      }
      const char typed = pc::AsciiUpper(key->front());
      const size_t at = hot_keys.find(typed);
      if (at == std::string_view::npos) {
        ErrorBeep();
        continue;
      }
      choice = static_cast<int16_t>(at + 1);
      return;
    }
  }

  const auto interior = static_cast<size_t>(std::max(right - left - 1, 0));
  std::vector<std::string> bars(static_cast<size_t>(std::max(n, 0)) + 1);
  for (int i = 1; i <= n; ++i) {
    std::string& bar = bars[static_cast<size_t>(i)];
    bar = "  " + std::string(item(i));
    bar.resize(interior, ' ');
  }
  choice = static_cast<int16_t>(n >= 1 ? 1 : 0);
  const auto draw = [&] {
    for (int i = 1; i <= n; ++i) {
      FastPrint(bars[static_cast<size_t>(i)], base + i, left + 1,
                i == choice ? kHighlight : attribute);
    }
  };
  draw();
  for (;;) {
    // Only the last byte counts, so P and H move the bar as Down and Up do.
    const int code = pc::LastKeyCode(WaitKey());
    if (code == pc::ctl::kEsc && cancel_allowed) {
      choice = 0;
      return;
    }
    if (code == pc::ctl::kEnter) return;
    if (n >= 1 && code == pc::scan::kDown) {
      choice = static_cast<int16_t>(choice % n + 1);
    } else if (n >= 1 && code == pc::scan::kUp) {
      choice = static_cast<int16_t>(choice == 1 ? n : choice - 1);
    } else {
      ErrorBeep();
      continue;
    }
    draw();
  }
}

}  // namespace tarnvex::scrnutil

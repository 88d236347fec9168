// The one-row menu bar: entry splitting, the box, the highlight and its keys.
#include <string>
#include <vector>

#include <tarnvex/pc/keys.h>
#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/scrnutil/menu.h>
#include <tarnvex/scrnutil/print.h>
#include <tarnvex/scrnutil/window.h>

namespace tarnvex::scrnutil {

namespace {

constexpr size_t kMaxEntries = 10;

// Each entry keeps a blank on both sides of its word. A blank right after another blank
// makes an entry of two blanks; a last word of a single character is dropped.
std::vector<std::string> SplitEntries(std::string_view text) {
  std::vector<std::string> entries;
  while (!text.empty() && entries.size() < kMaxEntries) {
    if (text.size() < 2) break;
    const size_t blank = text.find(' ');
    if (blank == std::string_view::npos) {
      entries.push_back(" " + std::string(text) + " ");
      break;
    }
    entries.push_back(" " + std::string(text.substr(0, blank + 1)));
    text.remove_prefix(blank + 1);
  }
  return entries;
}

void DrawEntries(int top, int left, int entry_fg, int bg, const std::vector<std::string>& entries,
                 int selection) {
  runtime::MoveCursor(top + 1, left + 2);
  const int n = static_cast<int>(entries.size());
  for (int i = 1; i < n; ++i) {
    runtime::SetColor(entry_fg, bg);
    if (i == selection) runtime::SetColor(0, 7);
    runtime::PrintText(entries[static_cast<size_t>(i - 1)]);
    runtime::SetColor(entry_fg, bg);
    runtime::PrintText("  ");
  }
  if (n == selection) runtime::SetColor(0, 7);
  runtime::PrintLine(entries.back());
}

}  // namespace

void MenuBar(int top, int left, int style, int entry_fg, int frame_fg, int bg,
             std::string_view entries, std::string_view prompt, int16_t& choice) {
  const std::vector<std::string> table = SplitEntries(entries);
  const int n = static_cast<int>(table.size());
  if (n == 0) {
    runtime::RaiseError(runtime::ErrorCode::kIllegalFunctionCall,
                        "illegal function call: a menu bar without entries");
  }
  int words = 0;
  for (const std::string& entry : table) words += static_cast<int>(entry.size()) - 2;
  const int right = left + words + 4 * n + 1;

  choice = 1;
  DrawBox(top, left, top + 2, right, style, frame_fg, bg, "");
  if (!prompt.empty()) {
    auto column = static_cast<int16_t>(left + 2);
    PrintAt(top, column, frame_fg, bg, prompt);
  }
  DrawEntries(top, left, entry_fg, bg, table, choice);

  for (;;) {
    const std::string key = WaitKey();
    // Only the last byte counts, so M and K move the highlight as Right and Left do.
    const int code = pc::LastKeyCode(key);
    if (code == pc::ctl::kEnter) return;
    if (code == pc::scan::kRight) {
      choice = static_cast<int16_t>(choice % n + 1);
    } else if (code == pc::scan::kLeft) {
      choice = static_cast<int16_t>(choice == 1 ? n : choice - 1);
    } else {
      ErrorBeep();
      continue;
    }
    DrawEntries(top, left, entry_fg, bg, table, choice);
  }
}

}  // namespace tarnvex::scrnutil

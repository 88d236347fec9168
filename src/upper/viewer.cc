// Text-file viewing over the run-time's file services and the pager.
#include <algorithm>
#include <cstdlib>

#include <tarnvex/biosutil/files.h>
#include <tarnvex/runtime/files.h>
#include <tarnvex/scrnutil/pager.h>
#include <tarnvex/scrnutil/viewer.h>

namespace tarnvex::scrnutil {

// Loads a text file into a table sized by the caller and pages through it. LoadTextFile fills the
// table from slot 1 and reports through the sign of count: n when the file ended within the table,
// -n when lines were left over, 0 when nothing was loaded. ViewTextFile allocates one slot beyond
// max_lines for the unused slot 0, and writes asterisks over the last line held when the count is
// negative.
void LoadTextFile(const std::string& name, int16_t& count, std::vector<std::string>& lines) {
  int16_t found = 0;
  biosutil::AnyFileExists(name, found);
  if (found == 0) {
    count = 0;
    return;
  }
  const int number = runtime::FreeFile();
  runtime::OpenFile(name, number, runtime::FileMode::kInput);
  count = 0;
  // An empty file holds no line: the end is tested before the first read.
  bool at_end = runtime::EndOfFile(number);
  const size_t last = std::min<size_t>(lines.empty() ? 0 : lines.size() - 1, INT16_MAX);
  for (size_t i = 1; i <= last && !at_end; ++i) {
    lines[i] = runtime::ReadLine(number);
    count = static_cast<int16_t>(i);
    at_end = runtime::EndOfFile(number);
  }
  if (!at_end) count = static_cast<int16_t>(-count);
  runtime::CloseFile(number);
}

void ViewTextFile(const std::string& name, int max_lines, int top, int left, int text_fg,
                  int frame_fg, int bg, int style, int16_t& count, int16_t& visible, int width,
                  std::string_view title, int mode) {
  std::vector<std::string> lines(static_cast<size_t>(std::clamp(max_lines, 0, INT16_MAX)) + 1);
  LoadTextFile(name, count, lines);
  // At -1 the one line held would be replaced by the asterisks, leaving no text of the file to
  // show.
  if (count == 0 || count == -1) return;
  const int shown = std::abs(count);
  if (count < 0)
    lines[static_cast<size_t>(shown)] = std::string(static_cast<size_t>(std::max(width, 0)), '*');
  TextPager(top, left, text_fg, frame_fg, bg, style, shown, visible, width, lines, title, mode);
}

}  // namespace tarnvex::scrnutil

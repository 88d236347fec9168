// The category editor of LEXFORGE and the category files the game reads.
#include "lexforge/category_editor.h"

#include <array>
#include <optional>
#include <string_view>

#include <tarnvex/pc/keys.h>
#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/files.h>
#include <tarnvex/runtime/numbers.h>
#include <tarnvex/scrnutil/print.h>
#include <tarnvex/scrnutil/window.h>

#include "dos/dos_charset.h"
#include "lexforge/category_rules.h"
#include "lexforge/title_screen.h"

namespace tarnvex::lexforge {

namespace {

constexpr int kCategoryFileNumber = 1;
constexpr size_t kFieldWidth = kTitleWidth;  // number, title and count
constexpr int kPromptColumn = 12;
constexpr int kEntryColumn = 41;
constexpr int kNumberRow = 9;
constexpr int kTitleRow = 10;
constexpr int kCountRow = 11;
constexpr int kWordRow = 13;
constexpr int kWordsLeftRow = 15;

constexpr std::array<std::string_view, 4> kLabels = {
    "  Number For This Category:  ",
    "   Title For This Category:  ",
    "  # Words In This Category:  ",
    "       Enter The Next Word:  ",
};
static_assert(kLabels[0].size() == 29 && kLabels[1].size() == 29 && kLabels[2].size() == 29 &&
              kLabels[3].size() == 29);

// A typed number as a 16-bit integer, or nothing when it does not fit: the operator is
// asked again rather than the program being stopped over a typing slip.
std::optional<int16_t> TypedInteger(const std::string& text) {
  return runtime::RoundedInteger(runtime::TextValue(text));
}

// Draws the editor over the banner and returns the four PromptLines of this round.
std::array<std::string, 4> DrawEditorScreen(const EditorValues& values) {
  runtime::SetColor(7, 0, 0);
  DrawBanner(1, 7);
  runtime::SetColor(0, 0, 0);
  runtime::MoveCursor(3, 25);
  runtime::PrintLine(std::string(31, ' '));
  runtime::SetColor(5, 1);
  runtime::MoveCursor(2, 26);
  runtime::PrintLine(std::string(31, ' '));
  runtime::SetColor(14, 3, 0);
  runtime::MoveCursor(2, 33);
  runtime::PrintLine(" Category Maker ");
  runtime::SetColor(1, 3, 0);
  std::array<std::string, 4> prompts;
  for (int field = 1; field <= 4; ++field) {
    prompts[static_cast<size_t>(field - 1)] = PromptLine(field, values);
  }
  scrnutil::DrawBox(7, 8, 19, 72, 0, 0, 0, "");
  scrnutil::DrawBox(6, 10, 18, 72, 1, 14, 3, "");
  return prompts;
}

// Asks one of the first three fields on `row`; "" is the operator's way back.
std::string AskField(int row, const std::string& prompt_line) {
  std::string entry(kFieldWidth, ' ');
  runtime::SetColor(1, 3, 0);
  runtime::MoveCursor(row, kPromptColumn);
  runtime::PrintLine(prompt_line);
  runtime::SetColor(15, 5);
  runtime::MoveCursor(row, kEntryColumn);
  runtime::PrintLine(entry);
  runtime::MoveCursor(row, kEntryColumn);
  InputField(entry);
  return entry;
}

// Leaves an accepted value in red on cyan where the entry field was.
void ShowAccepted(int row, const std::string& value) {
  runtime::MoveCursor(row, kEntryColumn);
  runtime::SetColor(4, 3, 0);
  runtime::PrintLine(std::string(kFieldWidth, ' '));
  runtime::MoveCursor(row, kEntryColumn);
  runtime::PrintLine(value);
}

// Asks a numeric field until it is left empty or holds a number the game can take.
// Returns false for the empty answer.
bool AskNumber(int row, const std::string& prompt_line, bool allow_negative, std::string& text,
               int16_t& value) {
  for (;;) {
    const std::string typed = AskField(row, prompt_line);
    if (typed.empty()) return false;
    const std::optional<int16_t> number = TypedInteger(typed);
    if (number && (allow_negative || *number >= 0)) {
      text = typed;
      value = *number;
      ShowAccepted(row, typed);
      return true;
    }
    scrnutil::ErrorBeep();
  }
}

// One word, asked until it is not empty: once the file is open the loop has no way out.
std::string AskWord() {
  for (;;) {
    std::string entry(kWordWidth, ' ');
    runtime::SetColor(4, 9, 0);
    runtime::MoveCursor(kWordRow, kEntryColumn);
    runtime::PrintLine(entry);
    runtime::MoveCursor(kWordRow, kEntryColumn);
    InputField(entry);
    if (!entry.empty()) return entry;
  }
}

}  // namespace

std::string PromptLine(int field, const EditorValues& values) {
  std::string line;
  switch (field) {
    case 1:
      line = std::string(kLabels[0]) + values.number_text;
      break;
    case 2:
      line = std::string(kLabels[1]) + values.title;
      break;
    case 3:
      line = std::string(kLabels[2]) + values.count_text;
      break;
    default:
      line = std::string(kLabels[3]) + values.last_word;
      break;
  }
  // With an empty value the text is only 59 characters long, and stays so.
  return (line + std::string(30, ' ')).substr(0, 60);
}

std::string CategoryFile(int16_t CategoryNumber) {
  const std::string digits = "0" + runtime::TrimmedNumberText(CategoryNumber);
  return "CAT" + digits.substr(digits.size() - 2) + ".DAT";
}

int16_t ReadKeyCode() {
  const std::string key = pc::AsciiUpper(runtime::ReadKey());
  return key.empty() ? int16_t{0} : static_cast<int16_t>(static_cast<unsigned char>(key[0]));
}

void InputField(std::string& text) {
  const size_t MaxLength = text.size();
  size_t pos = 0;
  // The cursor shows where the next character goes while the field waits for keys; the
  // program keeps it hidden everywhere else.
  runtime::MoveCursor(std::nullopt, std::nullopt, 1);
  for (;;) {
    int16_t code = 0;
    while (code == 0) code = ReadKeyCode();
    if (code == pc::ctl::kEnter) break;
    if (code == pc::ctl::kBackspace) {
      if (pos > 0) {
        const int column = runtime::CursorColumn();
        runtime::MoveCursor(std::nullopt, column - 1);
        runtime::PrintText(" ");
        runtime::MoveCursor(std::nullopt, column - 1);
        --pos;
        text[pos] = ' ';
      }
    } else if (code >= pc::ctl::kSpace && code <= '~' && pos < MaxLength) {
      text[pos] = static_cast<char>(code);
      runtime::PrintText(text.substr(pos, 1));
      ++pos;
    }
  }
  runtime::MoveCursor(std::nullopt, std::nullopt, 0);
  const size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

Screen CategoryEditor(EditorValues& values) {
  const std::array<std::string, 4> prompts = DrawEditorScreen(values);

  if (!AskNumber(kNumberRow, prompts[0], true, values.number_text, values.CategoryNumber)) {
    RestoreTitleScreen();
    return Screen::kMainMenu;
  }

  const std::string title = AskField(kTitleRow, prompts[1]);
  if (title.empty()) return Screen::kCategoryEditor;
  values.title = title;
  ShowAccepted(kTitleRow, title);

  // A negative count would never reach the end of the word loop, so it is asked again.
  if (!AskNumber(kCountRow, prompts[2], false, values.count_text, values.WordCount)) {
    return Screen::kCategoryEditor;
  }
  values.WordsLeft = static_cast<int16_t>(static_cast<uint16_t>(values.WordCount) + 1u);

  // Until CloseFile the old category file stays as it was; an interrupted run leaves it so.
  values.file_name = CategoryFile(values.CategoryNumber);
  runtime::OpenFile(values.file_name, kCategoryFileNumber, runtime::FileMode::kOutput);
  runtime::WriteLine(kCategoryFileNumber, pc::AsciiUpper(values.title));
  runtime::WriteLine(kCategoryFileNumber, CountLine(values.WordCount));

  runtime::SetColor(1, 3, 0);
  runtime::MoveCursor(kWordRow, kPromptColumn);
  runtime::PrintLine(prompts[3]);
  for (;;) {
    values.WordsLeft = static_cast<int16_t>(static_cast<uint16_t>(values.WordsLeft) - 1u);
    runtime::MoveCursor(kWordsLeftRow, kPromptColumn);
    runtime::SetColor(1, 3, 0);
    runtime::PrintLine("Number Of Word(s) Left");
    runtime::MoveCursor(kWordsLeftRow, 36);
    runtime::SetColor(4, 3, 0);
    runtime::PrintNumber(values.WordsLeft);
    if (values.WordsLeft == 0) break;

    values.last_word = pc::AsciiUpper(AskWord());
    runtime::MoveCursor(kWordRow, kEntryColumn);
    runtime::SetColor(4, 3, 0);
    runtime::PrintLine(std::string(kWordWidth, ' '));
    runtime::WriteLine(kCategoryFileNumber, values.last_word);
  }
  runtime::CloseFile(kCategoryFileNumber);
  runtime::SetColor(7, 0, 0);
  RestoreTitleScreen();
  return Screen::kMainMenu;
}

}  // namespace tarnvex::lexforge

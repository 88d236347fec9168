// LEXFORGE, the category maker: its screens and the loop that passes control between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnvex::lexforge {

// The screens reachable from the main menu. Each screen function returns the one to show
// next, so going back and forth never grows the call stack.
enum class Screen { kMainMenu, kInformationPage, kCategoryEditor, kExit };

// What the category editor remembers from one use to the next during a run.
struct EditorValues {
  std::string number_text;
  int16_t CategoryNumber = 0;
  std::string title;
  std::string count_text;
  int16_t WordCount = 0;
  int16_t WordsLeft = 0;
  std::string last_word;
  std::string file_name;
};

// Everything the program keeps for the whole run.
struct RunState {
  int16_t InfoLineCount = 0;
  std::vector<std::string> InfoLines;  // slots 0 to InfoLineCount; slot 0 unused
  EditorValues editor;
};

// The whole program on the current run-time session: start-up, then the screens until the
// menu's Exit ends the run through EndProgram.
[[noreturn]] void Run();

// The main menu over the title screen; returns the screen chosen.
Screen MainMenu();
// Clears the screen to light grey on black and ends the run.
[[noreturn]] void QuitProgram();

}  // namespace tarnvex::lexforge

// LEXFORGE's start-up and the loop that hands control from screen to screen.
#include "lexforge/lexforge.h"

#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/files.h>

#include "lexforge/category_editor.h"
#include "lexforge/information_page.h"
#include "lexforge/title_screen.h"

namespace tarnvex::lexforge {

namespace {

Screen Show(Screen screen, RunState& state) {
  switch (screen) {
    case Screen::kMainMenu:
      return MainMenu();
    case Screen::kInformationPage:
      return InformationPage(state);
    case Screen::kCategoryEditor:
      return CategoryEditor(state.editor);
    case Screen::kExit:
      break;
  }
  return Screen::kExit;
}

}  // namespace

void Run() {
  // Category files go into the current directory: a replace of one that an earlier run
  // left unfinished there is finished or undone before anything else.
  runtime::RecoverOutput(".");
  runtime::ClearScreen();
  RunState state;
  state.InfoLineCount = kInfoLineCount;
  state.InfoLines = MakeInfoLines();
  DrawBanner(1, 7);
  DrawTitleScreen();
  Screen screen = Screen::kMainMenu;
  while (screen != Screen::kExit) screen = Show(screen, state);
  QuitProgram();
}

}  // namespace tarnvex::lexforge

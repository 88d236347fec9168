// The main menu, LEXFORGE's hub, and the way out of the program.
#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/scrnutil/menu.h>

#include "lexforge/lexforge.h"

namespace tarnvex::lexforge {

Screen MainMenu() {
  // MenuBar starts on "Help" whatever the variable holds, so every round begins there.
  int16_t choice = 0;
  scrnutil::MenuBar(12, 25, 5, 1, 10, 6, "Help Lex-Forge Exit", "Use your Arrow Keys", choice);
  switch (choice) {
    case 1:
      return Screen::kInformationPage;
    case 2:
      return Screen::kCategoryEditor;
    case 3:
      return Screen::kExit;
    default:
      return Screen::kMainMenu;
  }
}

void QuitProgram() {
  runtime::SetColor(7, 0, 0);
  runtime::ClearScreen();
  runtime::EndProgram();
}

}  // namespace tarnvex::lexforge

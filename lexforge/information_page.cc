// The information page of LEXFORGE.
#include "lexforge/information_page.h"

#include <string>

#include <tarnvex/scrnutil/pager.h>
#include <tarnvex/scrnutil/window.h>

#include "lexforge/title_screen.h"

namespace tarnvex::lexforge {

Screen InformationPage(const RunState& state) {
  // The pager draws no shadow of its own with style 1; this black box is it.
  scrnutil::DrawBox(13, 4, 22, 69, 0, 0, 0, "");
  int16_t visible = 8;
  const std::string title = " INFORMATION  - PgUp, PgDn or ESC to Exit ";
  scrnutil::TextPager(12, 5, 15, 10, 1, 1, state.InfoLineCount, visible, 66, state.InfoLines, title,
                      0);
  RestoreTitleScreen();
  return Screen::kMainMenu;
}

}  // namespace tarnvex::lexforge

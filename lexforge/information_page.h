// The information page: the built-in help text in a pager window over the title screen.
#pragma once

#include "lexforge/lexforge.h"

namespace tarnvex::lexforge {

// Shows InfoLines until the operator presses ESC, then repaints the title screen.
Screen InformationPage(const RunState& state);

}  // namespace tarnvex::lexforge

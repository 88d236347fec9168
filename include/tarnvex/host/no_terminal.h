/// @file
/// What opening the real terminal throws when there is none to use.
#pragma once

#include <stdexcept>

#include <tarnvex/export.h>

namespace tarnvex::host {

/// Standard input and output are not both a terminal, or the terminal cannot be used (its
/// type cannot move the cursor). what() says which, in a sentence for the user.
struct TARNVEX_API NoTerminal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tarnvex::host

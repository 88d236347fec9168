// The screen pictures of the host layer, under the names the tests use.
#pragma once

#include <tarnvex/host/screen_picture.h>

using namespace tarnvex;

namespace testing_support {

using host::CellAttr;
using host::CellChar;
using host::Cp437ToUtf8;
using host::RowBytes;
using host::ScreenColours;
using host::ScreenText;

}  // namespace testing_support

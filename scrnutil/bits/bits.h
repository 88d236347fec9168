// Bit helpers over 16-bit words: testing, setting and clearing bits, splitting and joining bytes.
#pragma once

namespace scrnutil {}  // namespace scrnutil

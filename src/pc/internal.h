// TARNVEX_INTERNAL: what one layer of the libraries takes from another's private headers.
#pragma once

#include <tarnvex/export.h>

// The libraries are built with their symbols hidden, shared or static, and a shared library
// exports only what is marked. A declaration in a private header that another layer (or a
// program) calls is marked with this instead of TARNVEX_API: the linker sees it as it sees the
// public interface, but it is no part of that interface and may change with any release.
#define TARNVEX_INTERNAL TARNVEX_API

/// @file
/// Marks what the libraries give their users: every function, class and variable declared in
/// these headers that has a symbol in a library. The libraries are compiled with their symbols
/// hidden, shared or static, so that only what is marked here is theirs to rely on; a class
/// so marked also shows its vtable and type information, which exceptions and dynamic_cast
/// need across libraries. On ELF the marking is the same when building and when using them.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define TARNVEX_API __attribute__((visibility("default")))
#else
#define TARNVEX_API
#endif

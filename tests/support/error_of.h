// The code of the run-time error a piece of code raises, for assertions.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <tarnvex/runtime/errors.h>

using namespace tarnvex;

namespace testing_support {

// Runs `f` and returns the code of the run-time error it raised; a test failure when it
// raised none.
inline runtime::ErrorCode ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const runtime::RuntimeError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no run-time error";
  return {};
}

}  // namespace testing_support

// Raising run-time errors, the error trap, and the program's top level.
#include <new>
#include <utility>

#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/session.h>

#include "runtime/file_table.h"

namespace tarnvex::runtime {

void RaiseError(ErrorCode code, const std::string& message) { throw RuntimeError(code, message); }

void SetErrorTrap(ErrorTrap trap) { Session::Current().set_error_trap(std::move(trap)); }

void EndProgram(int status, std::string message) { throw ProgramEnd{status, std::move(message)}; }

namespace {

// Closes every file the way the end's status asks for; a file that cannot be completed turns
// a regular end into an error stop.
ProgramResult Finish(int status, std::string message = {}) {
  Files& files = Session::Current().files();
  if (status != 0) {
    files.DiscardAll();
    return {status, std::move(message), {}};
  }
  try {
    files.CloseAll();
  } catch (const RuntimeError& e) {
    files.DiscardAll();
    return {1, e.what(), {}};
  }
  return {0, {}, {}};
}

}  // namespace

namespace {

// Running out of memory is a run-time error like any other, so the trap sees it.
void RunBody(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    RaiseError(ErrorCode::kOutOfMemory, "out of memory");
  }
}

ProgramResult RunTrapped(const std::function<void()>& body) {
  try {
    RunBody(body);
    return Finish(0);
  } catch (const ProgramEnd& end) {
    return Finish(end.status, end.message);
  } catch (const RuntimeError& error) {
    ErrorTrap trap = Session::Current().error_trap();
    if (!trap) return Finish(1, error.what());
    try {
      RunBody([&] { trap(error); });
    } catch (const ProgramEnd& end) {
      return Finish(end.status, end.message);
    } catch (const RuntimeError& again) {
      return Finish(1, again.what());
    }
    // A trap that returns without ending the program: the error stands.
    return Finish(1, error.what());
  }
}

}  // namespace

ProgramResult RunProgram(const std::function<void()>& body) {
  ProgramResult result;
  try {
    result = RunTrapped(body);
  } catch (const std::bad_alloc&) {
    // Out of memory even while ending: what is still open is thrown away.
    Session::Current().files().DiscardAll();
    result = {1, "out of memory", {}};
  }
  result.warnings = Session::Current().TakeWarnings();
  return result;
}

}  // namespace tarnvex::runtime

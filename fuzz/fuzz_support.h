// What the fuzz targets share: a scratch directory to run in, a headless program, checks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <tarnvex/host/headless.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>

using namespace tarnvex;

namespace fuzz {

// A failed check ends the process with the reason, so libFuzzer keeps the input and a corpus
// replay fails.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);
#define FUZZ_CHECK(condition, what)                             \
  do {                                                          \
    if (!(condition)) ::fuzz::Fail(__FILE__, __LINE__, (what)); \
  } while (false)

// The whole contents of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The fuzzed input as bytes.
inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One private directory on a memory file system where one is available, made the first
// time it is asked for, emptied by Reset() before every input and
// removed at exit, so a long fuzzing run or a replay leaves nothing behind.
class Scratch {
 public:
  static Scratch& Get();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& path() const { return path_; }
  // Removes everything in the directory.
  void Reset() const;
  // Writes a file by a path relative to the directory, or by an absolute one.
  void Write(const std::string& name, std::string_view bytes) const;
  // `path` (absolute, or relative to the directory) as a path relative to the directory.
  std::string Relative(const std::string& path) const;
  // Every regular file under the directory, by path relative to it, with its contents;
  // directories are listed with a trailing slash and no contents.
  std::map<std::string, std::string> Snapshot() const;

 private:
  Scratch();
  std::string path_;
};

// A headless PC whose drive C: is the scratch directory, so no name a program is given can
// reach a file outside it through a drive letter.
class Program {
 public:
  Program();
  // Runs `body` as a program in a fresh run-time session, in the scratch directory.
  runtime::ProgramResult Run(const std::function<void()>& body);

  pc::Machine machine;
  host::Headless host;
};

// Runs `read` as a program on one PC kept for every input (a reader leaves no state in it),
// in the scratch directory emptied and then holding only `name` with `bytes`.
runtime::ProgramResult RunReader(const char* name, std::string_view bytes,
                                 const std::function<void()>& read);

}  // namespace fuzz

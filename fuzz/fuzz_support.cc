// The fuzz targets' scratch directory, headless program and failure report.
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <tarnvex/runtime/session.h>

using namespace tarnvex;

namespace fuzz {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::string bytes;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return bytes;
  char buffer[1 << 14];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
  std::fclose(in);
  return bytes;
}

void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what.c_str());
  std::abort();
}

// The directory is made on the first call and removed at normal exit. RunReader calls this before
// it builds its static Program, so the directory outlives the program that maps it.
Scratch& Scratch::Get() {
  static Scratch scratch;
  return scratch;
}

Scratch::Scratch() {
  // TMPDIR when it is set; otherwise memory (/dev/shm) where it may be written, since a
  // fuzzing run rewrites its files many thousands of times a second.
  const char* tmpdir = std::getenv("TMPDIR");
  std::string base;
  // An empty TMPDIR counts as unset; otherwise the pattern would name a directory directly under
  // the root.
  if (tmpdir != nullptr && *tmpdir != '\0') {
    base = tmpdir;
  } else if (access("/dev/shm", W_OK | X_OK) == 0) {
    base = "/dev/shm";
  } else {
    base = "/tmp";
  }
  std::string pattern = base + "/tv-fuzz-XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern holds the real name only after this
  // call.
  if (mkdtemp(pattern.data()) == nullptr) {
    Fail(__FILE__, __LINE__, "cannot make the scratch directory under " + base);
  }
  path_ = pattern;
}

Scratch::~Scratch() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// Only the entries go; the directory itself stays, so path_ and the drive C: mapping remain valid
// from one input to the next.
void Scratch::Reset() const {
  for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
}

void Scratch::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(name.starts_with('/') ? name : path_ + "/" + name,
                    std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good(), "cannot write " + name);
}

// Works on the names alone, so the file need not exist. With path_ /tmp/s, BULL/../A.TXT gives
// A.TXT and /tmp/B gives ../B, so a leading .. shows a path outside.
std::string Scratch::Relative(const std::string& path) const {
  const fs::path full = path.starts_with('/') ? fs::path(path) : fs::path(path_) / path;
  return full.lexically_normal().lexically_relative(path_).string();
}

std::map<std::string, std::string> Scratch::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    const std::string relative = fs::relative(entry.path(), path_).string();
    if (entry.is_directory()) {
      // Indexing inserts an empty entry, so comparing two snapshots also notices a directory that
      // appeared or went.
      files[relative + "/"];
      continue;
    }
    files[relative] = ReadFile(entry.path());
  }
  return files;
}

Program::Program() {
  host.PlugInto(machine);
  // Clearing every letter first leaves C: as the only one mapped here.
  for (char letter = 'A'; letter <= 'Z'; ++letter) machine.drives.Unmap(letter);
  machine.drives.Map('C', Scratch::Get().path());
}

runtime::ProgramResult Program::Run(const std::function<void()>& body) {
  // In the scratch directory only while the program runs: libFuzzer reads its corpus and
  // writes what it finds by names relative to where it was started.
  const int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(back >= 0 && chdir(Scratch::Get().path().c_str()) == 0, "cannot enter the scratch");
  runtime::ProgramResult result;
  {
    // The inner block ends the session before the directory is changed back, so its destructor
    // still runs in the scratch directory.
    runtime::Session session(machine);
    result = runtime::RunProgram(body);
  }
  FUZZ_CHECK(fchdir(back) == 0, "cannot leave the scratch");
  close(back);
  return result;
}

runtime::ProgramResult RunReader(const char* name, std::string_view bytes,
                                 const std::function<void()>& read) {
  const Scratch& scratch = Scratch::Get();
  scratch.Reset();
  scratch.Write(name, bytes);
  static Program program;
  return program.Run(read);
}

}  // namespace fuzz

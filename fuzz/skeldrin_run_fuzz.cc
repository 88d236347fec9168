// Fuzz target: the whole SKELDRIN run on a scratch directory. The input is the configuration
// file, then optionally the separator line and the player file. A run that fails must leave
// every file as it was and no other behind; one that succeeds changes only the bulletins.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "skeldrin/game_files.h"
#include "skeldrin/skeldrin.h"

using namespace tarnvex;

namespace {

constexpr std::string_view kSeparator = "\n--players--\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  const size_t split = bytes.find(kSeparator);
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  scratch.Reset();
  scratch.Write(skeldrin::kConfigurationFile, bytes.substr(0, split));
  if (split != std::string_view::npos) {
    scratch.Write(skeldrin::kPlayerFile, bytes.substr(split + kSeparator.size()));
  }
  std::filesystem::create_directory(scratch.path() + "/BULL");  // for names with a directory

  // The names the run will write, read and resolved the way it does; old bulletins are put
  // where they do not exist yet.
  fuzz::Program reader;
  skeldrin::Configuration config;
  pc::ResolvedName resolved[2];
  const bool configured = reader
                              .Run([&] {
                                config = skeldrin::ReadConfiguration(skeldrin::kConfigurationFile);
                                resolved[0] = reader.machine.Resolve(config.plain_bulletin());
                                resolved[1] = reader.machine.Resolve(config.ansi_bulletin());
                              })
                              .status == 0;
  std::string bulletin_paths[2];
  if (configured) {
    for (int k = 0; k < 2; ++k) {
      if (resolved[k].error != pc::NameError::kNone) continue;
      if (!resolved[k].exists) {
        scratch.Write(resolved[k].path, "old bulletin " + std::to_string(k) + "\r\n");
      }
      bulletin_paths[k] = scratch.Relative(resolved[k].path);
      // Drive C: is the scratch directory and `..` stops at a drive's root: no name leads out.
      FUZZ_CHECK(*std::filesystem::path(bulletin_paths[k]).begin() != "..",
                 "a name outside drive C: " + resolved[k].path);
    }
  }
  const auto before = scratch.Snapshot();

  fuzz::Program program;
  const runtime::ProgramResult result = program.Run(skeldrin::Run);
  const auto after = scratch.Snapshot();

  if (result.status != skeldrin::kSuccess) {
    FUZZ_CHECK(!result.message.empty(),
               "a failed run (status " + std::to_string(result.status) + ") says why");
    FUZZ_CHECK(after == before, "a failed run (status " + std::to_string(result.status) + ": " +
                                    result.message + ") changed the directory");
    return 0;
  }
  FUZZ_CHECK(configured, "a run succeeded on a configuration that cannot be read");
  FUZZ_CHECK(after.size() == before.size(), "a run left a file behind or took one away");
  for (const auto& [path, contents] : after) {
    const auto old = before.find(path);
    FUZZ_CHECK(old != before.end(), "a new file: " + path);
    if (path == bulletin_paths[0] || path == bulletin_paths[1]) {
      FUZZ_CHECK(contents.starts_with("\x1b[2J\r\n\x1b[H\r\n"), "a bulletin's first lines");
    } else {
      FUZZ_CHECK(contents == old->second, "a file that is no bulletin changed: " + path);
    }
  }
  return 0;
}

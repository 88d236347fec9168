// Fuzz target: the configuration reader on any file contents.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "skeldrin/game_files.h"

using namespace tarnvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  skeldrin::Configuration config;
  bool read = false;
  const runtime::ProgramResult result = fuzz::RunReader(skeldrin::kConfigurationFile, bytes, [&] {
    config = skeldrin::ReadConfiguration(skeldrin::kConfigurationFile);
    read = true;
  });
  FUZZ_CHECK(read == (result.status == 0), "status " + std::to_string(result.status));
  if (!read) {
    FUZZ_CHECK(!result.message.empty(), "a failed read says why");
    return 0;
  }
  // An item ends at its line: none holds a line end, and none is longer than the file.
  for (const std::string& item : config.items) {
    FUZZ_CHECK(item.find_first_of("\r\n") == std::string::npos, "line end inside an item");
    FUZZ_CHECK(item.size() <= bytes.size(), "item longer than the file");
  }
  FUZZ_CHECK(config.items[skeldrin::kNumberItem - 1].empty(), "item 5 is read as a number");
  return 0;
}

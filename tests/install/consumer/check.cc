// A caller's own screen tested the way the libraries test theirs: a pick list on the headless
// machine, keys scripted, the screen read back as text. RunCheck returns 0 when all is as
// expected; the consumer's program calls it, or its shared library does.
#include <cstdio>
#include <string>
#include <vector>

#include <tarnvex/host/headless.h>
#include <tarnvex/host/screen_picture.h>
#include <tarnvex/pc/keys.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/session.h>
#include <tarnvex/scrnutil/bits.h>
#include <tarnvex/scrnutil/pick_list.h>

#ifdef TV_CONSUMER_AFTER_CXX20
static_assert(__cplusplus > 202002L, "the consumer's own C++ standard was replaced");
#endif

using namespace tarnvex;

__attribute__((visibility("default"))) int RunCheck() {
  pc::Machine machine;
  host::Headless headless;
  headless.PlugInto(machine);
  runtime::Session session(machine);

  headless.PressExtended(pc::scan::kDown);
  headless.Type("\r");
  const std::vector<std::string> items = {"Fruit", "Apple", "Pear"};
  int16_t choice = 0;
  scrnutil::PickList(2, 2, 1, 0, 15, 14, 1, 2, items, "", choice);

  std::string binary;
  scrnutil::WordToBinary(choice, binary);
  const std::string row = host::ScreenText(machine.memory, 6, 2, 6, 12);
  std::printf("choice %d (%s), row 6: %s\n", choice, binary.c_str(), row.c_str());
  const bool ok = choice == 2 && binary == "0000000000000010" && row == "║  Pear   ║" &&
                  headless.tones().empty();
  return ok ? 0 : 1;
}

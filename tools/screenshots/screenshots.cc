// screenshots: LEXFORGE's and the tour's screens on the headless host, each written as the
// PC's text video memory (80x25 cells of a CP437 character and its colour attribute).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <tarnvex/host/headless.h>
#include <tarnvex/pc/keys.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/session.h>

#include "examples/tour/tour.h"
#include "lexforge/lexforge.h"

using namespace tarnvex;

namespace {

// Plays a fixed key script into a program and saves the text screen it leaves behind. main walks
// kShots in order and Take renders each entry on a new headless host and machine, so no machine
// state carries over between pictures. The normal way out of a program here is the ScriptExhausted
// exception, thrown once the keys run out; a program that returns by itself counts as a failure.
enum class Program { kLexforge, kTour };

struct Shot {
  const char* name;
  Program program;
  // The keys that lead to the screen; the picture is taken when the program waits for more.
  void (*keys)(host::Headless& headless);
};

void Down(host::Headless& headless, int times) {
  for (int i = 0; i < times; ++i) headless.PressExtended(pc::scan::kDown);
}

// Lambdas without captures convert to the plain function pointer in Shot, which lets the table be
// constexpr.
constexpr Shot kShots[] = {
    {"lexforge-title", Program::kLexforge, [](host::Headless&) {}},
    {"lexforge-editor", Program::kLexforge,
     [](host::Headless& headless) {
       headless.PressExtended(pc::scan::kRight);
       headless.Type("\r5\rANIMALS\r3\rCAT\rDOG\rEM");
     }},
    {"lexforge-info", Program::kLexforge, [](host::Headless& headless) { headless.Type("\r"); }},
    {"tour-windows", Program::kTour, [](host::Headless& headless) { headless.Type("\r\r"); }},
    {"tour-list-chooser", Program::kTour,
     [](host::Headless& headless) {
       Down(headless, 1);
       headless.Type("\r\r");
       Down(headless, 1);
       headless.Type(" ");
       Down(headless, 3);
       headless.Type(" ");
       Down(headless, 2);
     }},
    {"tour-directory-chooser", Program::kTour,
     [](host::Headless& headless) {
       Down(headless, 2);
       headless.Type("\r");
       Down(headless, 1);
       headless.Type("\r");
       Down(headless, 2);
       headless.Type("\r");
       Down(headless, 2);
       headless.Type(" ");
       Down(headless, 3);
     }},
};

// Runs the shot's program until its keys are used up and writes the screen to `path`.
bool Take(const Shot& shot, const std::string& path) {
  host::Headless headless;
  // Declared outside the try block so that its video memory can still be read after the exception
  // has unwound the program.
  pc::Machine machine;
  headless.PlugInto(machine);
  headless.SetIdleAllowance(0);
  // The whole script is queued before the program starts, because control does not come back here
  // until it ends or runs out of keys.
  shot.keys(headless);
  runtime::ProgramResult result;
  try {
    if (shot.program == Program::kTour) {
      result = tour::RunTour(machine, headless.devices());
    } else {
      runtime::Session session(machine);
      result = runtime::RunProgram([] { lexforge::Run(); });
    }
    // Reaching this point means the keys led out of the program, so there is no waiting screen to
    // save.
    std::fprintf(stderr, "screenshots: %s: the program ended (%s) before its keys were used\n",
                 shot.name, result.message.c_str());
    return false;
  } catch (const host::ScriptExhausted&) {
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  const auto text = machine.memory.ActiveText();
  const bool written =
      file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes before the test of `written` so that the file is closed even after a short write.
  // Its own result matters too, since buffered bytes may only fail to reach the disk at that
  // point.
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "screenshots: '%s': %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Anything starting with '-' is taken as an option, not a directory. Only --help prints to
  // stdout and exits with 0; a wrong argument count or another option prints to stderr and exits
  // with 2.
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(
        "usage: screenshots DIRECTORY\n\n"
        "Writes LEXFORGE's and the tour's screens into DIRECTORY as NAME.bin, each the\n"
        "4000 bytes of the PC's text screen, and prints their names. LEXFORGE's category\n"
        "editor writes CAT05.DAT into the current directory.\n",
        argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
    return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  for (const Shot& shot : kShots) {
    // With DIRECTORY "out", the tour-windows entry goes to out/tour-windows.bin. The first failure
    // ends the run, leaving the earlier pictures in place.
    if (!Take(shot, std::string(argv[1]) + "/" + shot.name + ".bin")) return 1;
    std::printf("%s\n", shot.name);
  }
  // Flushing here turns a failed write of the printed names into a failing exit status.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// tour: the tour of the SCRNUTIL and BIOSUTIL routines on the real terminal.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <tarnvex/host/batch.h>
#include <tarnvex/host/terminal.h>

#include "examples/tour/tour.h"

using namespace tarnvex;

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(
        "usage: tour [--help]\n\n"
        "A guided tour of the SCRNUTIL and BIOSUTIL routines: choose a part and a\n"
        "routine from the menus; Esc goes back, and leaves from the first menu. The\n"
        "file demonstrations work on sample files in a directory of the tour's own,\n"
        "made under $TMPDIR (or /tmp) and removed at the end.\n",
        stdout);
    // A full disk under the text is an error; a reader that went away is none.
    const int error = host::FlushStandardOutput();
    if (error == 0 || error == EPIPE) return 0;
    std::fprintf(stderr, "tour: standard output: %s\n", std::strerror(error));
    return 1;
  }
  if (argc > 1) {
    std::fputs("usage: tour [--help]\n", stderr);
    return 2;
  }
  return host::RunFullScreen("tour", [](pc::Machine& machine, host::Terminal& term) {
    return tour::RunTour(machine, term.devices());
  });
}

// tour: a guided tour of the SCRNUTIL and BIOSUTIL routines on the real terminal.
#include "examples/tour/tour.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/batch.h"
#include "host/terminal.h"
#include "pc/machine.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/numbers.h"
#include "runtime/session.h"
#include "scrnutil/pick_list.h"
#include "scrnutil/print.h"

namespace tour {

namespace {

struct Entry {
  std::string_view section;  // the first menu's entry this one is listed under
  std::string_view label;
  void (*show)();
};

// The tour's menu, one row per demonstration, listed under its section in the order given
// here. To add a demonstration: write a `void NameDemo()` in the demonstrations file of its
// library (scrnutil_demos.cc; files_demos.cc or system_demos.cc for BIOSUTIL), declare it in
// tour.h, and add its row below. A new section name makes a new entry of the
// first menu.
constexpr Entry kEntries[] = {
    {"SCRNUTIL screens and windows", "Window frames and dividers", WindowsDemo},
    {"SCRNUTIL screens and windows", "Menu bar", MenuBarDemo},
    {"SCRNUTIL screens and windows", "Pick list with a bar", PickListBarDemo},
    {"SCRNUTIL screens and windows", "Pick list with hot keys", PickListLetterDemo},
    {"SCRNUTIL screens and windows", "Key prompt", PromptKeyDemo},
    {"SCRNUTIL screens and windows", "Marquee", MarqueeDemo},
    {"SCRNUTIL screens and windows", "Save and restore the screen", SaveRestoreDemo},
    {"SCRNUTIL lists, input and bits", "List chooser with marks", ListChooserDemo},
    {"SCRNUTIL lists, input and bits", "Edit field", EditFieldDemo},
    {"SCRNUTIL lists, input and bits", "Text pager", PagerDemo},
    {"SCRNUTIL lists, input and bits", "Text pager, automatic", PagerAutomaticDemo},
    {"SCRNUTIL lists, input and bits", "Bits of a number", BitsDemo},
    {"BIOSUTIL drives and files", "Drives, media and disk space", DrivesDemo},
    {"BIOSUTIL drives and files", "Directory chooser", DirectoryDemo},
    {"BIOSUTIL drives and files", "File attributes", AttributesDemo},
    {"BIOSUTIL drives and files", "Text file viewer", ViewerDemo},
    {"BIOSUTIL drives and files", "Directories and searches", DirectoriesDemo},
    {"BIOSUTIL system and printer", "System information", SystemInfoDemo},
    {"BIOSUTIL system and printer", "Printer status and print screen", PrinterDemo},
};

constexpr std::string_view kMenuHelp = "Up/Down move   Enter chooses   Esc goes back";

// A pick list over the texts at (top, left); 0 when the operator leaves with Escape.
int Choose(int top, int left, std::string_view title, const std::vector<std::string_view>& texts) {
  std::vector<std::string> items = {std::string(title)};
  for (std::string_view text : texts) items.emplace_back(text);
  int16_t choice = -1;  // Escape leaves
  scrnutil::PickList(top, left, 5, 0, kWindowFg, kFrameFg, kWindowBg,
                     static_cast<int>(texts.size()), items, "", choice);
  return choice;
}

void Section(std::string_view section) {
  std::vector<const Entry*> entries;
  std::vector<std::string_view> labels;
  for (const Entry& entry : kEntries) {
    if (entry.section != section) continue;
    entries.push_back(&entry);
    labels.push_back(entry.label);
  }
  for (;;) {
    Backdrop(section, kMenuHelp);
    const int choice = Choose(4, 22, section, labels);
    if (choice == 0) return;
    const Entry& entry = *entries[static_cast<size_t>(choice - 1)];
    Backdrop(entry.label, "");
    entry.show();
  }
}

void Run() {
  std::vector<std::string_view> sections;
  for (const Entry& entry : kEntries) {
    if (sections.empty() || sections.back() != entry.section) sections.push_back(entry.section);
  }
  for (;;) {
    Backdrop("A tour of the SCRNUTIL and BIOSUTIL libraries", kMenuHelp);
    const int choice = Choose(6, 20, "Choose a part", sections);
    if (choice == 0) break;
    Section(sections[static_cast<size_t>(choice - 1)]);
  }
  runtime::SetColor(7, 0);
  runtime::ClearScreen();
}

}  // namespace

void Backdrop(std::string_view heading, std::string_view help) {
  runtime::SetColor(kBackdropFg, kBackdropBg);
  runtime::ClearScreen();
  runtime::MoveCursor(std::nullopt, std::nullopt, 0);
  scrnutil::PrintAt(1, 1, 0, 7, std::string(80, ' '));
  int16_t centre = 0;
  scrnutil::PrintAt(1, centre, 0, 7, heading);
  if (!help.empty()) {
    centre = 0;
    scrnutil::PrintAt(25, centre, 14, kBackdropBg, help);
  }
}

void Help(std::string_view text) {
  int16_t centre = 0;
  scrnutil::PrintAt(25, centre, 14, kBackdropBg, text);
}

std::string Number(int64_t value) {
  std::string text = runtime::NumberText(value);
  return text.front() == ' ' ? text.substr(1) : text;
}

void ShowResult(std::string_view text) {
  int16_t centre = 0;
  scrnutil::PrintAt(22, centre, 15, kBackdropBg, text);
  centre = 0;
  scrnutil::PrintAt(24, centre, 14, kBackdropBg, "Press any key to go back");
  runtime::MoveCursor(std::nullopt, std::nullopt, 0);
  scrnutil::WaitKey();
}

}  // namespace tour

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(
        "usage: tour [--help]\n\n"
        "A guided tour of the SCRNUTIL and BIOSUTIL routines: choose a part and a\n"
        "routine from the menus; Esc goes back, and leaves from the first menu.\n",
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
  std::unique_ptr<host::Terminal> term;
  try {
    term = host::Terminal::Open();
  } catch (const host::NoTerminal& e) {
    std::fprintf(stderr, "tour: %s\n", e.what());
    return 1;
  }
  pc::Machine machine(term->adapter());
  machine.drives = pc::Drives::FromEnvironment();
  machine.SetPrinter(pc::Printer::FromEnvironment());
  term->PlugInto(machine);
  runtime::ProgramResult result;
  try {
    runtime::Session session(machine);
    result = runtime::RunProgram([] { tour::Run(); });
  } catch (const std::exception& e) {
    result = {1, e.what(), {}};
  }
  term.reset();
  if (!result.message.empty()) std::fprintf(stderr, "tour: %s\n", result.message.c_str());
  return result.status;
}

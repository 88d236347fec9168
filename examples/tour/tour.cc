// The tour's menus, key source and scratch directory, and the helpers its demonstrations share.
#include "examples/tour/tour.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <tarnvex/biosutil/files.h>
#include <tarnvex/pc/keyboard.h>
#include <tarnvex/pc/keys.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/files.h>
#include <tarnvex/runtime/numbers.h>
#include <tarnvex/runtime/session.h>
#include <tarnvex/scrnutil/pick_list.h>
#include <tarnvex/scrnutil/print.h>
#include <tarnvex/scrnutil/window.h>

using namespace tarnvex;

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

EscapeKey escape_key = EscapeKey::kToRoutine;

// The terminal's keys on their way to the keyboard buffer, with the Escape key taken out
// where the running demonstration has it go back.
class TourKeys : public pc::KeySource {
 public:
  explicit TourKeys(pc::KeySource& keys) : keys_(keys) {}

  void Poll(pc::KeyboardBuffer& keyboard, bool idle) override {
    // Keys may arrive in `arrived_` between polls too (the terminal puts those that cut a
    // tone short there).
    while (const auto key = arrived_.Pop()) held_.push_back(*key);
    keys_.Poll(arrived_, idle && held_.empty());
    while (const auto key = arrived_.Pop()) held_.push_back(*key);
    while (!held_.empty()) {
      const pc::Key key = held_.front();
      const bool escape = key == pc::Key::Char(pc::ctl::kEsc);
      if (escape && (escape_key == EscapeKey::kGoesBack ||
                     (escape_key == EscapeKey::kSecondGoesBack && after_escape_))) {
        // The keys typed before it are the routine's; what follows it is the menu's.
        if (!keyboard.Empty()) return;
        held_.pop_front();
        after_escape_ = false;
        throw GoBack{};
      }
      after_escape_ = escape;
      keyboard.Push(key);
      held_.pop_front();
    }
  }

  void Reset() { after_escape_ = false; }

 private:
  pc::KeySource& keys_;
  pc::KeyboardBuffer arrived_;  // what the host's key source hands over
  std::deque<pc::Key> held_;    // arrived, not yet in the keyboard buffer
  bool after_escape_ = false;
};

TourKeys* tour_keys = nullptr;

// Puts the bar of the pick list about to be shown on `item`: PickList always starts on item
// 1, so the tour types the Downs that lead there ahead of any key already waiting.
void StartOn(int item) {
  pc::KeyboardBuffer& keyboard = runtime::Machine().keyboard;
  std::vector<pc::Key> waiting;
  while (const auto key = keyboard.Pop()) waiting.push_back(*key);
  for (int i = 1; i < item; ++i) keyboard.Push(pc::Key::Extended(pc::scan::kDown));
  for (const pc::Key key : waiting) keyboard.Push(key);
}

// A pick list over the texts at (top, left), its bar on `item`; 0 when the operator leaves
// with Escape.
int Choose(int top, int left, std::string_view title, const std::vector<std::string_view>& texts,
           int item) {
  std::vector<std::string> items = {std::string(title)};
  for (std::string_view text : texts) items.emplace_back(text);
  int16_t choice = -1;  // Escape leaves
  StartOn(item);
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
  int last = 1;
  for (;;) {
    Backdrop(section, kMenuHelp);
    const int choice = Choose(4, 22, section, labels, last);
    if (choice == 0) return;
    last = choice;
    const Entry& entry = *entries[static_cast<size_t>(choice - 1)];
    Backdrop(entry.label, "");
    try {
      entry.show();
    } catch (const GoBack&) {
    }
    Escape(EscapeKey::kToRoutine);
  }
}

// Writes a text file of DOS lines through the run-time's file services.
void WriteSample(const std::string& name, const std::vector<std::string_view>& lines) {
  runtime::OpenFile(name, 1, runtime::FileMode::kOutput);
  for (std::string_view line : lines) runtime::WriteLine(1, line);
  runtime::CloseFile(1);
}

// The files the drive and file demonstrations show, made afresh in the tour's own
// directory: every change the tour makes lands on these copies.
void MakeSamples() {
  WriteSample("NOTES.TXT", {"first line", "second line", "third line"});
  WriteSample("README.TXT", {"The tour's sample files",
                             "",
                             "This directory is the tour's own: it was made",
                             "when the tour started and goes when it ends, so",
                             "the demonstrations can change "
                             "what they like.",
                             "",
                             "  NOTES.TXT         three short lines",
                             "  README.TXT        this text",
                             "  CAT05.DAT         a category file as LEXFORGE",
                             "                    writes it",
                             "  HIDDEN.DAT        hidden, and archive",
                             "  OLD.BAK           read-only",
                             "  A long name.text  a name DOS shows as an alias",
                             "  SUBDIR            a directory",
                             "",
                             "File attributes sets a file's attributes;",
                             "Directories and searches makes TOURDIR,",
                             "writes a file in it and removes both.",
                             "",
                             "Esc leaves the pager."});
  WriteSample("CAT05.DAT", {"ANIMALS", "3", "CAT", "DOG", "EMU"});
  WriteSample("HIDDEN.DAT", {"not shown by DIR"});
  WriteSample("OLD.BAK", {"kept as it was"});
  WriteSample("A long name.text", {"x"});
  int16_t ok = 0;
  biosutil::SetAttributes("HIDDEN.DAT", "HA", ok);
  biosutil::SetAttributes("OLD.BAK", "RA", ok);
  biosutil::MakeDir("SUBDIR", ok);
  WriteSample("SUBDIR\\INSIDE.TXT", {"a file in a directory"});
  // One date for them all, so that the listings look the same on every run: 15 March 1994,
  // 10:30 in the morning, local time. The process is in the scratch directory.
  std::tm date{};
  date.tm_year = 94;
  date.tm_mon = 2;
  date.tm_mday = 15;
  date.tm_hour = 10;
  date.tm_min = 30;
  date.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&date), 0}, {std::mktime(&date), 0}};
  for (const char* name : {"NOTES.TXT", "README.TXT", "CAT05.DAT", "HIDDEN.DAT", "OLD.BAK",
                           "A long name.text", "SUBDIR/INSIDE.TXT", "SUBDIR"}) {
    utimensat(AT_FDCWD, name, times, 0);
  }
}

void Run() {
  MakeSamples();
  std::vector<std::string_view> sections;
  for (const Entry& entry : kEntries) {
    if (sections.empty() || sections.back() != entry.section) sections.push_back(entry.section);
  }
  int last = 1;
  for (;;) {
    Backdrop("A tour of the SCRNUTIL and BIOSUTIL libraries",
             "Up/Down move   Enter chooses   Esc leaves");
    const int choice = Choose(6, 20, "Choose a part", sections, last);
    if (choice == 0) break;
    last = choice;
    Section(sections[static_cast<size_t>(choice - 1)]);
  }
  runtime::SetColor(7, 0);
  runtime::ClearScreen();
}

// A directory of the tour's own under $TMPDIR (or /tmp), named TOURxxxx so that DOS shows it
// as it is; "" with `error` set when none can be made.
std::string MakeScratch(int& error) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "TOUR%04X", static_cast<unsigned>(random() & 0xFFFF));
    const std::string path = parent + "/" + name;
    if (mkdir(path.c_str(), 0700) == 0) return path;
    if (errno != EEXIST) break;
  }
  error = errno;
  return "";
}

// The drive letter the scratch directory is shown as: T, or the next letter the environment
// leaves free.
char ScratchLetter(const pc::Drives& drives) {
  for (char letter = 'T'; letter <= 'Z'; ++letter) {
    if (!drives.Root(letter)) return letter;
  }
  return 'T';
}

// Removes the scratch directory however the tour ends.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string path) : path_(std::move(path)) {}
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Keeps the tour's key source in place while it runs.
class KeysInPlace {
 public:
  explicit KeysInPlace(TourKeys& keys) { tour_keys = &keys; }
  ~KeysInPlace() { tour_keys = nullptr; }
  KeysInPlace(const KeysInPlace&) = delete;
  KeysInPlace& operator=(const KeysInPlace&) = delete;
};

}  // namespace

runtime::ProgramResult RunTour(pc::Machine& machine, const pc::Devices& devices) {
  int error = 0;
  const std::string path = MakeScratch(error);
  if (path.empty()) {
    return {1, std::string("cannot make a scratch directory: ") + std::strerror(error), {}};
  }
  const ScratchDirectory scratch(path);
  TourKeys tour_keys(devices.keys);
  const KeysInPlace in_place(tour_keys);
  machine.Plug({.display = devices.display,
                .keys = tour_keys,
                .clock = devices.clock,
                .speaker = devices.speaker});
  // The scratch directory is a drive of its own and the current one, so that no name the
  // demonstrations use, ".." included, leads out of it.
  const char letter = ScratchLetter(machine.drives);
  machine.drives.Map(letter, scratch.path());
  if (machine.drives.SetDefaultDrive(machine.disk(), letter) != pc::NameError::kNone) {
    return {1, "cannot enter the scratch directory " + scratch.path(), {}};
  }
  runtime::Session session(machine);
  return runtime::RunProgram([] { Run(); });
}

void Escape(EscapeKey what) {
  escape_key = what;
  if (tour_keys != nullptr) tour_keys->Reset();
}

void Backdrop(std::string_view heading, std::string_view help) {
  runtime::SetColor(kBackdropFg, kBackdropBg);
  runtime::ClearScreen();
  scrnutil::FastPrint(std::string(80, ' '), 25, 1, 0x07);
  runtime::MoveCursor(std::nullopt, std::nullopt, 0);
  int16_t left = 1;
  scrnutil::PrintAt(1, left, 0, 7, std::string(80, ' '));
  int16_t centre = 0;
  scrnutil::PrintAt(1, centre, 0, 7, heading);
  Help(help);
}

void Help(std::string_view text) {
  int16_t left = 1;
  scrnutil::PrintAt(kHelpRow, left, 14, kBackdropBg, std::string(80, ' '));
  if (text.empty()) return;
  int16_t centre = 0;
  scrnutil::PrintAt(kHelpRow, centre, 14, kBackdropBg, text);
}

std::string Number(int64_t value) { return runtime::TrimmedNumberText(value); }

void ShowResult(std::string_view text) {
  int16_t centre = 0;
  scrnutil::PrintAt(kResultRow, centre, 15, kBackdropBg, text);
  Help("Press any key to go back");
  runtime::MoveCursor(std::nullopt, std::nullopt, 0);
  Escape(EscapeKey::kToRoutine);
  scrnutil::WaitKey();
}

}  // namespace tour

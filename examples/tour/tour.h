// The tour's demonstrations and the small screen helpers they share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tarnvex/pc/devices.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>

using namespace tarnvex;

namespace tour {

// Runs the tour on `machine` with the host's devices: makes the tour's scratch directory
// under $TMPDIR (or /tmp), fills it with sample files, shows it as a drive of its own (T:,
// or the next letter the environment leaves free) made current, runs the menus, and removes
// the directory however the run ends. The keys pass through the tour's own key source,
// which takes Escape where a demonstration says it goes back.
runtime::ProgramResult RunTour(pc::Machine& machine, const pc::Devices& devices);

// Colours of the tour's backdrop and its windows (black on cyan, framed in blue).
inline constexpr int kBackdropFg = 7, kBackdropBg = 1;
inline constexpr int kWindowFg = 0, kFrameFg = 1, kWindowBg = 3;
// The tour keeps to rows 1 to 24, so that it fits the 80x24 terminals most people have: the
// heading in row 1, results in row 22 and the key help in row 24. Row 25 stays blank black.
inline constexpr int kResultRow = 22, kHelpRow = 24;

// Repaints the backdrop with a heading naming the demonstration and a help line at the foot.
void Backdrop(std::string_view heading, std::string_view help);
// Shows a result line in row 22, centred, and waits for a key before going back to the menu.
void ShowResult(std::string_view text);
// Shows a line of key help in row 24, centred, in place of the one there.
void Help(std::string_view text);

// What the Escape key does while a demonstration runs. The library routines keep their own
// rules (the menu bar and the choosers refuse Escape); the tour takes the key before they
// see it where its help line says that Esc goes back.
enum class EscapeKey {
  kToRoutine,       // the routine gets it
  kGoesBack,        // back to the menu at once
  kSecondGoesBack,  // the routine gets the first (an edit field empties); a second goes back
};
// Sets what Escape does until the demonstration ends.
void Escape(EscapeKey what);
// Thrown out of the routine when Escape goes back; the menu catches it.
struct GoBack {};

// The name of the tour's scratch directory as DOS shows it (its drive's root, "T:\").
std::string ScratchDrive();
// A number as NumberText gives it, without the blank before a positive one.
std::string Number(int64_t value);

// SCRNUTIL demonstrations (scrnutil_demos.cc).
void WindowsDemo();
void MenuBarDemo();
void PickListBarDemo();
void PickListLetterDemo();
void PromptKeyDemo();
void MarqueeDemo();
void ListChooserDemo();
void EditFieldDemo();
void PagerDemo();
void PagerAutomaticDemo();
void SaveRestoreDemo();
void BitsDemo();

// BIOSUTIL drive and file demonstrations (files_demos.cc).
void DrivesDemo();
void DirectoryDemo();
void AttributesDemo();
void ViewerDemo();
void DirectoriesDemo();

// BIOSUTIL system and printer demonstrations (system_demos.cc).
void SystemInfoDemo();
void PrinterDemo();

}  // namespace tour

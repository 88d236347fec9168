// The tour's demonstrations and the small screen helpers they share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tour {

// Colours of the tour's backdrop and its windows.
inline constexpr int kBackdropFg = 7, kBackdropBg = 1;
inline constexpr int kWindowFg = 15, kFrameFg = 14, kWindowBg = 3;

// Repaints the backdrop with a heading naming the demonstration and a help line at the foot.
void Backdrop(std::string_view heading, std::string_view help);
// Shows a result line in row 22, centred, and waits for a key before going back to the menu.
void ShowResult(std::string_view text);
// Shows a line of key help in row 25, centred.
void Help(std::string_view text);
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

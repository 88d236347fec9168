// The tour's BIOSUTIL drive and file demonstrations: drives and disks, the directory
// chooser, attributes of a file, a text file in the pager, and directories made, entered,
// searched and removed.
#include <string>
#include <vector>

#include <tarnvex/biosutil/drives.h>
#include <tarnvex/biosutil/files.h>
#include <tarnvex/biosutil/listing.h>
#include <tarnvex/runtime/files.h>
#include <tarnvex/scrnutil/edit_field.h>
#include <tarnvex/scrnutil/pick_list.h>
#include <tarnvex/scrnutil/print.h>
#include <tarnvex/scrnutil/viewer.h>

#include "examples/tour/tour.h"

using namespace tarnvex;

namespace tour {

namespace {

// Shows the drive and file routines one screen at a time: each demo calls the routines, writes
// what they gave as text rows and closes with ShowResult. The demos that need a file get its name
// from ChooseFile, which returns an empty text when there is none. Esc handling is a shared
// setting, chosen before a routine that waits for keys. DirectoriesDemo changes the current
// directory, so it has to go back before it ends.
void Line(int row, std::string_view text) {
  int16_t column = 4;
  scrnutil::PrintAt(row, column, 15, kBackdropBg, text);
}

// A name from the table, without the blanks that pad it.
std::string NameOf(const biosutil::DirTable& table, int16_t row) {
  // Column 0 of a table row holds the name. For an all-blank name find_last_not_of gives npos, and
  // npos + 1 is 0, so the whole text is erased.
  std::string name = table[static_cast<size_t>(row)][0];
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// Lets the operator choose a file of the current directory (directories left out) in the
// given line format; "" when it has none.
std::string ChooseFile(int mode, std::string_view help) {
  std::string path;
  biosutil::DirTable table;
  int16_t count = 0;
  // The letters leave out V and D, which DirectoryDemo includes, so a chosen name is one the
  // attribute and viewer demos can work on.
  biosutil::ScanDirectory(path, table, "NRHSA", count);
  Line(3, "Files of " + path + ": " + Number(count));
  if (count == 0) return "";
  Help(help);
  Escape(EscapeKey::kGoesBack);
  int16_t visible = 12;
  int16_t choice = 1;
  std::string marks;
  biosutil::DirectoryChooser(5, 4, kWindowFg, kFrameFg, kWindowBg, 1, mode, visible, table, choice,
                             marks);
  // Esc goes back to the routines once the choice is made. ViewerDemo relies on this, because it
  // sets no mode of its own and its viewer is left with Esc.
  Escape(EscapeKey::kToRoutine);
  return NameOf(table, choice);
}

}  // namespace

// A word DOS reports, as the signed number the routine gives and, where that is negative,
// the unsigned value DOS meant.
std::string Word(int16_t word) {
  if (word >= 0) return Number(word);
  // For example -1 becomes "65535 (-1)" and -32768 becomes "32768 (-32768)"; the cast keeps the 16
  // bits and drops the sign.
  return Number(static_cast<uint16_t>(word)) + " (" + Number(word) + ")";
}

void DrivesDemo() {
  std::string letters;
  biosutil::ListDrives(letters);
  std::string current;
  biosutil::GetDrive(current);
  // GetDrive's text has more than the letter in it, while DriveExists and SetDrive are given the
  // letter alone.
  const std::string letter = current.substr(0, 1);
  int16_t exists = 0, set = 0, set_colon = 0;
  biosutil::DriveExists(letter, exists);
  biosutil::SetDrive(letter, set);
  // This call tries the longer form to show its answer. The letter is set again afterwards, so the
  // demo ends on the drive it began with, and the second result is the one shown.
  biosutil::SetDrive(current, set_colon);
  biosutil::SetDrive(letter, set);
  Line(3, "ListDrives   " + letters + "    the drives there are");
  Line(4, "GetDrive     " + current + "    the current drive");
  Line(5, "DriveExists  " + letter + " " + Number(exists) +
              "   1: it can be made current, 0: no such drive");
  Line(6, "SetDrive     " + letter + " " + Number(set) + "   1: " + letter + " is current now (\"" +
              current + "\" gives " + Number(set_colon) + ": more than a letter)");
  int row = 8;
  for (char each : letters) {
    // Each drive takes four rows, starting at 8 and then 12. After two drives row is 16 and the
    // loop stops, which leaves row 16 for the missing drive and keeps the notes from row 18 on
    // clear.
    if (row > 13) break;
    std::string drive = std::string(1, each) + ":";
    // The text and the code of -1 are set beforehand, so the row has something to show if
    // DriveMediaType does not fill them.
    std::string text = "(a medium DOS does not name)";
    int16_t code = -1;
    biosutil::DriveMediaType(drive, text, code);
    int16_t clusters = 0, sectors = 0, bytes = 0, free_clusters = 0;
    biosutil::DiskClusters(drive, clusters, sectors, bytes, free_clusters);
    int32_t total = 0, free = 0, used = 0;
    biosutil::DiskSpace(drive, total, free, used);
    Line(row++, drive + "  DriveMediaType  " + text + " (code " + Number(code) + ")");
    Line(row++, "    DiskClusters    " + Word(clusters) + " clusters, " + Word(free_clusters) +
                    " of them free,");
    Line(row++,
         "                    each of " + Word(sectors) + " sectors of " + Word(bytes) + " bytes");
    Line(row++, "    DiskSpace       " + Number(total) + " bytes, " + Number(free) + " free, " +
                    Number(used) + " used");
  }
  // A letter no drive has, for what DOS answers then.
  char missing = 'A';
  while (missing < 'Z' && letters.find(missing) != std::string::npos) ++missing;
  // The search takes the first letter from A that is not in the list: with drives A, C and T it
  // stops at B. It goes no further than Z, even if Z is in use.
  std::string drive = std::string(1, missing) + ":";
  int16_t clusters = 0, sectors = 0, bytes = 0, free_clusters = 0;
  int16_t there = 0;
  biosutil::DriveExists(drive.substr(0, 1), there);
  biosutil::DiskClusters(drive, clusters, sectors, bytes, free_clusters);
  Line(row++, drive + "  DriveExists " + Number(there) + ", DiskClusters sectors per cluster " +
                  Number(sectors) + ": no such drive");
  // The limit in these notes is 65535 clusters of 32 KiB, or 2147450880 bytes, which still fits
  // the signed 32-bit totals.
  Line(18, "DOS answers in words of 0 to 65535, which the routines pass on as signed");
  Line(19, "numbers: 65535 comes back as -1 (shown in brackets). Sectors per cluster");
  Line(20, "-1 means no such drive. DiskSpace takes the words unsigned: at most 2 GiB");
  Line(21, "less 32 KiB.");
  ShowResult("DriveExists and SetDrive: 1 means yes, 0 no; T: is the tour's own directory");
}

// One scan serves the whole demo: the table is read once, a line format is picked from a menu, and
// the chooser then shows the same table in that format.
void DirectoryDemo() {
  std::string path;
  biosutil::DirTable table;
  int16_t count = 0;
  biosutil::ScanDirectory(path, table, "NRHSVDA", count);
  Line(3, "ScanDirectory " + path + ": " + Number(count) + " entries");
  if (count == 0) {
    ShowResult("Nothing to list here");
    return;
  }
  // Entry 0 is the menu's title, so the formats count from 1 and a result of 0 is free to mean
  // that nothing was chosen.
  const std::vector<std::string> formats = {"Line format", "Name and size", "Size, date, time",
                                            "Date, time, attributes", "Name alone"};
  Help("Choose a line format: Up/Down move   Enter chooses   Esc cancels");
  // Starting at -1 lets Esc cancel the menu, which then gives 0.
  int16_t format = -1;
  scrnutil::PickList(6, 24, 5, 0, kWindowFg, kFrameFg, kWindowBg, 4, formats, "", format);
  if (format == 0) {
    ShowResult("No format chosen");
    return;
  }
  Backdrop("Directory chooser",
           "Up/Down/PgUp/PgDn/Home/End move  Space marks  Enter chooses  Esc goes back");
  Escape(EscapeKey::kGoesBack);
  // The count is written again because Backdrop has begun a new screen.
  Line(3, "ScanDirectory " + path + ": " + Number(count) + " entries");
  int16_t visible = 14;
  int16_t choice = 0;
  // The choosers that offer Space for marking start with "Y"; ChooseFile wants a single name and
  // passes an empty text.
  std::string marks = "Y";
  // Menu entries 1 to 3 are the chooser's own mode numbers. "Name alone" is mode 0, which the menu
  // cannot return as a choice, so it stands as entry 4 and is turned back here.
  biosutil::DirectoryChooser(4, 3, kWindowFg, kFrameFg, kWindowBg, 1, format == 4 ? 0 : format,
                             visible, table, choice, marks);
  ShowResult("DirectoryChooser returned " + Number(choice) + ": " + NameOf(table, choice) +
             ", marks " + marks);
}

// Reads a file's attributes, offers them for editing as letters, and writes the edited letters
// back to the same file.
void AttributesDemo() {
  const std::string name =
      ChooseFile(3, "Choose a file: Up/Down move   Enter chooses   Esc goes back");
  if (name.empty()) {
    ShowResult("No file here to show");
    return;
  }
  Backdrop("File attributes",
           "Capitals R, H, S, A to keep, then Enter   Esc empties, twice goes back");
  Escape(EscapeKey::kSecondGoesBack);
  std::string attributes;
  int16_t ok = 0;
  biosutil::GetAttributes(name, attributes, ok);
  Line(4, "GetAttributes " + name + ": " + attributes);
  std::string letters;
  for (char c : attributes) {
    // Keeps just the four letters the help line offers, in the order they came, as the field's
    // starting text. What the operator then types is passed to SetAttributes as it stands.
    if (c == 'R' || c == 'H' || c == 'S' || c == 'A') letters += c;
  }
  int16_t column = 4, length = -8;
  scrnutil::EditField(6, column, length, 15, kBackdropBg, "Letters:", letters);
  biosutil::SetAttributes(name, letters, ok);
  biosutil::GetAttributes(name, attributes, ok);
  ShowResult("SetAttributes \"" + letters + "\": ok " + Number(ok) + ", now " + attributes);
}

void ViewerDemo() {
  const std::string name =
      ChooseFile(1, "Choose a text file: Up/Down move   Enter chooses   Esc goes back");
  if (name.empty()) {
    ShowResult("No file here to show");
    return;
  }
  Backdrop("Text file viewer", "Up/Down/PgUp/PgDn/Home/End move   Esc leaves");
  int16_t count = 0;
  int16_t visible = 16;
  scrnutil::ViewTextFile(name, 500, 3, 4, 15, 10, 1, 1, count, visible, 68, " " + name + " ", 0);
  // The sign of count carries the outcome, so the order of the tests matters: -1 has to be caught
  // before the general negative case to get its own wording. A count of -500 reads "the first 500
  // lines", and 120 means the file was read to its end.
  ShowResult(count == 0    ? "ViewTextFile found nothing to show in " + name
             : count == -1 ? "ViewTextFile: the first line alone, and more follow"
             : count < 0   ? "ViewTextFile read the first " + Number(-count) + " lines; more follow"
                           : "ViewTextFile read " + Number(count) + " lines");
}

// Makes a directory, works inside it and takes everything away again, in an order where each step
// depends on the one before.
void DirectoriesDemo() {
  std::string start;
  biosutil::GetCurrentDir(start);
  Line(3, "GetCurrentDir      " + start);
  int16_t ok = 0, found = 0;
  // A failed MakeDir is shown but does not end the demo; whether ChangeDir can enter the directory
  // decides that.
  biosutil::MakeDir("TOURDIR", ok);
  biosutil::FileOrDirExists("TOURDIR", found);
  Line(4, "MakeDir TOURDIR    ok " + Number(ok) + "   FileOrDirExists TOURDIR " + Number(found));
  biosutil::ChangeDir("TOURDIR", ok);
  // The steps below use names relative to the current directory. Going on without having entered
  // TOURDIR would write and delete SCRATCH.TXT in the starting directory instead.
  if (ok == 0) {
    biosutil::RemoveDir("TOURDIR", ok);
    ShowResult("ChangeDir could not enter TOURDIR here");
    return;
  }
  std::string inside;
  biosutil::GetCurrentDir(inside);
  Line(5, "ChangeDir TOURDIR  ok 1   GetCurrentDir " + inside);

  // A file to find and delete, written as any program writes one.
  runtime::OpenFile("SCRATCH.TXT", 1, runtime::FileMode::kOutput);
  runtime::WriteLine(1, "a line to find");
  // The file is closed before it is searched for and deleted, so its line is written out and its
  // size is final.
  runtime::CloseFile(1);
  biosutil::AnyFileExists("*.TXT", found);
  Line(6, "AnyFileExists *.TXT " + Number(found));

  Line(8, "FindFirstEntry, then FindNextEntry until err is not 0 (*.*, mask 3Fh):");
  std::string buffer;
  int16_t err = 0;
  int row = 9;
  // The search keeps its place in buffer from one call to the next. Rows 9 to 14 give room for six
  // entries; further ones are not shown.
  for (biosutil::FindFirstEntry("*.*", buffer, err, 0x3F); err == 0 && row < 15;
       biosutil::FindNextEntry("*.*", buffer, err, 0x3F)) {
    biosutil::DirEntry entry;
    biosutil::ParseDirEntry(buffer, entry);
    Line(row++, "  " + entry.name + "  " + biosutil::AttributeText(entry.attribute) + "  " +
                    Number(entry.size) + " bytes");
  }

  // The file has to go first, since DOS does not remove a directory that still holds something.
  biosutil::DeleteFile("SCRATCH.TXT", ok);
  biosutil::AnyFileExists("*.TXT", found);
  Line(16, "DeleteFile SCRATCH.TXT  ok " + Number(ok) + "   AnyFileExists *.TXT " + Number(found));
  int16_t back = 0;
  // DOS does not remove the current directory either, so the demo steps out before RemoveDir. This
  // result has its own variable because row 17 shows both.
  biosutil::ChangeDir("..", back);
  biosutil::RemoveDir("TOURDIR", ok);
  biosutil::FileOrDirExists("TOURDIR", found);
  Line(17, "ChangeDir ..  ok " + Number(back) + "   RemoveDir TOURDIR  ok " + Number(ok) +
               "   FileOrDirExists TOURDIR " + Number(found));
  ShowResult("TOURDIR and its file are gone again");
}

}  // namespace tour

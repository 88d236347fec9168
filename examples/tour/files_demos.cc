// The tour's BIOSUTIL drive and file demonstrations: drives and disks, the directory
// chooser, attributes of a file, and a text file in the pager.
#include <string>
#include <vector>

#include "biosutil/drives.h"
#include "biosutil/files.h"
#include "biosutil/listing/listing.h"
#include "examples/tour/tour.h"
#include "scrnutil/edit_field.h"
#include "scrnutil/pick_list.h"
#include "scrnutil/print.h"
#include "scrnutil/viewer/viewer.h"

namespace tour {

namespace {

void Line(int row, std::string_view text) { scrnutil::PrintAt(row, 4, 15, kBackdropBg, text); }

// A name from the table, without the blanks that pad it.
std::string NameOf(const biosutil::DirTable& table, int16_t row) {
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
  biosutil::ScanDirectory(path, table, "NRHSA", count);
  Line(3, "Files of " + path + ": " + Number(count));
  if (count == 0) return "";
  Help(help);
  int16_t visible = 12;
  int16_t choice = 1;
  std::string marks;
  biosutil::DirectoryChooser(5, 4, kWindowFg, kFrameFg, kWindowBg, 1, mode, visible, table, choice,
                             marks);
  return NameOf(table, choice);
}

}  // namespace

void DrivesDemo() {
  std::string letters;
  biosutil::ListDrives(letters);
  std::string current;
  biosutil::GetDrive(current);
  Line(3, "ListDrives: " + letters + "     GetDrive: " + current);
  int row = 5;
  for (char letter : letters) {
    if (row > 19) break;
    std::string drive = std::string(1, letter) + ":";
    std::string text = "(a medium DOS does not name)";
    int16_t code = -1;
    biosutil::DriveMediaType(drive, text, code);
    int32_t total = 0, free = 0, used = 0;
    biosutil::DiskSpace(drive, total, free, used);
    Line(row++, drive + "  " + text + "  code " + Number(code));
    Line(row++, "    total " + Number(total) + "  free " + Number(free) + "  used " + Number(used) +
                    " bytes");
  }
  ShowResult("DiskSpace counts at most 2 GiB less 32 KiB, all that DOS's words can hold");
}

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
  const std::vector<std::string> formats = {"Line format", "Name and size", "Size, date, time",
                                            "Date, time, attributes", "Name alone"};
  int16_t format = -1;
  scrnutil::PickList(6, 24, 5, 0, kWindowFg, kFrameFg, kWindowBg, 4, formats, "", format);
  if (format == 0) {
    ShowResult("No format chosen");
    return;
  }
  Backdrop("Directory chooser", "Up/Down/PgUp/PgDn/Home/End move   Space marks   Enter chooses");
  Line(3, "ScanDirectory " + path + ": " + Number(count) + " entries");
  int16_t visible = 14;
  int16_t choice = 0;
  std::string marks = "Y";
  biosutil::DirectoryChooser(4, 3, kWindowFg, kFrameFg, kWindowBg, 1, format == 4 ? 0 : format,
                             visible, table, choice, marks);
  ShowResult("DirectoryChooser returned " + Number(choice) + ": " + NameOf(table, choice) +
             ", marks " + marks);
}

void AttributesDemo() {
  const std::string name = ChooseFile(3, "Choose a file: Up/Down move   Enter chooses");
  if (name.empty()) {
    ShowResult("No file here to show");
    return;
  }
  Backdrop("File attributes", "Type the capital letters R, H, S, A to keep, then Enter");
  std::string attributes;
  int16_t ok = 0;
  biosutil::GetAttributes(name, attributes, ok);
  Line(4, "GetAttributes " + name + ": " + attributes);
  std::string letters;
  for (char c : attributes) {
    if (c == 'R' || c == 'H' || c == 'S' || c == 'A') letters += c;
  }
  int16_t column = 4, length = -8;
  scrnutil::EditField(6, column, length, 15, kBackdropBg, "Letters:", letters);
  biosutil::SetAttributes(name, letters, ok);
  biosutil::GetAttributes(name, attributes, ok);
  ShowResult("SetAttributes \"" + letters + "\": ok " + Number(ok) + ", now " + attributes);
}

void ViewerDemo() {
  const std::string name = ChooseFile(1, "Choose a text file: Up/Down move   Enter chooses");
  if (name.empty()) {
    ShowResult("No file here to show");
    return;
  }
  Backdrop("Text file viewer", "Up/Down/PgUp/PgDn/Home/End move   Esc leaves");
  int16_t count = 0;
  int16_t visible = 16;
  scrnutil::ViewTextFile(name, 500, 3, 4, 15, 10, 1, 1, count, visible, 68, " " + name + " ", 0);
  ShowResult(count == 0    ? "ViewTextFile found nothing to show in " + name
             : count == -1 ? "ViewTextFile: the first line alone, and more follow"
             : count < 0   ? "ViewTextFile read the first " + Number(-count) + " lines; more follow"
                           : "ViewTextFile read " + Number(count) + " lines");
}

}  // namespace tour

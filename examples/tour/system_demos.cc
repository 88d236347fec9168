// The tour's BIOSUTIL system and printer demonstrations.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <tarnvex/biosutil/system.h>
#include <tarnvex/scrnutil/print.h>

#include "examples/tour/tour.h"

using namespace tarnvex;

namespace tour {

namespace {

void Line(int row, std::string_view text) {
  int16_t column = 8;
  scrnutil::PrintAt(row, column, 15, kBackdropBg, text);
}

// Going through uint16_t before widening keeps a negative status to four digits: -28672 gives
// "9000h", where sign extension would give "FFFF9000h". The five characters and the terminator fit
// in the 8 bytes.
std::string Hex(int16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(static_cast<uint16_t>(value)));
  return text;
}

const char* AdapterName(int16_t type) {
  switch (type) {
    case 1:
      return "40 x 25 colour";
    case 2:
      return "80 x 25 colour";
    case 3:
      return "80 x 25 monochrome";
    default:
      return "an adapter with its own video BIOS";
  }
}

// Joins the texts of the set bits in the order of the add calls, not in bit order: 0x2800 gives
// "I/O error, out of paper". A non-zero status with none of the three bits set gives an empty
// string.
std::string PrinterMeaning(int16_t status) {
  if (status == 0) return "ready";
  std::string meaning;
  const auto add = [&](int16_t bit, const char* what) {
    if ((status & bit) == 0) return;
    if (!meaning.empty()) meaning += ", ";
    meaning += what;
  };
  add(0x1000, "not selected");
  add(0x0800, "I/O error");
  add(0x2000, "out of paper");
  return meaning;
}

}  // namespace

// Each pass reads every value again, so after V the screen shows the verify state as read back,
// not as requested. Escape never reaches the key test: the tour's key source throws GoBack out of
// WaitKey, which skips ShowResult.
void SystemInfoDemo() {
  Help("V turns the verify switch over   Enter finishes   Esc goes back");
  Escape(EscapeKey::kGoesBack);
  std::string version;
  // These outlive the loop because the closing result line uses the last pass's values.
  int16_t kilobytes = 0, mode = 0, columns = 0, page = 0, adapter = 0, verify = 0;
  for (;;) {
    int16_t printers = 0, serial = 0, game = 0, coprocessor = 0, floppies = 0;
    biosutil::DosVersion(version);
    biosutil::MemorySize(kilobytes);
    biosutil::EquipmentList(printers, serial, game, coprocessor, floppies);
    biosutil::VideoState(mode, columns, page);
    biosutil::VideoAdapter(adapter);
    biosutil::GetVerify(verify);
    Line(4, "DosVersion      DOS " + version);
    Line(5, "MemorySize      " + Number(kilobytes) + " KB of conventional memory");
    Line(6, "EquipmentList   printers " + Number(printers) + ", serial ports " + Number(serial) +
                ", game port " + Number(game));
    Line(7, "                coprocessor " + Number(coprocessor) + ", floppy drives " +
                Number(floppies));
    Line(8, "VideoState      mode " + Number(mode) + ", " + Number(columns) + " columns, page " +
                Number(page));
    Line(9, "VideoAdapter    " + Number(adapter) + " (" + AdapterName(adapter) + ")   ");
    // Both texts are seven characters wide. The backdrop isn't repainted between passes, so a
    // shorter "1 (on)" would leave the last bracket of "0 (off)" behind.
    Line(10, std::string("GetVerify       ") + (verify == 1 ? "1 (on) " : "0 (off)"));
    const std::string key = scrnutil::WaitKey();
    // Any key but V ends the loop, not just Enter.
    if (key != "v" && key != "V") break;
    biosutil::SetVerify(verify == 1 ? 0 : 1);
  }
  ShowResult("DOS " + version + ", " + Number(kilobytes) + " KB, video mode " + Number(mode) +
             ", verify " + (verify == 1 ? "on" : "off"));
}

void PrinterDemo() {
  Help("P prints this screen   Enter finishes   Esc goes back");
  Escape(EscapeKey::kGoesBack);
  int16_t status = 0, ready = 0;
  biosutil::PrinterStatus(1, status);
  biosutil::PrinterReady(1, ready);
  const char* sink = std::getenv("DOS_PRINTER");
  Line(4, "PrinterStatus   port 1: " + Hex(status) + " (" + PrinterMeaning(status) + ")");
  Line(5, "PrinterReady    " + Number(ready));
  // An empty DOS_PRINTER counts as unset. The null test must come first, since both the
  // dereference and the std::string need a real pointer.
  Line(7, sink != nullptr && *sink != '\0'
              ? "Printer output is appended to " + std::string(sink)
              : std::string("No printer: set DOS_PRINTER to a file or device to attach one"));
  const std::string key = scrnutil::WaitKey();
  if (key != "p" && key != "P") {
    ShowResult("PrinterStatus " + Hex(status) + ", PrinterReady " + Number(ready));
    return;
  }
  // Printing comes before ShowResult, so the result line isn't on the printed page.
  biosutil::PrintScreen();
  // The earlier status predates the printing, so the outcome is judged on a fresh one.
  biosutil::PrinterStatus(1, status);
  if (status == 0) {
    ShowResult("PrintScreen sent the 25 rows to the printer");
  } else {
    ShowResult("PrintScreen printed nothing: PrinterStatus " + Hex(status) + " (" +
               PrinterMeaning(status) + ")");
  }
}

}  // namespace tour

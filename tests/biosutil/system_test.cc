// System information and printer routines over the emulated PC: version, equipment, memory,
// verify, video, printer status and print screen.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

#include <tarnvex/biosutil/system.h>

#include "bios/bios_services.h"
#include "host/faulty_disk.h"
#include "host/posix_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

// Sets state on the emulated machine, calls a biosutil routine and compares what it hands back
// through its reference parameters. Version and equipment tests write the DOS version bytes or the
// equipment word straight into the machine, so their parameter tables pair raw input with decoded
// output. Printer tests go further down: a print screen travels from text memory through the
// attached printer to a host file, and a disk that can be told to fail sits beneath it. A setting
// has to be made before the call that reads it, since the routines report the machine as it then
// stands.
class SystemTest : public testing_support::MachineTest {};

struct VersionCase {
  const char* name;
  uint8_t major;
  uint8_t minor;
  const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as VersionCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class DosVersionTest : public SystemTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(DosVersionTest, JoinsMajorAndMinorWithoutPadding) {
  machine.dos.major_version = GetParam().major;
  machine.dos.minor_version = GetParam().minor;
  // Starts non-empty so that a routine that appended to the string, or left it alone, would fail.
  std::string version = "untouched";
  biosutil::DosVersion(version);
  EXPECT_EQ(version, GetParam().text);
}

// The minor number is written as a plain integer: 30 gives "3.30" and 1 gives "3.1", not "3.01".
// The 255 row checks that both bytes are taken as unsigned.
INSTANTIATE_TEST_SUITE_P(Versions, DosVersionTest,
                         ::testing::Values(VersionCase{"ThisDos", 5, 0, "5.0"},
                                           VersionCase{"ThreeThirty", 3, 30, "3.30"},
                                           VersionCase{"ThreeOne", 3, 1, "3.1"},
                                           VersionCase{"TwoDigitMajor", 10, 0, "10.0"},
                                           VersionCase{"LargestBytes", 255, 255, "255.255"}),
                         testing_support::CaseName());

// Sets nothing first, so it pins the values a fresh machine starts with.
TEST_F(SystemTest, TheMachineIsDosFiveWith640Kilobytes) {
  std::string version;
  biosutil::DosVersion(version);
  EXPECT_EQ(version, "5.0");
  int16_t kilobytes = 0;
  biosutil::MemorySize(kilobytes);
  EXPECT_EQ(kilobytes, 640);
}

struct EquipmentCase {
  const char* name;
  uint16_t word;
  int16_t printers, serial_ports, game_port, coprocessor, floppy_drives, adapter;
};

void PrintTo(const EquipmentCase& c, std::ostream* os) { *os << c.name; }

class EquipmentListTest : public SystemTest, public ::testing::WithParamInterface<EquipmentCase> {};

TEST_P(EquipmentListTest, ReadsTheFieldsOfTheEquipmentWord) {
  const EquipmentCase& c = GetParam();
  machine.memory.SetBios(pc::kBdaEquipment, c.word);
  // No case expects -9, so an output the routine fails to write shows up as a mismatch.
  int16_t printers = -9, serial = -9, game = -9, coprocessor = -9, floppies = -9, adapter = -9;
  biosutil::EquipmentList(printers, serial, game, coprocessor, floppies);
  biosutil::VideoAdapter(adapter);
  EXPECT_EQ(printers, c.printers);
  EXPECT_EQ(serial, c.serial_ports);
  EXPECT_EQ(game, c.game_port);
  EXPECT_EQ(coprocessor, c.coprocessor);
  EXPECT_EQ(floppies, c.floppy_drives);
  EXPECT_EQ(adapter, c.adapter);
}

// Printers are in bits 14-15, the game port in bit 12, serial ports in bits 9-11, the adapter in
// bits 4-5 and the coprocessor in bit 1. Bits 6-7 hold the floppy count less one and matter only
// when bit 0 is set: 0x00C1 gives 3 + 1 = 4 drives, while 0x00C0 gives 0. In 0x1E00, bit 12 gives
// the game port and bits 9-11 give 7 serial ports.
INSTANTIATE_TEST_SUITE_P(
    Words, EquipmentListTest,
    ::testing::Values(EquipmentCase{"ColourMachineWithoutPrinter", 0x0022, 0, 0, 0, 1, 0, 2},
                      EquipmentCase{"OnePrinterMonochrome", 0x4032, 1, 0, 0, 1, 0, 3},
                      EquipmentCase{"ThreeSerialPorts", 0x0600, 0, 3, 0, 0, 0, 0},
                      EquipmentCase{"ThreePrinters", 0xC000, 3, 0, 0, 0, 0, 0},
                      EquipmentCase{"NoFloppyWhateverTheCount", 0x00C0, 0, 0, 0, 0, 0, 0},
                      EquipmentCase{"OneFloppy", 0x0001, 0, 0, 0, 0, 1, 0},
                      EquipmentCase{"FourFloppies", 0x00C1, 0, 0, 0, 0, 4, 0},
                      EquipmentCase{"GamePortAndSevenSerialPorts", 0x1E00, 0, 7, 1, 0, 0, 0},
                      EquipmentCase{"FortyColumnColour", 0x0010, 0, 0, 0, 0, 0, 1},
                      EquipmentCase{"EveryBit", 0xFFFF, 3, 7, 1, 1, 4, 3}),
    testing_support::CaseName());

TEST_F(SystemTest, EquipmentOfThisMachineAgreesWithItsPrinter) {
  int16_t printers = -1, serial = -1, game = -1, coprocessor = -1, floppies = -1;
  biosutil::EquipmentList(printers, serial, game, coprocessor, floppies);
  EXPECT_EQ(printers, 0);
  // The same query is repeated after attaching, so the count must follow the printer. Writing to
  // /dev/null leaves no file behind.
  machine.SetPrinter(pc::Printer("/dev/null"));
  biosutil::EquipmentList(printers, serial, game, coprocessor, floppies);
  EXPECT_EQ(printers, 1);
  EXPECT_EQ(serial, 0);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(coprocessor, 1);
  EXPECT_EQ(floppies, 0);
}

TEST_F(SystemTest, VerifyIsOnOnlyForExactlyOne) {
  int16_t state = -1;
  biosutil::GetVerify(state);
  EXPECT_EQ(state, 0);
  // Each value other than 1 comes straight after a 1, so reading 0 proves that the call switched
  // verify off. 257 is 0x0101, whose low byte is 1, so it catches a comparison that looks at that
  // byte alone.
  for (const auto& [set, expected] : {std::pair<int16_t, int16_t>{1, 1},
                                      {0, 0},
                                      {1, 1},
                                      {2, 0},
                                      {1, 1},
                                      {-1, 0},
                                      {1, 1},
                                      {257, 0}}) {
    biosutil::SetVerify(set);
    biosutil::GetVerify(state);
    EXPECT_EQ(state, expected) << "after SetVerify " << set;
  }
}

TEST_F(SystemTest, VideoStateFollowsTheAdapter) {
  int16_t mode = -1, columns = -1, page = -1;
  biosutil::VideoState(mode, columns, page);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(page, 0);
  // Sets both adapter bits and keeps the rest of the word. The next query must answer mode 7
  // although no video mode was set in between.
  machine.memory.SetBios(pc::kBdaEquipment, machine.memory.Bios(pc::kBdaEquipment) | 0x30);
  biosutil::VideoState(mode, columns, page);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(page, 0);
}

// A printer whose host file sits in a temporary directory, on a disk that can fail.
class PrinterTest : public SystemTest {
 protected:
  // The machine is given a pointer to the member disk, which is already constructed when this body
  // runs. Faults injected into disk later therefore reach the printer's writes.
  PrinterTest() { machine.PlugDisk(&disk); }
  void Attach() { machine.SetPrinter(pc::Printer(dir.File("lpt1.prn"))); }

  testing_support::TempDir dir;
  host::FaultyDisk disk{host::SystemDisk()};
};

struct PrinterCase {
  const char* name;
  bool attached;
  int error;  // of the write of one print screen first (0: none is printed)
  int16_t port;
  int16_t status;
  int16_t ready;
  // Compared only when error is nonzero; in the other rows the 0 is a filler.
  uint8_t print_screen_status;
};

void PrintTo(const PrinterCase& c, std::ostream* os) { *os << c.name; }

class PrinterStatusTest : public PrinterTest, public ::testing::WithParamInterface<PrinterCase> {};

TEST_P(PrinterStatusTest, ReportsTheStateOfThePort) {
  const PrinterCase& c = GetParam();
  if (c.attached) Attach();
  if (c.error != 0) {
    // The fault must be in place before the print screen that runs into it. The status is queried
    // only afterwards, so the port has to remember the failure.
    disk.Inject({host::DiskOp::kWrite, c.error});
    biosutil::PrintScreen();
    EXPECT_EQ(machine.memory.ReadByte(pc::kPrintScreenSegment, 0), c.print_screen_status);
  }
  int16_t status = -1;
  int16_t ready = -1;
  biosutil::PrinterStatus(c.port, status);
  biosutil::PrinterReady(c.port, ready);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(ready, c.ready);
}

// Running out of space or quota reads as out of paper, 0x2000, and another write error as 0x0800.
// In all three the port still counts as ready; only a port with no printer, 0x1000, gives 0. The
// attached printer serves port 1, so port 2 stays empty.
INSTANTIATE_TEST_SUITE_P(
    Ports, PrinterStatusTest,
    ::testing::Values(PrinterCase{"SelectedWithPaper", true, 0, 1, 0x0000, 1, 0},
                      PrinterCase{"NoPrinterIsNotSelected", false, 0, 1, 0x1000, 0, 0},
                      PrinterCase{"SecondPortIsEmpty", true, 0, 2, 0x1000, 0, 0},
                      PrinterCase{"WriteErrorIsAnIoError", true, EIO, 1, 0x0800, 1, 0xFF},
                      PrinterCase{"FullDiskIsOutOfPaper", true, ENOSPC, 1, 0x2000, 1, 0xFF},
                      PrinterCase{"FullQuotaIsOutOfPaper", true, EDQUOT, 1, 0x2000, 1, 0xFF}),
    testing_support::CaseName());

TEST_F(PrinterTest, PrintScreenAppendsTheScreenAsLines) {
  Attach();
  auto text = machine.memory.ActiveText();
  text[pc::CellOffset(0, 0)] = 0xC9;  // a frame corner stays a CP437 byte
  text[pc::CellOffset(0, 1)] = 'A';
  biosutil::PrintScreen();
  const std::string printed = dir.Read("lpt1.prn");
  // Each of the 25 rows is 80 characters plus CR and LF, 2050 bytes in all, so nothing may follow
  // the last row. Row 1's line end is at 82 + 80 = 162.
  ASSERT_EQ(printed.size(), 25u * 82u);
  // The literal is split because a hex escape takes every hex digit after it, and the A would be
  // read as part of the number.
  EXPECT_EQ(printed.substr(0, 4),
            "\xC9"
            "A  ");
  for (size_t row = 0; row < 25; ++row) EXPECT_EQ(printed.substr(row * 82 + 80, 2), "\r\n");
  EXPECT_EQ(machine.memory.ReadByte(pc::kPrintScreenSegment, 0), pc::kPrintScreenDone);
}

TEST_F(PrinterTest, PrintScreenWithoutPrinterLeavesTheErrorStatus) {
  biosutil::PrintScreen();
  EXPECT_EQ(machine.memory.ReadByte(pc::kPrintScreenSegment, 0), pc::kPrintScreenFailed);
  // The directory must stay empty: with no printer attached, the failed print screen creates no
  // file.
  EXPECT_EQ(dir.Listing(), "");
}

}  // namespace

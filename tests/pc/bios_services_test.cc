// The emulated BIOS print screen and printer port, and the DOS function table's refusals.
#include "bios/bios_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include <tarnvex/pc/machine.h>

#include "host/faulty_disk.h"
#include "host/posix_disk.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

class PrinterPortTest : public ::testing::Test {
 protected:
  PrinterPortTest() { machine.PlugDisk(&disk); }
  void AttachPrinter() { machine.SetPrinter(pc::Printer(dir.File("lpt1.prn"))); }
  uint8_t PrintScreenStatus() const { return machine.memory.ReadByte(pc::kPrintScreenSegment, 0); }
  uint8_t PrinterStatusByte(uint16_t ax = 0x0200, uint16_t dx = 0) {
    pc::Registers regs;
    regs.ax = ax;
    regs.dx = dx;
    EXPECT_TRUE(pc::Interrupt(machine, 0x17, regs));
    return pc::Registers::High(regs.ax);
  }

  testing_support::TempDir dir;
  host::FaultyDisk disk{host::SystemDisk()};
  pc::Machine machine;
};

TEST_F(PrinterPortTest, PrintScreenSendsEveryRowWithLineEnds) {
  AttachPrinter();
  auto text = machine.memory.ActiveText();
  const std::string top = "TOP-TEN \xB3 5 players";
  for (size_t i = 0; i < top.size(); ++i) text[i * 2] = static_cast<uint8_t>(top[i]);
  text[pc::CellOffset(24, 79)] = 'Z';
  text[pc::CellOffset(1, 0)] = 0;  // a NUL cell prints as a blank

  pc::Registers regs;
  ASSERT_TRUE(pc::Interrupt(machine, 0x05, regs));
  EXPECT_EQ(PrintScreenStatus(), pc::kPrintScreenDone);
  const std::string printed = dir.Read("lpt1.prn");
  ASSERT_EQ(printed.size(), 25u * 82u);
  const std::string blank_row(80, ' ');
  EXPECT_EQ(printed.substr(0, 82), top + std::string(80 - top.size(), ' ') + "\r\n");
  EXPECT_EQ(printed.substr(82, 82), blank_row + "\r\n");
  EXPECT_EQ(printed.substr(24 * 82), std::string(79, ' ') + "Z\r\n");

  // A second page is appended to the first.
  ASSERT_TRUE(pc::Interrupt(machine, 0x05, regs));
  EXPECT_EQ(dir.Read("lpt1.prn").size(), 2u * 25u * 82u);
}

TEST_F(PrinterPortTest, PrintScreenWithoutPrinterWritesNothingAndFails) {
  pc::Registers regs;
  ASSERT_TRUE(pc::Interrupt(machine, 0x05, regs));
  EXPECT_EQ(PrintScreenStatus(), pc::kPrintScreenFailed);
  EXPECT_EQ(dir.Listing(), "");
  EXPECT_EQ(disk.calls(host::DiskOp::kOpen), 0);
}

TEST_F(PrinterPortTest, PrintScreenInProgressIsNotStartedAgain) {
  AttachPrinter();
  machine.memory.WriteByte(pc::kPrintScreenSegment, 0, pc::kPrintScreenBusy);
  pc::Registers regs;
  ASSERT_TRUE(pc::Interrupt(machine, 0x05, regs));
  EXPECT_FALSE(dir.Exists("lpt1.prn"));
}

TEST_F(PrinterPortTest, FailedWriteShowsInTheStatusUntilInitialised) {
  AttachPrinter();
  EXPECT_EQ(PrinterStatusByte(), 0x90);
  disk.Inject({host::DiskOp::kWrite, EIO});
  pc::Registers regs;
  ASSERT_TRUE(pc::Interrupt(machine, 0x05, regs));
  EXPECT_EQ(PrintScreenStatus(), pc::kPrintScreenFailed);
  EXPECT_EQ(PrinterStatusByte(), 0x98);
  EXPECT_EQ(PrinterStatusByte(0x0100), 0x90);  // initialise
  // Function 00h prints one character and answers with the status.
  EXPECT_EQ(PrinterStatusByte(0x0041), 0x90);
  EXPECT_EQ(dir.Read("lpt1.prn"), "A");
  // Only LPT1 is attached.
  EXPECT_EQ(PrinterStatusByte(0x0200, 1), 0x00);
  EXPECT_EQ(PrinterStatusByte(0x0041, 2), pc::kPrinterTimeout);
}

// A sink that cannot take the page (a FIFO nobody reads, a pipe that is full) is waited for
// up to the printer's bound, shortened here, and then gives a time-out: busy, with the
// time-out and I/O error bits. Once timed out it is tried once per send, without waiting,
// until it takes the bytes.
TEST_F(PrinterPortTest, PrintScreenToASinkThatTakesNothingTimesOut) {
  const std::string fifo = dir.File("lpt1.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  machine.SetPrinter(pc::Printer(fifo, std::chrono::milliseconds(30)));
  pc::Registers regs;
  ASSERT_TRUE(pc::Interrupt(machine, 0x05, regs));
  EXPECT_EQ(PrintScreenStatus(), pc::kPrintScreenFailed);
  constexpr uint8_t kTimedOut = pc::kPrinterSelected | pc::kPrinterIoError | pc::kPrinterTimeout;
  EXPECT_EQ(PrinterStatusByte(), kTimedOut);
  EXPECT_GT(disk.calls(host::DiskOp::kOpen), 1);  // tried again while the bound lasted
  const int opens = disk.calls(host::DiskOp::kOpen);
  EXPECT_EQ(PrinterStatusByte(0x0041), kTimedOut);  // one character: one try
  EXPECT_EQ(disk.calls(host::DiskOp::kOpen), opens + 1);

  // A reader comes: the page goes to it.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(pc::Interrupt(machine, 0x05, regs));
  EXPECT_EQ(PrintScreenStatus(), pc::kPrintScreenDone);
  EXPECT_EQ(PrinterStatusByte(), 0x90);
  char page[4096];
  EXPECT_EQ(read(reader, page, sizeof page), 25 * 82);

  // It stops reading and the pipe fills up.
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string chunk(4096, 'x');
  while (write(writer, chunk.data(), chunk.size()) > 0) {
  }
  ASSERT_TRUE(pc::Interrupt(machine, 0x05, regs));
  EXPECT_EQ(PrintScreenStatus(), pc::kPrintScreenFailed);
  EXPECT_EQ(PrinterStatusByte(), kTimedOut);
  close(writer);
  close(reader);
}

TEST_F(PrinterPortTest, EquipmentWordCountsThePrinter) {
  constexpr uint16_t kPrinterBits = 0xC000;
  EXPECT_EQ(machine.memory.Bios(pc::kBdaEquipment) & kPrinterBits, 0);
  AttachPrinter();
  EXPECT_EQ(machine.memory.Bios(pc::kBdaEquipment) & kPrinterBits, 0x4000);
  EXPECT_EQ(machine.memory.Bios(0x08), 0x378);
  machine.SetPrinter(pc::Printer());
  EXPECT_EQ(machine.memory.Bios(pc::kBdaEquipment) & kPrinterBits, 0);
}

TEST(DosServiceTest, UnknownFunctionSetsCarryWithError01) {
  pc::Machine machine;
  for (const uint16_t ax :
       {uint16_t{0x0000}, uint16_t{0xFF00}, uint16_t{0x6C00}, uint16_t{0x4305}}) {
    pc::Registers regs;
    regs.ax = ax;
    regs.bx = 0x1234;
    ASSERT_TRUE(pc::Interrupt(machine, 0x21, regs));
    EXPECT_EQ(regs.flags & pc::kCarryFlag, pc::kCarryFlag) << ax;
    EXPECT_EQ(regs.ax, pc::dos_error::kBadFunction) << ax;
    EXPECT_EQ(regs.bx, 0x1234) << ax;
  }
}

}  // namespace

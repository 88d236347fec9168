// Tests of the player record decoding and the configuration reader.
#include "skeldrin/game_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/session.h>

#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace tarnvex::skeldrin {
namespace {

// A record of 100 bytes whose unused fields are filled with bytes that are no blanks.
std::string RawRecord(const std::string& name, const std::string& score_bytes) {
  // The name is padded or cut to 30 bytes, and the score starts at 30 + 40 = 70. The record comes
  // to 100 bytes only if score_bytes holds exactly four.
  std::string record = name;
  record.resize(30, ' ');
  record += std::string(40, '\xB1');
  record += score_bytes;
  record += std::string(26, '\xFF');
  return record;
}

// Bytes 00 00 16 43 make 43160000h, which is 1.171875 * 128 = 150. The literals pass their length
// because a zero byte would otherwise end them early.
TEST(PlayerRecordTest, DecodesTheNameAndALittleEndianSingle) {
  const struct {
    std::string bytes;  // offset 70, least significant first
    float score;
  } cases[] = {
      {std::string("\x00\x00\x16\x43", 4), 150.0f},
      {std::string("\x00\x00\xA0\xC1", 4), -20.0f},
      {std::string("\x00\x00\x20\x40", 4), 2.5f},
      {std::string("\x01\x00\x00\x00", 4), 1.4e-45f},  // the smallest subnormal
  };
  for (const auto& c : cases) {
    const PlayerRecord record = DecodePlayerRecord(RawRecord("Amy", c.bytes));
    // The decoded name keeps its trailing blanks, so all 30 bytes are compared.
    EXPECT_EQ(std::string(record.name.data(), 30), "Amy" + std::string(27, ' '));
    EXPECT_EQ(record.score, c.score);
  }
  // NaN equals nothing, itself included, so it needs isnan. Decoding hands NaN and infinity on as
  // stored.
  EXPECT_TRUE(
      std::isnan(DecodePlayerRecord(RawRecord("", std::string("\x00\x00\xC0\x7F", 4))).score));
  EXPECT_TRUE(
      std::isinf(DecodePlayerRecord(RawRecord("", std::string("\x00\x00\x80\x7F", 4))).score));
}

// A partial record at the end is dropped: 250 bytes hold two records, and the last 50 bytes do not
// count.
TEST(PlayerRecordTest, CountsOnlyWholeRecords) {
  const struct {
    int64_t length, records;
  } cases[] = {{0, 0}, {99, 0}, {100, 1}, {199, 1}, {250, 2}, {100000000, 1000000}};
  for (const auto& c : cases) EXPECT_EQ(PlayerRecordCount(c.length), c.records) << c.length;
}

class ReadConfigurationTest : public ::testing::Test, public testing_support::HeadlessPc<> {
 protected:
  // Reads tarnvex.cnf holding `text`; the items, or the error's code.
  runtime::ProgramResult Read(const std::string& text, Configuration& config) {
    dir_.Write("tarnvex.cnf", text);
    runtime::Session session(machine);
    // The trap ends the program with the error's code as its status, which lets a test compare
    // result.status with an ErrorCode. Check for status 0 before looking at config.
    runtime::SetErrorTrap(
        [](const runtime::RuntimeError& e) { runtime::EndProgram(static_cast<int>(e.code())); });
    return runtime::RunProgram([&] { config = ReadConfiguration("tarnvex.cnf"); });
  }

  testing_support::TempDir dir_;
};

TEST_F(ReadConfigurationTest, ReadsTenItemsAndNoMore) {
  Configuration config;
  const auto result = Read(
      "Board\r\nSysop\r\nC:\\W\r\nC:\\N\r\n 12\r\nD.DEF\r\nL.TXT\r\nHi\r\nB.ANS\r\nB.TXT\r\n"
      "eleven\r\ntwelve,\r\n",
      config);
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(config.items[0], "Board");
  EXPECT_EQ(config.items[2], "C:\\W");
  // Item 5 is read as a number, and the blank before 12 in the file is skipped.
  EXPECT_EQ(config.item5, 12.0f);
  EXPECT_EQ(config.ansi_bulletin(), "B.ANS");
  EXPECT_EQ(config.plain_bulletin(), "B.TXT");
}

// The comma splits line one into two items, so item 5 is read from the fourth line and items 9 and
// 10 from the eighth and ninth. B.TXT stays unread, and no error is raised.
TEST_F(ReadConfigurationTest, ACommaOnTheFirstLineMovesEveryLaterItemUp) {
  Configuration config;
  const auto result = Read(
      "Lantern Hollow, Inc.\nSysop\nC:\\W\nC:\\N\n10\nD.DEF\nL.TXT\nHi\nB.ANS\nB.TXT\n", config);
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(config.items[0], "Lantern Hollow");
  EXPECT_EQ(config.items[1], "Inc.");
  EXPECT_EQ(config.item5, 0.0f);  // "C:\N" has no digits
  EXPECT_EQ(config.ansi_bulletin(), "Hi");
  EXPECT_EQ(config.plain_bulletin(), "B.ANS");
}

// Nine items are present, so the read of the tenth meets the end of the file.
TEST_F(ReadConfigurationTest, FewerThanTenItemsIsInputPastEnd) {
  Configuration config;
  const auto result = Read("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nB.ANS\r\n", config);
  EXPECT_EQ(result.status, static_cast<int>(runtime::ErrorCode::kInputPastEnd));
}

}  // namespace
}  // namespace tarnvex::skeldrin

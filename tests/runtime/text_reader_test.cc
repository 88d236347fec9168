// The text reader over bytes alone: lines, items, Ctrl+Z, pieces and the length limit.
#include "runtime/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <tarnvex/runtime/errors.h>

#include "tests/support/case_name.h"
#include "tests/support/error_of.h"

using namespace tarnvex;

namespace {

using runtime::ErrorCode;
using runtime::TextReader;
using testing_support::ErrorOf;

// A source that hands out `bytes` at most `piece` bytes at a time, counting the calls.
struct StringSource {
  std::string bytes;
  size_t piece = 1 << 16;
  size_t given = 0;
  int calls = 0;
  size_t operator()(char* buffer, size_t size) {
    ++calls;
    const size_t n = std::min({size, piece, bytes.size() - given});
    std::memcpy(buffer, bytes.data() + given, n);
    given += n;
    return n;
  }
};

TextReader Over(StringSource& source) {
  return TextReader("T.CNF", [&source](char* b, size_t n) { return source(b, n); });
}

std::vector<std::string> Items(TextReader& reader, int count) {
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.push_back(reader.ReadItem());
  return items;
}

// The same text gives the same items whether it arrives whole or a byte at a time.
TEST(TextReaderTest, ItemsDoNotDependOnHowTheBytesArrive) {
  const std::string text =
      "Board Name,Second  \r\n  \"Quoted, with comma\" dropped,next\r\n\r\n\"unclosed, quote\r\n"
      "\"q\",\r\nu,\r\n12.5\tx\r\nlast";
  const std::vector<std::string> expected = {
      "Board Name", "Second", "Quoted, with comma", "next", "", "unclosed, quote", "q", "", "u", "",
      "12.5\tx",    "last"};
  for (const size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{1} << 16}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    StringSource source{text, piece};
    TextReader reader = Over(source);
    EXPECT_EQ(Items(reader, 12), expected);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(ErrorOf([&] { reader.ReadItem(); }), ErrorCode::kInputPastEnd);
  }
}

TEST(TextReaderTest, LinesEndAtEveryLineEndAndTheDataAtCtrlZ) {
  StringSource source{
      std::string("one\r\ntwo\nthree\rfour\r\n\x1Atrailing") + std::string(1 << 20, 'x'), 3};
  TextReader reader = Over(source);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(ErrorOf([&] { reader.ReadLine(); }), ErrorCode::kInputPastEnd);
  EXPECT_LT(source.given, 64u);  // nothing after the Ctrl+Z is read
}

TEST(TextReaderTest, ReadsOnlyAsFarAsTheItemsAsked) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "item " + std::to_string(i) + "\r\n";
  StringSource source{text, 4096};
  TextReader reader = Over(source);
  EXPECT_EQ(Items(reader, 10).back(), "item 9");
  EXPECT_EQ(source.calls, 1);
}

// A line or item of at most 32767 characters is read; a longer one is an error as soon as
// the limit is passed, even from a source that never ends.
struct LimitCase {
  const char* name;
  std::string prefix;  // what comes before the endless or long part
  char filler;
  bool line;  // read with ReadLine rather than ReadItem
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class TextReaderLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TextReaderLimitTest, LongTextIsAnErrorAfterTheLimit) {
  const LimitCase& c = GetParam();
  size_t given = 0;
  TextReader endless("T.CNF", [&](char* buffer, size_t size) {
    const std::string_view head =
        given < c.prefix.size() ? std::string_view(c.prefix).substr(given) : std::string_view();
    const size_t n = std::min(size, head.empty() ? size : head.size());
    if (head.empty()) {
      std::memset(buffer, c.filler, n);
    } else {
      std::memcpy(buffer, head.data(), n);
    }
    given += n;
    return n;
  });
  try {
    if (c.line) {
      endless.ReadLine();
    } else {
      endless.ReadItem();
    }
    FAIL() << "no run-time error";
  } catch (const runtime::RuntimeError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kStringTooLong);
    EXPECT_EQ(std::string(e.what()), std::string("'T.CNF': ") + (c.line ? "line" : "item") +
                                         " longer than 32767 characters");
  }
  EXPECT_LT(given, size_t{1} << 18);  // stopped soon after the limit

  const std::string longest(TextReader::kMaxText, 'a');
  StringSource fits{longest + "\r\n" + longest + ",", 1000};
  TextReader reader = Over(fits);
  EXPECT_EQ(reader.ReadLine(), longest);
  EXPECT_EQ(reader.ReadItem(), longest);
}

INSTANTIATE_TEST_SUITE_P(TextReaderTest, TextReaderLimitTest,
                         ::testing::Values(LimitCase{"EndlessZeroBytes", "", '\0', false},
                                           LimitCase{"EndlessLine", "", 'x', true},
                                           LimitCase{"EndlessBlanksBeforeAnItem", "", ' ', false},
                                           LimitCase{"EndlessTailAfterAQuote", "\"q\"", 'z',
                                                     false}),
                         testing_support::CaseName());

}  // namespace

// Names quoted for messages: what a terminal must not see comes out as escapes.
#include <gtest/gtest.h>

#include <string>

#include <tarnvex/runtime/quote.h>

#include "tests/support/case_name.h"

namespace tarnvex::runtime {
namespace {

// Runs QuoteName over a table of byte strings and compares the quoted text under a UTF-8 locale,
// the C locale and a null locale. The suite opens both locales once for its cases and frees them
// at the end. A separate test covers the length limit, where a name is cut and its full size
// added.
struct QuoteCase {
  const char* name;
  std::string text;
  std::string utf8;   // shown under a UTF-8 locale
  std::string ascii;  // shown under the C locale
};

class QuoteNameTest : public ::testing::TestWithParam<QuoteCase> {
 protected:
  static void SetUpTestSuite() {
    utf8_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    c_ = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }
  static void TearDownTestSuite() {
    // The UTF-8 locale may be missing and leave a null here, which freelocale must not be given.
    if (utf8_ != static_cast<locale_t>(nullptr)) freelocale(utf8_);
    freelocale(c_);
  }
  static inline locale_t utf8_ = static_cast<locale_t>(nullptr);
  static inline locale_t c_ = static_cast<locale_t>(nullptr);
};

TEST_P(QuoteNameTest, ShowsOnlyWhatATerminalPrints) {
  const QuoteCase& c = GetParam();
  // A null locale gives the ASCII form, so without this stop a missing locale would show up as
  // wrong quoting of "caf\xc3\xa9".
  ASSERT_NE(utf8_, static_cast<locale_t>(nullptr)) << "the C.UTF-8 locale is missing";
  EXPECT_EQ(QuoteName(c.text, utf8_), c.utf8);
  EXPECT_EQ(QuoteName(c.text, c_), c.ascii);
  EXPECT_EQ(QuoteName(c.text, static_cast<locale_t>(nullptr)), c.ascii);
}

// The "nul" case passes the length 11, since a plain literal would end at the zero byte. The
// "c1_control" literal is split because \x9b would otherwise take the following 2 as another hex
// digit.
INSTANTIATE_TEST_SUITE_P(
    Names, QuoteNameTest,
    ::testing::Values(
        QuoteCase{"plain", "TVBULL.TXT", "'TVBULL.TXT'", "'TVBULL.TXT'"},
        QuoteCase{"empty", "", "''", "''"},
        QuoteCase{"blanks_at_the_ends", " A B ", "' A B '", "' A B '"},
        QuoteCase{"dos_path", "C:\\BBS\\it's", "'C:\\BBS\\it\\'s'", "'C:\\BBS\\it\\'s'"},
        QuoteCase{"nul", std::string("TV\0BULL.TXT", 11), "'TV\\x00BULL.TXT'", "'TV\\x00BULL.TXT'"},
        QuoteCase{"control_bytes", "a\tb\r\n\x7f", "'a\\x09b\\x0d\\x0a\\x7f'",
                  "'a\\x09b\\x0d\\x0a\\x7f'"},
        QuoteCase{"osc_title", "\x1b]0;owned\x07x", "'\\x1b]0;owned\\x07x'",
                  "'\\x1b]0;owned\\x07x'"},
        QuoteCase{"utf8_letters", "caf\xc3\xa9", "'caf\xc3\xa9'", "'caf\\xc3\\xa9'"},
        // U+009B is CSI on terminals that take 8-bit controls: printable it is not.
        QuoteCase{"c1_control",
                  "x\xc2\x9b"
                  "2J",
                  "'x\\xc2\\x9b2J'", "'x\\xc2\\x9b2J'"},
        QuoteCase{"cp437_bytes", "\x82t\xe9", "'\\x82t\\xe9'", "'\\x82t\\xe9'"},
        QuoteCase{"cut_character", "ab\xe2\x82", "'ab\\xe2\\x82'", "'ab\\xe2\\x82'"}),
    testing_support::CaseName());

TEST(QuoteNameLongTest, VeryLongNamesAreShortenedWithTheirLength) {
  const std::string huge(100 << 20, 'A');
  const std::string quoted = QuoteName(huge);
  // The count is that of the whole name, 100 * 1048576 = 104857600, and stands outside the closing
  // quote.
  EXPECT_EQ(quoted, "'" + std::string(kShownNameBytes, 'A') + "'... (104857600 bytes)");
  // A name of exactly kShownNameBytes is still shown whole, with no length after it.
  const std::string just_fits(kShownNameBytes, 'B');
  EXPECT_EQ(QuoteName(just_fits), "'" + just_fits + "'");
}

}  // namespace
}  // namespace tarnvex::runtime

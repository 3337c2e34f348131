/*
 * Checks trimming, lower-casing, counting and classifying of text by Unicode's rules rather than
 * by ASCII's or by bytes.
 */
#include "corvane/text/unicode_text.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace corvane {
namespace {

struct TrimCase {
  const char* name;
  const char* input;
  const char* trimmed;
};

class Trim : public testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim(GetParam().input), GetParam().trimmed);
}

// The literal with the inner space is split because a b right after \x83 would be read as a
// further hex digit. U+200B has no width but lacks Unicode's White_Space property, so it stays.
INSTANTIATE_TEST_SUITE_P(
    Table, Trim,
    testing::Values(TrimCase{"ascii", " \t\n a b \r\n", "a b"}, TrimCase{"empty", "", ""},
                    TrimCase{"only_space", " \xc2\xa0 ", ""},
                    TrimCase{"no_break_space", "\xc2\xa0x\xc2\xa0", "x"},
                    TrimCase{"ideographic_space", "\xe3\x80\x80x\xe3\x80\x80", "x"},
                    TrimCase{"next_line_and_separators", "\xc2\x85x\xe2\x80\xa8", "x"},
                    TrimCase{"inner_space_kept",
                             "a\xe2\x80\x83"
                             "b",
                             "a\xe2\x80\x83"
                             "b"},
                    TrimCase{"zero_width_space_is_not_white", "\xe2\x80\x8bx", "\xe2\x80\x8bx"}),
    test_support::CaseName());

// The Σ opens its word, so it becomes σ and not the final form ς. A byte that is not UTF-8, here
// ff, passes through unchanged.
TEST(UnicodeText, LowerCasesEveryCasedLetter) {
  EXPECT_EQ(to_lower("\xc3\x84LICE@Example.COM"), "\xc3\xa4lice@example.com");  // ÄLICE
  EXPECT_EQ(to_lower("\xce\xa3\xce\x9f\xce\xa6"), "\xcf\x83\xce\xbf\xcf\x86");  // ΣΟΦ -> σοφ
  EXPECT_EQ(to_lower("bad\xff"), "bad\xff");
}

TEST(UnicodeText, CountsCodePointsNotBytes) {
  EXPECT_EQ(code_point_count("abc"), 3u);
  // The é takes two bytes and the emoji four, so a byte count would give 6.
  EXPECT_EQ(code_point_count("\xc3\xa9\xf0\x9f\x98\x80"), 2u);  // é and an emoji
}

TEST(UnicodeText, ClassifiesLettersAndDigits) {
  EXPECT_TRUE(is_unicode_letter(U'\u00e9'));
  EXPECT_TRUE(is_unicode_decimal_digit(U'\u0663'));  // Arabic-Indic three
  EXPECT_FALSE(is_unicode_alphanumeric(U'!'));
  EXPECT_TRUE(is_unicode_alphanumeric(U'\u4e2d'));
}

}  // namespace
}  // namespace corvane

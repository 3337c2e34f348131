/*
 * Checks the path from entropy to BIP39 phrase to vault key. mnemonic_from_entropy and the
 * generators make phrases, normalize_and_check evens out a typed phrase and refuses one that is
 * not valid, and mnemonic_to_vault_key derives 32 bytes from exactly the text it is given. Typed
 * text therefore has to go through normalize_and_check first, or extra blanks would lead to
 * another key.
 */
#include "corvane/crypto/seed.hpp"

#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "corvane/crypto/bip39_wordlist.hpp"
#include "support/case_name.hpp"

namespace corvane {
namespace {

std::string text(const SecureString& s) {
  return std::string(s.begin(), s.end());
}

std::vector<std::string> words_of(const std::string& phrase) {
  std::istringstream in(phrase);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Reference vectors of the BIP39 standard (entropy to phrase).
struct EntropyCase {
  const char* name;
  Bytes entropy;
  const char* phrase;
};

class MnemonicFromEntropy : public testing::TestWithParam<EntropyCase> {};

TEST_P(MnemonicFromEntropy, MatchesTheStandardsVectors) {
  EXPECT_EQ(text(mnemonic_from_entropy(GetParam().entropy)), GetParam().phrase);
  // A phrase already in its normal form must come back unchanged.
  EXPECT_EQ(text(normalize_and_check(GetParam().phrase)), GetParam().phrase);
}

// In zeros_128 the twelfth word holds seven zero bits of entropy and the checksum 0011, which
// makes index 3, about. The 256 bits of ones_256 give 24 words, the last with eight checksum bits.
INSTANTIATE_TEST_SUITE_P(
    Reference, MnemonicFromEntropy,
    testing::Values(
        EntropyCase{
            "zeros_128", Bytes(16, 0x00),
            "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
            "abandon about"},
        EntropyCase{"sevens_128", Bytes(16, 0x7f),
                    "legal winner thank year wave sausage worth useful legal winner thank yellow"},
        EntropyCase{
            "ones_256", Bytes(32, 0xff),
            "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo "
            "zoo zoo zoo vote"}),
    test_support::CaseName());

TEST(GenerateMnemonic, EveryAllowedCountGivesValidListWords) {
  for (const int count : {12, 15, 18, 21, 24}) {
    const std::string phrase = text(generate_mnemonic(count));
    const auto words = words_of(phrase);
    ASSERT_EQ(words.size(), static_cast<std::size_t>(count));
    for (const auto& w : words) EXPECT_TRUE(bip39_word_index(w)) << w;
    EXPECT_EQ(text(normalize_and_check(phrase)), phrase);
  }
  EXPECT_EQ(words_of(text(generate_mnemonic_12())).size(), 12u);
  EXPECT_EQ(words_of(text(generate_mnemonic_24())).size(), 24u);
  // Twelve words carry 128 random bits, so two equal draws by chance are out of the question in
  // practice.
  EXPECT_NE(text(generate_mnemonic_12()), text(generate_mnemonic_12()));
}

TEST(GenerateMnemonic, RefusesOtherCounts) {
  for (const int count : {0, 11, 13, 25, -12}) {
    try {
      generate_mnemonic(count);
      FAIL() << count;
    } catch (const InvalidWordCount& error) {
      EXPECT_STREQ(error.what(), "n_words must be one of 12, 15, 18, 21, 24");
    }
  }
}

TEST(NormalizeAndCheck, CollapsesAnyWhiteSpace) {
  const std::string phrase =
      "legal winner thank year wave sausage worth useful legal winner thank yellow";
  // Tabs, line breaks, doubled blanks and the closing no-break space (c2 a0) all count as white
  // space: each run between words becomes one blank, and those at the ends go.
  const std::string typed =
      "  legal\twinner\n\nthank year  wave sausage worth useful legal winner thank\r\nyellow "
      "\xc2\xa0";
  EXPECT_EQ(text(normalize_and_check(typed)), phrase);
  EXPECT_EQ(mnemonic_to_vault_key(text(normalize_and_check(typed))), mnemonic_to_vault_key(phrase));
}

struct InvalidCase {
  const char* name;
  // Optional because a missing phrase is refused with the same message as a wrong one.
  std::optional<std::string> typed;
};

class NormalizeAndCheckRefuses : public testing::TestWithParam<InvalidCase> {};

TEST_P(NormalizeAndCheckRefuses, WithTheOneMessage) {
  try {
    normalize_and_check(GetParam().typed);
    FAIL();
  } catch (const InvalidMnemonic& error) {
    EXPECT_STREQ(error.what(), "Invalid BIP39 mnemonic.");
  }
}

// In bad_checksum, zoo carries the same seven entropy bits as yellow, all ones, so only its four
// checksum bits are wrong. A capital letter is refused, not lowered.
INSTANTIATE_TEST_SUITE_P(
    Table, NormalizeAndCheckRefuses,
    testing::Values(
        InvalidCase{"missing", std::nullopt}, InvalidCase{"blank", " \n "},
        InvalidCase{"bad_checksum",
                    "legal winner thank year wave sausage worth useful legal winner thank zoo"},
        InvalidCase{"eleven_words",
                    "legal winner thank year wave sausage worth useful legal winner thank"},
        InvalidCase{
            "thirteen_words",
            "legal winner thank year wave sausage worth useful legal winner thank yellow legal"},
        InvalidCase{"capitalised_word",
                    "Legal winner thank year wave sausage worth useful legal winner thank yellow"},
        InvalidCase{
            "unknown_word",
            "legal winner thank year wave sausage worth useful legal winner thank yellowx"}),
    test_support::CaseName());

// Twelve words hold 132 bits: 128 of entropy and 4 of checksum. The last word's 11 bits are 7 of
// entropy and those 4, so each of the 128 entropy choices has exactly one right word, and 2048 /
// 16 = 128.
TEST(NormalizeAndCheck, OneInSixteenLastWordsCarryTheRightChecksum) {
  const std::string stem = "legal winner thank year wave sausage worth useful legal winner thank ";
  int valid = 0;
  for (const auto& word : bip39_english_words()) {
    try {
      normalize_and_check(stem + std::string(word));
      ++valid;
    } catch (const InvalidMnemonic&) {
    }
  }
  EXPECT_EQ(valid, 2048 / 16);
}

TEST(MnemonicToVaultKey, DeterministicAndPhraseSensitive) {
  const std::string phrase =
      "legal winner thank year wave sausage worth useful legal winner thank yellow";
  const SecureBytes key = mnemonic_to_vault_key(phrase);
  // Half the length of the 64-byte BIP39 seed checked at the end of this test.
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(mnemonic_to_vault_key(phrase), key);
  // The phrase is taken as given: a doubled blank is another phrase.
  const std::string doubled =
      "legal  winner thank year wave sausage worth useful legal winner thank yellow";
  EXPECT_NE(mnemonic_to_vault_key(doubled), key);
  // The seed is the standard's (reference vector, empty passphrase).
  EXPECT_EQ(to_hex(bip39_seed("abandon abandon abandon abandon abandon abandon abandon abandon "
                              "abandon abandon abandon about")),
            "5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc19a5ac40b389cd370d08620"
            "6dec8aa6c43daea6690f20ad3d8d48b2d2ce9e38e4");
}

}  // namespace
}  // namespace corvane

// New passwords: length, classes, the bytes and draws that are thrown away, and the spread of
// characters, which must be that of a uniform choice among the strings holding every class.
#include "corvane/crypto/password_generator.hpp"

#include <cmath>
#include <deque>
#include <map>
#include <stdexcept>

namespace corvane {
namespace {

std::size_t classes_in(const SecureString& password) {
  std::size_t count = 0;
  for (std::string_view kind : PASSWORD_CLASSES) {
    count += password.find_first_of(kind) != SecureString::npos ? 1 : 0;
  }
  return count;
}

TEST(PasswordGenerator, EveryPasswordHasItsLengthOnlyAlphabetCharactersAndEveryClass) {
  // At four characters nearly every whole draw lacks a class: the redrawing is what is checked.
  for (const std::size_t length : {DEFAULT_PASSWORD_LENGTH, std::size_t{4}, std::size_t{64}}) {
    for (int i = 0; i < 2000; ++i) {
      const SecureString password = generate_password(length);
      ASSERT_EQ(password.size(), length);
      ASSERT_EQ(password.find_first_not_of(PASSWORD_ALPHABET), SecureString::npos);
      ASSERT_EQ(classes_in(password), PASSWORD_CLASSES.size());
    }
  }
  EXPECT_EQ(DEFAULT_PASSWORD_LENGTH, 20u);
  EXPECT_THROW(generate_password(3), std::invalid_argument);
}

// A source that hands out the given bytes in order and fails when asked for more.
struct ScriptedBytes {
  std::deque<std::uint8_t> left;
  void operator()(std::uint8_t* bytes, std::size_t count) {
    if (count > left.size()) throw std::runtime_error("asked for more bytes than scripted");
    for (std::size_t i = 0; i < count; ++i) {
      bytes[i] = left.front();
      left.pop_front();
    }
  }
};

std::deque<std::uint8_t> bytes_of(std::string_view text) {
  std::deque<std::uint8_t> bytes;
  for (const char c : text) bytes.push_back(static_cast<std::uint8_t>(PASSWORD_ALPHABET.find(c)));
  return bytes;
}

std::deque<std::uint8_t> joined(std::initializer_list<std::deque<std::uint8_t>> parts) {
  std::deque<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(PasswordGenerator, BytesThatWouldBiasTheChoiceAndDrawsLackingAClassAreThrownAway) {
  const auto size = static_cast<std::uint8_t>(PASSWORD_ALPHABET.size());
  const auto rejected = static_cast<std::uint8_t>(ACCEPTED_PASSWORD_BYTES);
  struct Case {
    const char* name;
    std::deque<std::uint8_t> bytes;
    const char* password;
  };
  const Case cases[] = {
      {"bytes from the first rejected one up are skipped",
       joined({{rejected},
               bytes_of("A"),
               {255},
               bytes_of("a0"),
               {static_cast<std::uint8_t>(rejected + 1)},
               bytes_of("!")}),
       "Aa0!"},
      {"accepted bytes beyond the alphabet pick by their remainder",
       {size, static_cast<std::uint8_t>(size + 26), static_cast<std::uint8_t>(size + 52),
        static_cast<std::uint8_t>(2 * size - 1)},
       "Aa0~"},
      {"a draw lacking a class is drawn again whole", joined({bytes_of("abc!"), bytes_of("Zz9?")}),
       "Zz9?"},
  };
  for (const Case& c : cases) {
    auto source = std::make_shared<ScriptedBytes>(ScriptedBytes{c.bytes});
    const SecureString password = generate_password(
        4, [source](std::uint8_t* bytes, std::size_t count) { (*source)(bytes, count); });
    EXPECT_EQ(std::string(password.begin(), password.end()), c.password) << c.name;
    EXPECT_TRUE(source->left.empty()) << c.name;
  }
}

// The chance that one given position holds one given character of class `kind` when a password
// is uniform over the strings of the alphabet holding every class. By inclusion and exclusion
// over the set S of classes a string leaves out (m the alphabet's size, w(S) the characters of
// the classes in S, L the length):
//   P(every class)                     = sum over S of (-1)^|S| ((m - w(S)) / m)^L
//   P(the position holds x, every class) = sum over S without x's class of
//                                          (-1)^|S| (1 / m) ((m - w(S)) / m)^(L - 1)
double character_chance(std::size_t kind, std::size_t length) {
  const auto m = static_cast<double>(PASSWORD_ALPHABET.size());
  double every_class = 0;
  double holding = 0;
  for (unsigned subset = 0; subset < (1u << PASSWORD_CLASSES.size()); ++subset) {
    double left_out = 0;
    int sign = 1;
    for (std::size_t i = 0; i < PASSWORD_CLASSES.size(); ++i) {
      if ((subset & (1u << i)) == 0) continue;
      left_out += static_cast<double>(PASSWORD_CLASSES[i].size());
      sign = -sign;
    }
    const double rest = (m - left_out) / m;
    every_class += sign * std::pow(rest, static_cast<double>(length));
    if ((subset & (1u << kind)) == 0) {
      holding += sign / m * std::pow(rest, static_cast<double>(length - 1));
    }
  }
  return holding / every_class;
}

TEST(PasswordGenerator, CharactersAreSpreadAsAUniformChoiceAmongPasswordsHoldingEveryClass) {
  // Password j gives its character at position j mod 20: the passwords are independent and every
  // position has the same spread, so the counts follow a multinomial law over the 90 characters,
  // about 1,000 expected of each.
  constexpr int PASSWORDS = 90'000;
  std::map<char, int> counts;
  for (int j = 0; j < PASSWORDS; ++j) {
    ++counts[generate_password()[static_cast<std::size_t>(j) % DEFAULT_PASSWORD_LENGTH]];
  }
  double chi_square = 0;
  for (std::size_t kind = 0; kind < PASSWORD_CLASSES.size(); ++kind) {
    const double expected = PASSWORDS * character_chance(kind, DEFAULT_PASSWORD_LENGTH);
    for (const char c : PASSWORD_CLASSES[kind]) {
      const double off = counts[c] - expected;
      chi_square += off * off / expected;
    }
  }
  // With the 90 chances fixed in advance the statistic follows the chi-square law with 89
  // degrees of freedom; 193.6 is where that law leaves less than 1e-9 above it (x with
  // Q(89/2, x/2) = 1e-9, Q the regularised upper incomplete gamma function: 193.577). A fair
  // generator fails here less than once in a billion runs; bytes taken modulo 90 without
  // rejection, or a class tied to a position, give hundreds or thousands.
  EXPECT_LT(chi_square, 193.6);
}

}  // namespace
}  // namespace corvane

/*
 * Splits the embedded newline-separated word text into an array of views once, on first use, and
 * looks words up in it by binary search. The lookup relies on the sorted order that the parser
 * checks before it hands the array out.
 */
#include "corvane/crypto/bip39_wordlist.hpp"

#include <algorithm>
#include <stdexcept>

namespace corvane {
namespace embedded {
extern const std::string_view bip39_english;
}

namespace {

std::array<std::string_view, BIP39_WORD_COUNT> parse_word_list() {
  std::array<std::string_view, BIP39_WORD_COUNT> words;
  std::size_t count = 0;
  std::string_view rest = embedded::bip39_english;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view word = rest.substr(0, end);
    if (!word.empty()) {
      if (count == BIP39_WORD_COUNT) throw std::logic_error("BIP39 word list is too long");
      words[count++] = word;
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  if (count != BIP39_WORD_COUNT || !std::is_sorted(words.begin(), words.end())) {
    throw std::logic_error("BIP39 word list is damaged");
  }
  return words;
}

}  // namespace

const std::array<std::string_view, BIP39_WORD_COUNT>& bip39_english_words() {
  // The views point into the embedded text, so no word is copied. If parsing throws, the static
  // stays uninitialised and the next call parses again.
  static const auto words = parse_word_list();
  return words;
}

std::optional<std::size_t> bip39_word_index(std::string_view word) {
  const auto& words = bip39_english_words();
  const auto it = std::lower_bound(words.begin(), words.end(), word);
  if (it == words.end() || *it != word) return std::nullopt;
  return static_cast<std::size_t>(it - words.begin());
}

}  // namespace corvane

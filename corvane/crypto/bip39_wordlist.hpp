#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane {

inline constexpr std::size_t BIP39_WORD_COUNT = 2048;

// The BIP39 English word list, built into the program, in its published (sorted) order.
const std::array<std::string_view, BIP39_WORD_COUNT>& bip39_english_words();

// The index of `word` in the list (exact match, no case folding), or nullopt.
std::optional<std::size_t> bip39_word_index(std::string_view word);

}  // namespace corvane

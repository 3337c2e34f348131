#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// Text rules that users meet in forms: lengths count code points, white space and letter classes
// follow Unicode, lower-casing maps every cased letter (so "ÄLICE" and "älice" compare alike).

struct DecodedCodePoint {
  char32_t code_point = 0;
  std::size_t length = 1;  // bytes consumed; 1 for an invalid byte
  bool valid = false;
};

// Decodes the UTF-8 sequence that starts at `pos` (which must be inside `text`).
DecodedCodePoint decode_utf8_at(std::string_view text, std::size_t pos);

bool is_unicode_space(char32_t cp);
bool is_unicode_letter(char32_t cp);
bool is_unicode_decimal_digit(char32_t cp);
bool is_unicode_alphanumeric(char32_t cp);

// Removes Unicode white space at both ends.
std::string trim(std::string_view text);
std::string_view trim_view(std::string_view text);
// Simple per-code-point lower-casing; invalid bytes pass through unchanged.
std::string to_lower(std::string_view text);
// Number of code points (an invalid byte counts as one).
std::size_t code_point_count(std::string_view text);

template <class Predicate>
bool any_code_point(std::string_view text, Predicate predicate) {
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedCodePoint d = decode_utf8_at(text, pos);
    if (d.valid && predicate(d.code_point)) return true;
    pos += d.length;
  }
  return false;
}

}  // namespace corvane

/*
 * Trims, lower-cases and counts UTF-8 text by decoding it from front to back, with utf8proc
 * supplying character classes and case mappings. The loops advance by the length decode_utf8_at
 * reports; a malformed byte has length 1, counts as content when trimming and is copied as it
 * stands when lower-casing. Trimmed and lower-cased text comes back as a new string.
 */
#include "corvane/unicode_text.hpp"

#include <utf8proc.h>

namespace corvane {

DecodedCodePoint decode_utf8_at(std::string_view text, std::size_t pos) {
  if (const auto byte = static_cast<unsigned char>(text[pos]); byte < 0x80) {
    return {byte, 1, true};
  }
  utf8proc_int32_t cp = -1;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos);
  const utf8proc_ssize_t used =
      utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
  // utf8proc reports a malformed or truncated sequence by a negative result; the empty braces then
  // mean an invalid byte of length 1.
  if (used <= 0 || cp < 0) return {};
  return {static_cast<char32_t>(cp), static_cast<std::size_t>(used), true};
}

bool is_unicode_space(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= '\t' && cp <= '\r') || (cp >= 0x1C && cp <= 0x1F);
  // The same set as Python's str.isspace(): space separators and the bidirectional classes
  // of white space, paragraph and segment separators (tab, line feed, U+0085 and the like).
  const auto* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
  return property->category == UTF8PROC_CATEGORY_ZS ||
         property->bidi_class == UTF8PROC_BIDI_CLASS_WS ||
         property->bidi_class == UTF8PROC_BIDI_CLASS_B ||
         property->bidi_class == UTF8PROC_BIDI_CLASS_S;
}

// Letters without case, such as Hebrew ones, count through category LO. Combining marks do not, so
// a separate accent after a letter is no letter.
bool is_unicode_letter(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool is_unicode_decimal_digit(char32_t cp) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_ND;
}

bool is_unicode_alphanumeric(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return is_unicode_letter(cp);
  }
}

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const DecodedCodePoint d = decode_utf8_at(text, begin);
    if (!d.valid || !is_unicode_space(d.code_point)) break;
    begin += d.length;
  }
  // Moves past each code point that is not white space, so inner blanks stay and trailing ones
  // fall away. For "  a b " begin is 2 and end goes to 3, then 5, giving "a b". With white space
  // only, end stays at begin and the result is empty.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    const DecodedCodePoint d = decode_utf8_at(text, pos);
    pos += d.length;
    if (!d.valid || !is_unicode_space(d.code_point)) end = pos;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string to_lower(std::string_view text) {
  std::string lowered;
  // Only a first estimate: lower-casing U+023A turns two bytes into three, and the string then
  // grows by itself.
  lowered.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedCodePoint d = decode_utf8_at(text, pos);
    if (d.valid && d.code_point < 0x80) {
      const char c = text[pos];
      lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    } else if (d.valid) {
      utf8proc_uint8_t encoded[4];
      const auto lower = utf8proc_tolower(static_cast<utf8proc_int32_t>(d.code_point));
      const utf8proc_ssize_t n = utf8proc_encode_char(lower, encoded);
      lowered.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
    } else {
      lowered += text[pos];
    }
    pos += d.length;
  }
  return lowered;
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) pos += decode_utf8_at(text, pos).length;
  return count;
}

}  // namespace corvane
